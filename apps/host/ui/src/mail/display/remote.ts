// Remote content and open trackers in message bodies. Blocking neutralises every reference that
// would make the body frame contact a server; tracker blocking, used when the user allows remote
// content, neutralises only what reports the opening. A neutralised attribute keeps its value
// under "data-quillane-blocked-<name>", a neutralised CSS reference becomes an empty url() with
// the address in a comment. Each reading of the tags runs twice (content of style, title and the
// like as raw text, then as markup, as inside SVG), then the CSS pass, then the tags once more,
// so that no reading of the result leaves a reference in place.
import { escapeHtml } from '../../html';
import { blockCssReferences } from './css';
import { attribute, attributesNamed, blockAttribute, editTag, rewriteTags, type Tag, type TagEdit } from './markup';
import { hasOpenPixelPath, isTrackerHost } from './trackers';
import { decodeReferences, isAbsoluteUrl, isDocumentDataUrl, normaliseUrl, srcsetUrls, urlHost } from './url';

export interface RemoteBlockResult {
  readonly html: string;
  readonly blockedCount: number;
}

export interface TrackerBlockResult {
  readonly html: string;
  /** Distinct host names, in order of discovery. */
  readonly trackers: readonly string[];
}

/** How deep srcdoc frames are followed; the content of a deeper one is neutralised whole. */
export const MAX_SRCDOC_DEPTH = 4;

const RESOURCE_ATTRIBUTES: Readonly<Record<string, readonly string[]>> = {
  img: ['src', 'srcset'],
  source: ['src', 'srcset'],
  video: ['src', 'poster'],
  audio: ['src'],
  iframe: ['src'],
  frame: ['src'],
  embed: ['src'],
  input: ['src'],
  track: ['src'],
  object: ['data'],
  image: ['src', 'srcset', 'href', 'xlink:href'],
  use: ['href', 'xlink:href'],
  feimage: ['href', 'xlink:href'],
  link: ['href', 'imagesrcset'],
  // SVG animation can give an image or a link its address after blocking.
  set: ['to'],
  animate: ['to', 'from', 'by', 'values'],
};
const SRCSET = new Set(['srcset', 'imagesrcset']);
const LISTS = new Set(['values']);
const FRAME_ELEMENTS = new Set(['iframe', 'frame', 'object', 'embed']);

type Mode = 'remote' | 'trackers';

interface Pass {
  readonly mode: Mode;
  readonly depth: number;
  count: number;
  readonly hosts: string[];
  /** The srcdoc values the first reading followed, as written back. */
  readonly followed: Set<string>;
}

function noteHost(pass: Pass, url: string): void {
  const host = urlHost(url);
  if (host !== '' && !pass.hosts.includes(host)) pass.hosts.push(host);
}

/** Whether an absolute URL is an open tracker by its host or its path. */
function isTrackerUrl(url: string): boolean {
  return isTrackerHost(urlHost(url)) || hasOpenPixelPath(url);
}

/** A CSS decision for the pass: every absolute URL, or only trackers. */
function cssDecision(pass: Pass) {
  return (url: string): boolean => {
    const normalised = normaliseUrl(url);
    if (!isAbsoluteUrl(normalised)) return false;
    if (pass.mode === 'trackers' && !isTrackerUrl(normalised)) return false;
    if (pass.mode === 'trackers') noteHost(pass, normalised);
    return true;
  };
}

const decodedStyle = (tag: Tag): string => attributesNamed(tag, 'style').map((a) => decodeReferences(a.raw)).join(';');

/** display:none, visibility:hidden or opacity 0 in the element's style. */
function isHidden(style: string): boolean {
  return /(?:^|[;\s{])display\s*:\s*none\b/i.test(style)
    || /(?:^|[;\s{])visibility\s*:\s*hidden\b/i.test(style)
    || /(?:^|[;\s{])opacity\s*:\s*(?:0*\.?0+%?|0+\.?0*%?)\s*(?:!important\s*)?(?:;|$)/i.test(style);
}

/** Every width and height given (attributes, (max-)width/height styles) is at most 2 px. */
function isTiny(tag: Tag, style: string): boolean {
  const sizes: string[] = [];
  for (const name of ['width', 'height']) {
    const a = attribute(tag, name);
    if (a && a.raw.trim() !== '') sizes.push(decodeReferences(a.raw).trim());
  }
  for (const m of style.matchAll(/(?:^|[;\s])(?:max-)?(?:width|height)\s*:\s*([^;]*)/gi)) sizes.push(m[1]!.replace(/!important/i, '').trim());
  return sizes.length > 0 && sizes.every((s) => /^\d*\.?\d+(?:px)?$/i.test(s) && Number.parseFloat(s) <= 2);
}

function metaRefreshTarget(content: string): string | null {
  const m = /^\s*[\d.]*\s*[;,]?\s*(?:url\s*=\s*)?(.*)$/is.exec(decodeReferences(content));
  if (!m) return null;
  const target = m[1]!.trim().replace(/^(['"])(.*)\1$/s, '$2');
  return target === '' ? null : normaliseUrl(target);
}

/**
 * The tag visitor of a pass. Only the first reading follows srcdoc frames (so nested documents
 * cost one walk each); a later reading that finds a srcdoc the first did not follow neutralises
 * it whole.
 */
function visitor(pass: Pass, follow: boolean) {
  return (tag: Tag, source: string): string | null => {
    if (tag.closing) return null;
    const edits: TagEdit[] = [];
    let counted = false;
    const count = (): void => {
      if (!counted && pass.mode === 'remote') pass.count += 1;
      counted = true;
    };
    const name = tag.name;

    // Nested documents are blocked in their turn, up to a bounded depth.
    if (name === 'iframe') {
      for (const srcdoc of attributesNamed(tag, 'srcdoc')) {
        if (!follow && pass.followed.has(srcdoc.raw)) continue;
        if (!follow || pass.depth + 1 >= MAX_SRCDOC_DEPTH) {
          edits.push(blockAttribute(srcdoc));
          count();
          continue;
        }
        const inner: Pass = { mode: pass.mode, depth: pass.depth + 1, count: 0, hosts: pass.hosts, followed: new Set() };
        const decoded = decodeReferences(srcdoc.raw);
        const blocked = blockWith(decoded, inner);
        if (blocked !== decoded) {
          const written = escapeHtml(blocked);
          edits.push({ from: srcdoc.nameStart, to: srcdoc.end, text: `srcdoc="${written}"` });
          pass.followed.add(written);
        } else {
          pass.followed.add(srcdoc.raw);
        }
        pass.count += inner.count;
      }
    }

    if (name === 'base' && pass.mode === 'remote') {
      for (const href of attributesNamed(tag, 'href')) {
        if (isAbsoluteUrl(normaliseUrl(href.raw))) {
          edits.push(blockAttribute(href));
          count();
        }
      }
    }

    if (name === 'meta') {
      const equiv = attribute(tag, 'http-equiv');
      const content = attribute(tag, 'content');
      if (equiv && content && decodeReferences(equiv.raw).trim().toLowerCase() === 'refresh') {
        const target = metaRefreshTarget(content.raw);
        if (target !== null && isAbsoluteUrl(target)) {
          edits.push(blockAttribute(equiv), blockAttribute(content));
          if (pass.mode === 'trackers') noteHost(pass, target);
          count();
        }
      }
      for (const metaName of attributesNamed(tag, 'name')) {
        if (decodeReferences(metaName.raw).trim().toLowerCase() === 'referrer') edits.push(blockAttribute(metaName));
      }
    }
    for (const policy of attributesNamed(tag, 'referrerpolicy')) edits.push(blockAttribute(policy));

    const style = decodedStyle(tag);
    const resources = RESOURCE_ATTRIBUTES[name] ?? [];
    let imageBlocked = false;
    for (const attrName of resources) {
      for (const a of attributesNamed(tag, attrName)) {
        const urls = (SRCSET.has(attrName) ? srcsetUrls(a.raw) : LISTS.has(attrName) ? a.raw.split(';') : [a.raw]).map(normaliseUrl);
        const absolute = urls.filter(isAbsoluteUrl);
        const documentData = FRAME_ELEMENTS.has(name) && urls.some(isDocumentDataUrl);
        let block = documentData;
        if (pass.mode === 'remote') block ||= absolute.length > 0;
        else {
          const reported = absolute.filter(isTrackerUrl);
          const hiddenOrTiny = absolute.length > 0 && (isHidden(style) || isTiny(tag, style));
          const guilty = hiddenOrTiny ? absolute : reported;
          if (guilty.length > 0) {
            block = true;
            for (const url of guilty) noteHost(pass, url);
          }
        }
        if (block) {
          edits.push(blockAttribute(a));
          count();
          if (name === 'img') imageBlocked = true;
        }
      }
    }

    for (const background of attributesNamed(tag, 'background')) {
      const url = normaliseUrl(background.raw);
      if (!isAbsoluteUrl(url)) continue;
      if (pass.mode === 'trackers' && !isTrackerUrl(url)) continue;
      if (pass.mode === 'trackers') noteHost(pass, url);
      edits.push(blockAttribute(background));
      if (pass.mode === 'remote') pass.count += 1;
    }

    for (const styleAttribute of attributesNamed(tag, 'style')) {
      const decoded = decodeReferences(styleAttribute.raw);
      const blocked = blockCssReferences(decoded, cssDecision(pass));
      if (blocked.count === 0) continue;
      if (pass.mode === 'remote') pass.count += blocked.count;
      edits.push({ from: styleAttribute.nameStart, to: styleAttribute.end, text: `${styleAttribute.name}="${escapeHtml(blocked.text)}"` });
    }

    if (imageBlocked) {
      const alt = attribute(tag, 'alt');
      const text = alt ? decodeReferences(alt.raw).trim() : '';
      if (text !== '') return `<span data-quillane-blocked-alt>${escapeHtml(text)}</span>`;
    }
    return edits.length === 0 ? null : editTag(source, tag, edits);
  };
}

function blockWith(html: string, pass: Pass): string {
  const later = visitor(pass, false);
  let out = rewriteTags(html, visitor(pass, true), { rawText: true });
  out = rewriteTags(out, later, { rawText: false });
  const css = blockCssReferences(out, cssDecision(pass));
  if (pass.mode === 'remote') pass.count += css.count;
  if (css.count === 0) return out;
  out = rewriteTags(css.text, later, { rawText: true });
  return rewriteTags(out, later, { rawText: false });
}

/** Neutralises every reference to a remote resource; counts each neutralised element once. */
export function blockRemoteContent(html: string): RemoteBlockResult {
  const pass: Pass = { mode: 'remote', depth: 0, count: 0, hosts: [], followed: new Set() };
  const out = blockWith(html, pass);
  return { html: out, blockedCount: pass.count };
}

/** Neutralises only open trackers (for a body whose remote content is allowed). */
export function blockTrackers(html: string): TrackerBlockResult {
  const pass: Pass = { mode: 'trackers', depth: 0, count: 0, hosts: [], followed: new Set() };
  const out = blockWith(html, pass);
  return { html: out, trackers: pass.hosts };
}
