// Base64 at the agent boundary: the standard alphabet with "=" fill. Large data is encoded in
// chunks with a yield to the event loop between them, so the page stays responsive. The codec
// itself is the mail format library's.
import {
  BASE64_SLICE_BYTES,
  base64DecodeLenient,
  base64Encode,
  base64EncodeChunked,
  yieldToEventLoop,
  type Yield,
} from '../mail/format/base64';

export { yieldToEventLoop, type Yield };

/** Bytes per chunk: a multiple of three, so chunks join without fill in between. */
export const BASE64_CHUNK = BASE64_SLICE_BYTES;

/** Encodes at once. */
export const encodeBase64: (bytes: Uint8Array) => string = base64Encode;

/** Encodes chunk by chunk, yielding between chunks; data of one chunk or less is encoded at once. */
export const encodeBase64Chunked: (bytes: Uint8Array, pause?: Yield) => Promise<string> = base64EncodeChunked;

/** Decodes leniently: characters outside the alphabet are skipped; the first "=" ends the data. */
export function decodeBase64(textValue: string): Uint8Array<ArrayBuffer> {
  return base64DecodeLenient(textValue) as Uint8Array<ArrayBuffer>;
}
