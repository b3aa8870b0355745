// Content-Transfer-Encoding decoding.

import { base64DecodeLenient } from './base64.js';
import { isLatin1, latin1ToBytes, utf8Encode } from './bytes.js';

function hexValue(c: number): number {
  if (c >= 48 && c <= 57) return c - 48;
  if (c >= 65 && c <= 70) return c - 55;
  if (c >= 97 && c <= 102) return c - 87;
  return -1;
}

/** Quoted-printable to bytes: soft breaks removed, "=XX" decoded, other characters mod 256. */
export function decodeQuotedPrintable(text: string): Uint8Array {
  const out = new Uint8Array(text.length);
  let size = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 61) {
      // "=" followed by blanks and a line break is a soft break.
      let j = i + 1;
      while (j < text.length && (text[j] === ' ' || text[j] === '\t')) j++;
      if (text[j] === '\n') {
        i = j;
        continue;
      }
      if (text[j] === '\r' && text[j + 1] === '\n') {
        i = j + 1;
        continue;
      }
      const h = hexValue(text.charCodeAt(i + 1));
      const l = hexValue(text.charCodeAt(i + 2));
      if (h >= 0 && l >= 0) {
        out[size++] = (h << 4) | l;
        i += 2;
        continue;
      }
    }
    out[size++] = c & 0xff;
  }
  return out.slice(0, size);
}

/**
 * Decodes a body by its transfer encoding label (default "7bit"). Identity encodings give the
 * characters as bytes, UTF-8 encoded when the text holds characters above U+00FF. Never fails.
 */
export function decodeTransfer(text: string, label: string | null | undefined): Uint8Array {
  const name = (label ?? '').trim().toLowerCase() || '7bit';
  if (name === 'base64') return base64DecodeLenient(text);
  if (name === 'quoted-printable') return decodeQuotedPrintable(text);
  return isLatin1(text) ? latin1ToBytes(text) : utf8Encode(text);
}
