// Content-Transfer-Encoding decoding.

import { base64DecodeLenient } from './base64.js';
import { charCodes, codesToText, type CharCodes, utf8Encode } from './bytes.js';

function hexValue(c: number): number {
  if (c >= 48 && c <= 57) return c - 48;
  if (c >= 65 && c <= 70) return c - 55;
  if (c >= 97 && c <= 102) return c - 87;
  return -1;
}

/** Quoted-printable to bytes: soft breaks removed, "=XX" decoded, other characters mod 256. */
export function decodeQuotedPrintable(input: string | CharCodes): Uint8Array {
  const codes = typeof input === 'string' ? charCodes(input) : input;
  const n = codes.length;
  const out = new Uint8Array(n);
  let size = 0;
  for (let i = 0; i < n; i++) {
    const c = codes[i]!;
    if (c === 61) {
      // "=" followed by blanks and a line break is a soft break.
      let j = i + 1;
      while (j < n && (codes[j] === 32 || codes[j] === 9)) j++;
      if (codes[j] === 10) {
        i = j;
        continue;
      }
      if (codes[j] === 13 && codes[j + 1] === 10) {
        i = j + 1;
        continue;
      }
      const h = i + 1 < n ? hexValue(codes[i + 1]!) : -1;
      const l = i + 2 < n ? hexValue(codes[i + 2]!) : -1;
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
 * characters as bytes, UTF-8 encoded when the text holds characters above U+00FF; bytes given
 * as bytes come back as they are (the same view, not a copy). Never fails.
 */
export function decodeTransfer(input: string | CharCodes, label: string | null | undefined): Uint8Array {
  const codes = typeof input === 'string' ? charCodes(input) : input;
  const name = (label ?? '').trim().toLowerCase() || '7bit';
  if (name === 'base64') return base64DecodeLenient(codes);
  if (name === 'quoted-printable') return decodeQuotedPrintable(codes);
  return codes instanceof Uint8Array ? codes : utf8Encode(codesToText(codes));
}
