// The message source: the first bytes of the raw message as text, and the authentication summary
// of its receiving server. Shown only as escaped text.
import { decodeUtf8Lenient, readAuthenticationResults, splitHeaderBlock, type AuthenticationResults } from '../format';

/** How many bytes of a raw message the source shows. */
export const SOURCE_LIMIT_BYTES = 262_144;

export interface SourceView {
  readonly text: string;
  readonly truncated: boolean;
  readonly authentication: AuthenticationResults | null;
}

export function sourceView(raw: Uint8Array): SourceView {
  const truncated = raw.byteLength > SOURCE_LIMIT_BYTES;
  // A cut inside a multi-byte character becomes one replacement character, never an error.
  const text = decodeUtf8Lenient(truncated ? raw.subarray(0, SOURCE_LIMIT_BYTES) : raw);
  return { text, truncated, authentication: readAuthenticationResults(splitHeaderBlock(text).header) };
}
