// Byte and text helpers shared by the mail format modules. Raw message text is the Latin-1
// view of the bytes: one character per byte.

const SLICE = 0x2000;
const NATIVE_ASCII = 256;

/**
 * Character codes of raw text: bytes, or UTF-16 units for a text that holds characters above
 * U+00FF (a caller's decoded string rather than a Latin-1 view). Readers index either alike.
 */
export type CharCodes = Uint8Array | Uint16Array;

// The BOM is kept as a character: a text that starts with one is not ASCII.
let utf8Decoder: TextDecoder | null = null;
let utf8Encoder: TextEncoder | null = null;

function isAscii(bytes: Uint8Array): boolean {
  for (let i = 0; i < bytes.length; i++) if (bytes[i]! > 0x7f) return false;
  return true;
}

/** Character codes to their text, one character per code. Never fails. */
export function codesToText(codes: CharCodes): string {
  // ASCII (Base64 bodies, most messages) decodes natively into a flat one-byte string; below a
  // few hundred codes the call costs more than doing it by hand.
  if (codes.length > NATIVE_ASCII && codes instanceof Uint8Array && isAscii(codes)) return asciiView(codes);
  if (codes.length <= SLICE) return String.fromCharCode.apply(null, codes as unknown as number[]);
  // Slices joined once: repeated concatenation would leave a rope as large as the text.
  const parts: string[] = [];
  for (let i = 0; i < codes.length; i += SLICE) {
    parts.push(String.fromCharCode.apply(null, codes.subarray(i, i + SLICE) as unknown as number[]));
  }
  return parts.join('');
}

/**
 * Bytes to text, natively and without looking at them first: ASCII stays itself and a byte above
 * 0x7f becomes some character above U+007F. Enough for a reader that accepts ASCII only.
 */
export function asciiView(bytes: Uint8Array): string {
  return (utf8Decoder ??= new TextDecoder('utf-8', { ignoreBOM: true })).decode(bytes);
}

/** Bytes to their Latin-1 view (byte n becomes U+00nn). Never fails. */
export function bytesToLatin1(bytes: Uint8Array): string {
  // The platform's "latin1" decoder is really windows-1252, so map by hand.
  return codesToText(bytes);
}

/** The character codes of a text: bytes when it is a Latin-1 view, UTF-16 units otherwise. */
export function charCodes(text: string): CharCodes {
  const ascii = asciiBytes(text);
  if (ascii !== null) return ascii;
  if (isLatin1(text)) return lowBytes(text, new Uint8Array(text.length));
  const out = new Uint16Array(text.length);
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
  return out;
}

/** Latin-1 view back to bytes; characters above U+00FF keep their low byte. Never fails. */
export function latin1ToBytes(text: string): Uint8Array {
  return asciiBytes(text) ?? lowBytes(text, new Uint8Array(text.length));
}

/**
 * The bytes of an ASCII text, copied natively, or null. The encoder writes UTF-8, in which any
 * other character takes more than one byte, so it stops short of the end of the text.
 */
function asciiBytes(text: string): Uint8Array | null {
  const out = new Uint8Array(text.length);
  const { read, written } = (utf8Encoder ??= new TextEncoder()).encodeInto(text, out);
  return read === text.length && written === text.length ? out : null;
}

function lowBytes(text: string, out: Uint8Array): Uint8Array {
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i) & 0xff;
  return out;
}

/** True when every character of the text fits in one byte. */
export function isLatin1(text: string): boolean {
  return !/[^\u0000-\u00ff]/.test(text);
}

/** UTF-8 bytes of a text (lone surrogates become U+FFFD). Never fails. */
export function utf8Encode(text: string): Uint8Array {
  return (utf8Encoder ??= new TextEncoder()).encode(text);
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
