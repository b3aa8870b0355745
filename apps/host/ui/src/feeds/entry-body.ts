// A feed entry's HTML as the reading pane shows it: links cleaned and made inert, remote content
// blocked (or, once allowed for the entry, only the open trackers), scripts and event handlers
// neutralised, in the body frame's document with the reading style. Pure.
import { bodyFrameDocument, markLinksForFrame, safeBody } from '../mail/display';
import { blockAttribute, editTag, rewriteTags, type Tag } from '../mail/display/markup';

export interface EntryBody {
  /** The frame's whole document (its srcdoc). */
  document: string;
  blockedCount: number;
  trackers: number;
}

// Elements that could run or embed something; their tags become inert templates, so what they
// held is neither run nor shown.
const ACTIVE = new Set(['script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'base', 'meta', 'link', 'form', 'noscript']);

function neutraliseTag(tag: Tag, source: string): string | null {
  if (ACTIVE.has(tag.name)) return tag.closing ? '</template>' : '<template data-quillane-blocked>';
  const handlers = tag.attributes.filter((a) => a.name.startsWith('on') || a.name === 'formaction' || a.name === 'srcdoc');
  return handlers.length ? editTag(source, tag, handlers.map(blockAttribute)) : null;
}

/** Scripts, frames, forms and event handlers made inert; both readings of raw text, as the other passes. */
export function neutraliseActiveContent(html: string): string {
  const once = rewriteTags(html, neutraliseTag, { rawText: true });
  return rewriteTags(once, neutraliseTag, { rawText: false });
}

const READING_STYLE = `body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,Ubuntu,Cantarell,"Noto Sans",sans-serif;font-size:15px;line-height:1.6;max-width:35em;margin:0 auto;padding:1rem 1.25rem;overflow-wrap:anywhere}
img,video,table{max-width:100%}
img,video{height:auto}
pre{white-space:pre-wrap}`;

export function entryBody(contentHtml: string, options: { allowRemoteContent: boolean; dark: boolean }): EntryBody {
  const safe = safeBody(neutraliseActiveContent(contentHtml), options.allowRemoteContent);
  const body = markLinksForFrame(safe.safeHtml, false);
  const frame = bodyFrameDocument({ body, remoteContentAllowed: options.allowRemoteContent, dark: options.dark, linksClickable: false });
  // The reading style goes last in the frame's own head, after the body frame's defaults.
  const at = frame.indexOf('</head>');
  return {
    document: `${frame.slice(0, at)}<style>${READING_STYLE}</style>${frame.slice(at)}`,
    blockedCount: safe.blockedRemoteContentCount,
    trackers: safe.trackers.length,
  };
}
