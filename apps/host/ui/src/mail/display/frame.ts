// The body frame: the document a message body is shown in, and the iframe that holds it. The
// frame runs no script and has a policy of its own (its meta comes first, before any content);
// the page's own policy also applies to it, so remote content the user allowed loads only where
// both agree.
import { html, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';

export interface BodyFrameOptions {
  /** The prepared body: cleaned, blocked (or tracker-blocked) and marked for the frame. */
  readonly body: string;
  readonly remoteContentAllowed: boolean;
  readonly dark: boolean;
  readonly linksClickable: boolean;
}

/** The frame's content security policy. */
export function bodyFramePolicy(remoteContentAllowed: boolean): string {
  const remote = remoteContentAllowed ? ' https: http:' : '';
  return `default-src 'none'; style-src 'unsafe-inline'${remote}; img-src data:${remote}; font-src data:${remote}; media-src data:${remote}`;
}

const DARK_STYLE = `html{background:transparent;color-scheme:dark}
body{filter:invert(0.92) hue-rotate(180deg)}
img,video,picture,canvas,svg,object,embed,mark[data-quillane-find],[background],[style*="background-image"],[style*="background:url"],[style*="background: url"]{filter:invert(1) hue-rotate(180deg) contrast(1.19)}`;

const linkStyle = (clickable: boolean): string =>
  `a[data-quillane-link]{color:#0b57d0;text-decoration:underline;cursor:${clickable ? 'pointer' : 'help'}}`;

const FONT_STYLE = 'body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,Ubuntu,Cantarell,"Noto Sans",sans-serif}';

const LAYOUT_STYLE = `body{margin:8px;overflow-wrap:anywhere;word-break:break-word}
img,video,table,div,p{max-width:100%}
img,video{height:auto}
img[data-quillane-blocked-src]:not([alt]),img[data-quillane-blocked-src][alt=""],img[data-quillane-blocked-srcset]:not([alt]){display:none}
span[data-quillane-blocked-alt]{display:inline-block;border:1px dashed #8a8a8a;padding:0 4px;color:#5f6368;font-size:.9em}`;

const QUOTE_STYLE = `details[data-quillane-quote]{margin-top:12px}
details[data-quillane-quote]>summary{cursor:pointer;color:#5f6368;font-size:.9em;list-style:none}
details[data-quillane-quote]>summary .quillane-hide{display:none}
details[data-quillane-quote][open]>summary .quillane-hide{display:inline}
details[data-quillane-quote][open]>summary .quillane-show{display:none}
mark[data-quillane-find]{background:#fde293;color:inherit}
mark[data-quillane-find="current"]{background:#f9ab00;outline:2px solid #b06000}`;

/** The complete document of the body frame (its srcdoc). */
export function bodyFrameDocument(options: BodyFrameOptions): string {
  const styles = [options.dark ? DARK_STYLE : '', linkStyle(options.linksClickable), FONT_STYLE, LAYOUT_STYLE, QUOTE_STYLE]
    .filter((s) => s !== '')
    .map((s) => `<style>${s}</style>`)
    .join('');
  return `<!doctype html><html><head><meta http-equiv="Content-Security-Policy" content="${bodyFramePolicy(options.remoteContentAllowed)}">`
    + `<meta name="referrer" content="no-referrer"><meta charset="utf-8">${styles}</head><body>${options.body}</body></html>`;
}

export interface BodyFrameView extends BodyFrameOptions {
  /** The remembered scroll position of the body. */
  readonly scrollY?: number;
  /** The index of the current find match when the frame holds it. */
  readonly findCurrent?: number | null;
}

/** Clamps a scroll position to what the frame restores. */
export function clampScroll(value: number | undefined): number {
  if (value === undefined || !Number.isFinite(value)) return 0;
  return Math.min(9_999_999, Math.max(0, Math.round(value)));
}

/** The iframe that shows an HTML body. Its sandbox never lets a script run. */
export function bodyFrameView(texts: Texts, view: BodyFrameView): SafeHtml {
  const scroll = clampScroll(view.scrollY);
  return html`<iframe class="message-html-body" data-role="message-html-body" title="${texts.t('readingPane.body.frame')}" sandbox="allow-same-origin" referrerpolicy="no-referrer"${view.linksClickable ? html` data-links-clickable` : ''}${scroll > 0 ? html` data-scroll-y="${scroll}"` : ''}${view.findCurrent !== undefined && view.findCurrent !== null ? html` data-find-current="${view.findCurrent}"` : ''}${view.dark ? html` data-dark-body` : ''} srcdoc="${bodyFrameDocument(view)}"></iframe>`;
}

/** The text body: escaped, in a preformatted block (its quoted part already folded when given). */
export function textBodyView(body: SafeHtml | string): SafeHtml {
  return html`<pre class="message-text-body" data-role="message-text-body">${body}</pre>`;
}

export interface DarkBodyInput {
  /** `appearance.theme`: "dark", "light" or "system". */
  readonly theme: string | undefined;
  /** Whether the system prefers dark colours (for the "system" theme). */
  readonly systemDark: boolean;
  /** `appearance.darkMessageBodies`. */
  readonly darkMessageBodies: boolean | undefined;
  /** The open message's "Fond clair" override. */
  readonly lightBackground: boolean;
}

/** Whether the body is shown inverted. */
export function isDarkBody(input: DarkBodyInput): boolean {
  const dark = input.theme === 'dark' || ((input.theme === 'system' || input.theme === undefined) && input.systemDark);
  return dark && input.darkMessageBodies !== false && !input.lightBackground;
}
