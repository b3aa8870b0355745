// RFC 2047 encoded words in header values.

import { base64DecodeLenient } from './base64.js';
import { concatBytes } from './bytes.js';
import { decodeCharset } from './charset.js';
import { decodeQuotedPrintable } from './transfer.js';

const WORD = /=\?([^?\s]+)\?([bBqQ])\?([^?\s]*)\?=/g;

function wordBytes(encoding: string, text: string): Uint8Array {
  if (encoding === 'b' || encoding === 'B') return base64DecodeLenient(text);
  return decodeQuotedPrintable(text.replace(/_/g, ' '));
}

/**
 * Decodes every encoded word. Words separated only by blanks are joined without the blanks;
 * when they share the charset their bytes are joined first, so a character split across two
 * words survives. Other text is kept. Never fails.
 */
export function decodeEncodedWords(value: string): string {
  if (!value.includes('=?')) return value;
  let out = '';
  let pendingCharset: string | null = null;
  let pending: Uint8Array[] = [];
  let last = 0;
  let afterWord = false;
  const flush = (): void => {
    if (pendingCharset !== null) out += decodeCharset(concatBytes(pending), pendingCharset);
    pendingCharset = null;
    pending = [];
  };
  for (const m of value.matchAll(WORD)) {
    const between = value.slice(last, m.index);
    if (!(afterWord && /^[ \t\r\n]*$/.test(between))) {
      flush();
      out += between;
    }
    const charset = m[1]!.split('*')[0]!.toLowerCase();
    if (charset !== pendingCharset) flush();
    pendingCharset = charset;
    pending.push(wordBytes(m[2]!, m[3]!));
    last = m.index + m[0].length;
    afterWord = true;
  }
  flush();
  return out + value.slice(last);
}
