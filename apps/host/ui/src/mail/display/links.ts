// Links of message bodies: tracking parameters removed, pings neutralised, and, for the body
// frame, every link marked so that a click can only reach the page's own link handling.
import { escapeHtml } from '../../html';
import { appendToTag, attributesNamed, blockAttribute, editTag, removeAttribute, rewriteTags, type Tag, type TagEdit } from './markup';
import { isAbsoluteUrl, normaliseUrl } from './url';

const TRACKING_PARAMETER = /^(?:utm_.*|fbclid|gclid|gclsrc|dclid|msclkid|yclid|twclid|igshid|mc_eid|mc_cid|_hsenc|_hsmi|vero_id|mkt_tok)$/i;

// SVG links carry their address in xlink:href; both are links for the reader.
const LINK_ATTRIBUTES = ['href', 'xlink:href'];

/**
 * Removes the tracking parameters of an http(s) URL's query, keeping the separators as written
 * ("&amp;" or "&") and the fragment; a query left empty goes with its "?".
 */
export function removeTrackingParameters(url: string): string {
  if (!/^https?:\/\//i.test(url)) return url;
  const q = url.indexOf('?');
  if (q < 0) return url;
  const hash = url.indexOf('#', q);
  const query = url.slice(q + 1, hash < 0 ? url.length : hash);
  const fragment = hash < 0 ? '' : url.slice(hash);
  const pieces = query.split(/(&amp;|&)/);
  const kept: string[] = [];
  let removed = false;
  for (let i = 0; i < pieces.length; i += 2) {
    const parameter = pieces[i]!;
    const name = decodeName(parameter.split('=')[0]!);
    if (TRACKING_PARAMETER.test(name)) {
      removed = true;
      continue;
    }
    if (kept.length > 0) kept.push(pieces[i - 1] ?? '&');
    kept.push(parameter);
  }
  if (!removed) return url;
  const rest = kept.join('');
  return url.slice(0, q) + (rest === '' ? '' : `?${rest}`) + fragment;
}

function decodeName(name: string): string {
  try {
    return decodeURIComponent(name);
  } catch {
    return name;
  }
}

/** The cleaned form of a link's address as written in an attribute. */
export function cleanUrl(raw: string): string {
  return removeTrackingParameters(normaliseUrl(raw));
}

function cleanLinkTag(tag: Tag, source: string): string | null {
  if (tag.closing || (tag.name !== 'a' && tag.name !== 'area')) return null;
  const edits: TagEdit[] = [];
  for (const ping of attributesNamed(tag, 'ping')) {
    if (ping.raw.split(/\s+/).some((u) => isAbsoluteUrl(normaliseUrl(u)))) edits.push(blockAttribute(ping));
  }
  for (const name of LINK_ATTRIBUTES) {
    for (const href of attributesNamed(tag, name)) {
      // The separators are kept as written, so the parameters are removed from the raw value
      // once its other references are decoded.
      const raw = normaliseUrl(href.raw.replace(/&amp;/gi, '\u0000')).replace(/\u0000/g, '&amp;');
      const cleaned = removeTrackingParameters(raw);
      if (cleaned !== raw) edits.push({ from: href.nameStart, to: href.end, text: `${name}="${cleaned.replace(/"/g, '&quot;')}"` });
    }
  }
  return edits.length === 0 ? null : editTag(source, tag, edits);
}

/** Link cleaning, the first pass over every message body. */
export function cleanLinks(html: string): string {
  const once = rewriteTags(html, cleanLinkTag, { rawText: true });
  return rewriteTags(once, cleanLinkTag, { rawText: false });
}

/** The marker a clicked link leaves in the frame's address. */
export const LINK_MARKER = 'about:blank#quillane-link=';

function markLinkTag(clickable: boolean) {
  return (tag: Tag, source: string): string | null => {
    if (tag.closing || (tag.name !== 'a' && tag.name !== 'area')) return null;
    const hrefs = LINK_ATTRIBUTES.flatMap((name) => attributesNamed(tag, name));
    if (hrefs.length === 0) return null;
    const first = hrefs[0]!;
    const url = cleanUrl(first.raw);
    const edits: TagEdit[] = hrefs.map(removeAttribute);
    for (const name of ['title', 'data-quillane-link', ...(clickable ? ['target', 'download'] : [])]) {
      for (const a of attributesNamed(tag, name)) edits.push(removeAttribute(a));
    }
    let added = ` data-quillane-link title="${escapeHtml(url)}"`;
    if (clickable) added += ` href="${escapeHtml(LINK_MARKER + encodeURIComponent(url))}" target="_self"`;
    edits.push(appendToTag(source, tag, added));
    return editTag(source, tag, edits);
  };
}

/**
 * Marks every link for the body frame: `data-quillane-link` and a `title` with the cleaned URL;
 * a clickable link points at the frame's own marker address, any other loses its address.
 */
export function markLinksForFrame(html: string, clickable: boolean): string {
  const visit = markLinkTag(clickable);
  const once = rewriteTags(html, visit, { rawText: true });
  // The second reading only finds links the first took for raw text; marked ones have no href.
  return rewriteTags(once, (tag, source) => (tag.attributes.some((a) => a.name === 'data-quillane-link') ? null : visit(tag, source)), { rawText: false });
}
