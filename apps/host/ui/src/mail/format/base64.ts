// Base64 in the standard alphabet with "=" padding.

import { charCodes, type CharCodes } from './bytes.js';

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const VALUES = new Int16Array(256).fill(-1);
for (let i = 0; i < ALPHABET.length; i++) VALUES[ALPHABET.charCodeAt(i)] = i;

/** Inputs above this size are encoded slice by slice, yielding to the event loop between slices. */
export const BASE64_SLICE_BYTES = 196_608;

/** Plain Base64 of the bytes. Never fails. */
export function base64Encode(bytes: Uint8Array): string {
  const parts: string[] = [];
  // Slices of a multiple of 3 bytes so that only the last one is padded.
  for (let start = 0; start < bytes.length; start += 49_152) {
    parts.push(encodeSlice(bytes.subarray(start, Math.min(bytes.length, start + 49_152))));
  }
  return parts.join('');
}

function encodeSlice(bytes: Uint8Array): string {
  let out = '';
  const full = bytes.length - (bytes.length % 3);
  for (let i = 0; i < full; i += 3) {
    const n = (bytes[i]! << 16) | (bytes[i + 1]! << 8) | bytes[i + 2]!;
    out += ALPHABET[n >> 18]! + ALPHABET[(n >> 12) & 63]! + ALPHABET[(n >> 6) & 63]! + ALPHABET[n & 63]!;
  }
  const rest = bytes.length - full;
  if (rest === 1) {
    const n = bytes[full]! << 16;
    out += ALPHABET[n >> 18]! + ALPHABET[(n >> 12) & 63]! + '==';
  } else if (rest === 2) {
    const n = (bytes[full]! << 16) | (bytes[full + 1]! << 8);
    out += ALPHABET[n >> 18]! + ALPHABET[(n >> 12) & 63]! + ALPHABET[(n >> 6) & 63]! + '=';
  }
  return out;
}

/** How the chunked encoder yields between slices; the default lets queued tasks run. */
export type Yield = () => Promise<void>;

export const yieldToEventLoop: Yield = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Base64 of large inputs without holding the event loop: slices of BASE64_SLICE_BYTES with a
 * yield between them. Never rejects.
 */
export async function base64EncodeChunked(bytes: Uint8Array, pause: Yield = yieldToEventLoop): Promise<string> {
  if (bytes.length <= BASE64_SLICE_BYTES) return base64Encode(bytes);
  const parts: string[] = [];
  for (let start = 0; start < bytes.length; start += BASE64_SLICE_BYTES) {
    if (start > 0) await pause();
    parts.push(base64Encode(bytes.subarray(start, start + BASE64_SLICE_BYTES)));
  }
  return parts.join('');
}

/** Base64 text cut into lines of 76 characters joined by CR LF, as in body parts. */
export function wrapBase64(text: string): string {
  if (text.length <= 76) return text;
  const lines: string[] = [];
  for (let i = 0; i < text.length; i += 76) lines.push(text.slice(i, i + 76));
  return lines.join('\r\n');
}

/**
 * Lenient decoding for transfer encodings: characters outside the alphabet are ignored and
 * decoding stops at the first "=". Takes text or its character codes (a view into a message is
 * decoded in place). Never fails.
 */
export function base64DecodeLenient(input: string | CharCodes): Uint8Array {
  const codes = typeof input === 'string' ? charCodes(input) : input;
  const n = codes.length;
  const out = new Uint8Array(Math.floor((n * 3) / 4) + 3);
  let size = 0;
  let acc = 0;
  let bits = 0;
  for (let i = 0; i < n; ) {
    if (bits === 0) {
      // Whole groups of four alphabet characters, as between the line breaks of a body.
      while (i + 4 <= n) {
        const c0 = codes[i]!;
        const c1 = codes[i + 1]!;
        const c2 = codes[i + 2]!;
        const c3 = codes[i + 3]!;
        if ((c0 | c1 | c2 | c3) > 0xff) break;
        const v0 = VALUES[c0]!;
        const v1 = VALUES[c1]!;
        const v2 = VALUES[c2]!;
        const v3 = VALUES[c3]!;
        if ((v0 | v1 | v2 | v3) < 0) break;
        out[size++] = (v0 << 2) | (v1 >> 4);
        out[size++] = ((v1 & 15) << 4) | (v2 >> 2);
        out[size++] = ((v2 & 3) << 6) | v3;
        i += 4;
      }
      if (i >= n) break;
    }
    const c = codes[i++]!;
    if (c === 61) break;
    const v = c < 256 ? VALUES[c]! : -1;
    if (v < 0) continue;
    acc = ((acc << 6) | v) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[size++] = (acc >> bits) & 0xff;
    }
  }
  return out.slice(0, size);
}

/**
 * Strict check of a Base64 text with no blanks: length a multiple of 4, alphabet only, up to
 * two "=" at the end and unused padding bits zero. Returns the decoded size, or -1.
 */
export function strictBase64Size(text: string): number {
  if (text.length % 4 !== 0) return -1;
  // A negated class finds a stray character much faster than an anchored pattern on long bodies.
  if (/[^A-Za-z0-9+/=]/.test(text)) return -1;
  const eq = text.indexOf('=');
  let pad = 0;
  if (eq >= 0) {
    pad = text.length - eq;
    if (pad > 2 || (pad === 2 && text[eq + 1] !== '=')) return -1;
    const last = VALUES[text.charCodeAt(eq - 1)]!;
    if (pad === 2 && (last & 0x0f) !== 0) return -1;
    if (pad === 1 && (last & 0x03) !== 0) return -1;
  }
  return (text.length / 4) * 3 - pad;
}

/** Decodes a text already checked by strictBase64Size. */
export function base64DecodeStrict(text: string): Uint8Array {
  return base64DecodeLenient(text);
}
