// cid: image references in HTML replaced by data URLs of the message's own attachments.

import type { ParsedAttachment } from './parse.js';

/** Total size of images inlined into one message. */
export const INLINE_IMAGE_BUDGET_BYTES = 10 * 1024 * 1024;

const IMAGE_TYPES = new Set(['image/png', 'image/jpeg', 'image/gif', 'image/webp']);

function percentDecode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/**
 * Replaces each quoted src="cid:…" naming an image attachment by a data URL, within the budget;
 * each image counts once, an image over the remaining budget keeps its cid. Never fails.
 */
export function inlineCidImages(html: string, attachments: readonly ParsedAttachment[]): string {
  const byId = new Map<string, ParsedAttachment>();
  for (const a of attachments) {
    if (a.contentId !== null && IMAGE_TYPES.has(a.mimeType) && !byId.has(a.contentId)) byId.set(a.contentId, a);
  }
  if (byId.size === 0) return html;
  let remaining = INLINE_IMAGE_BUDGET_BYTES;
  const counted = new Set<ParsedAttachment>();
  return html.replace(/(\bsrc\s*=\s*)(["'])cid:([^"']*)\2/gi, (whole, lead: string, quote: string, id: string) => {
    const image = byId.get(percentDecode(id));
    if (image === undefined) return whole;
    if (!counted.has(image)) {
      if (image.size > remaining) return whole;
      remaining -= image.size;
      counted.add(image);
    }
    return `${lead}${quote}data:${image.mimeType};base64,${image.contentBase64}${quote}`;
  });
}
