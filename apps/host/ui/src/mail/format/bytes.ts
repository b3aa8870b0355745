// Byte and text helpers shared by the mail format modules. Raw message text is the Latin-1
// view of the bytes: one character per byte.

const SLICE = 0x2000;

/** Bytes to their Latin-1 view (byte n becomes U+00nn). Never fails. */
export function bytesToLatin1(bytes: Uint8Array): string {
  // The platform's "latin1" decoder is really windows-1252, so map by hand.
  let out = '';
  for (let i = 0; i < bytes.length; i += SLICE) {
    out += String.fromCharCode.apply(null, bytes.subarray(i, i + SLICE) as unknown as number[]);
  }
  return out;
}

/** Latin-1 view back to bytes; characters above U+00FF keep their low byte. Never fails. */
export function latin1ToBytes(text: string): Uint8Array {
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i) & 0xff;
  return out;
}

/** True when every character of the text fits in one byte. */
export function isLatin1(text: string): boolean {
  return !/[^\u0000-\u00ff]/.test(text);
}

/** UTF-8 bytes of a text (lone surrogates become U+FFFD). Never fails. */
export function utf8Encode(text: string): Uint8Array {
  return new TextEncoder().encode(text);
}

/** Text or bytes to the raw Latin-1 view used by the readers. */
export function rawText(input: string | Uint8Array): string {
  return typeof input === 'string' ? input : bytesToLatin1(input);
}

/** Joins byte arrays into one. */
export function concatBytes(chunks: readonly Uint8Array[]): Uint8Array {
  let size = 0;
  for (const c of chunks) size += c.length;
  const out = new Uint8Array(size);
  let at = 0;
  for (const c of chunks) {
    out.set(c, at);
    at += c.length;
  }
  return out;
}
