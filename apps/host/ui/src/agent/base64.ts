// Base64 at the agent boundary: the standard alphabet with "=" fill. Large data is encoded in
// chunks with a yield to the event loop between them, so the page stays responsive.

/** Bytes per chunk: a multiple of three, so chunks join without fill in between. */
export const BASE64_CHUNK = 196_608;

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const VALUES = new Int16Array(128).fill(-1);
for (let i = 0; i < ALPHABET.length; i++) VALUES[ALPHABET.charCodeAt(i)] = i;

/** Encodes at once. */
export function encodeBase64(bytes: Uint8Array): string {
  const parts: string[] = [];
  // 3 * 4096 bytes per step keeps the argument list of fromCharCode small.
  for (let start = 0; start < bytes.length; start += 12_288) {
    const end = Math.min(bytes.length, start + 12_288);
    let s = '';
    let i = start;
    for (; i + 2 < end; i += 3) {
      const n = (bytes[i]! << 16) | (bytes[i + 1]! << 8) | bytes[i + 2]!;
      s += ALPHABET[n >> 18]! + ALPHABET[(n >> 12) & 63]! + ALPHABET[(n >> 6) & 63]! + ALPHABET[n & 63]!;
    }
    if (i < end) {
      const a = bytes[i]!;
      const b = i + 1 < end ? bytes[i + 1]! : 0;
      const n = (a << 16) | (b << 8);
      s += ALPHABET[n >> 18]! + ALPHABET[(n >> 12) & 63]!;
      s += i + 1 < end ? ALPHABET[(n >> 6) & 63]! + '=' : '==';
    }
    parts.push(s);
  }
  return parts.join('');
}

/** How the encoder yields between chunks; the default lets queued tasks run. */
export type Yield = () => Promise<void>;

export const yieldToEventLoop: Yield = () => new Promise((resolve) => setTimeout(resolve, 0));

/** Encodes chunk by chunk, yielding between chunks; data of one chunk or less is encoded at once. */
export async function encodeBase64Chunked(bytes: Uint8Array, pause: Yield = yieldToEventLoop): Promise<string> {
  if (bytes.length <= BASE64_CHUNK) return encodeBase64(bytes);
  const parts: string[] = [];
  for (let start = 0; start < bytes.length; start += BASE64_CHUNK) {
    if (start > 0) await pause();
    parts.push(encodeBase64(bytes.subarray(start, start + BASE64_CHUNK)));
  }
  return parts.join('');
}

/** Decodes leniently: characters outside the alphabet are skipped; the first "=" ends the data. */
export function decodeBase64(textValue: string): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(Math.floor((textValue.length * 3) / 4) + 3);
  let length = 0;
  let acc = 0;
  let bits = 0;
  for (let i = 0; i < textValue.length; i++) {
    const c = textValue.charCodeAt(i);
    if (c === 61) break;
    const v = c < 128 ? VALUES[c]! : -1;
    if (v < 0) continue;
    acc = ((acc << 6) | v) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out[length++] = (acc >> bits) & 0xff;
    }
  }
  return out.slice(0, length);
}
