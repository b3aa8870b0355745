// The unlock code's verifier: PBKDF2-SHA-256 over the code with a fresh salt; the code itself is
// never stored. A verifier whose form or iteration count is not acceptable never matches.
import { decodeBase64, encodeBase64 } from '../../agent/base64';
import { acceptableIterations, PBKDF2_ALGORITHM, PBKDF2_ITERATIONS, pbkdf2Bits, sameBytes, secretLength } from '../crypto';

export interface LockVerifier {
  algorithm: typeof PBKDF2_ALGORITHM;
  iterations: number;
  salt: string;
  hash: string;
}

export const LOCK_CODE_MIN_LENGTH = 6;

export type CodeProblem = 'too-short' | 'mismatch';

/** The rule for a new code: 6 code points after NFC at least, and the confirmation identical. */
export function codeProblem(code: string, confirm: string): CodeProblem | null {
  if (secretLength(code) < LOCK_CODE_MIN_LENGTH) return 'too-short';
  return code === confirm ? null : 'mismatch';
}

export async function createVerifier(c: Crypto, code: string): Promise<LockVerifier> {
  const salt = c.getRandomValues(new Uint8Array(16));
  const hash = await pbkdf2Bits(c, code, salt, PBKDF2_ITERATIONS);
  const verifier = { algorithm: PBKDF2_ALGORITHM, iterations: PBKDF2_ITERATIONS, salt: encodeBase64(salt), hash: encodeBase64(hash) } as const;
  hash.fill(0);
  return verifier;
}

/** True only when the verifier is well formed and the code derives its hash. */
export async function codeMatches(c: Crypto, code: string, verifier: unknown): Promise<boolean> {
  if (typeof verifier !== 'object' || verifier === null) return false;
  const v = verifier as Record<string, unknown>;
  if (v['algorithm'] !== PBKDF2_ALGORITHM || !acceptableIterations(v['iterations'])) return false;
  if (typeof v['salt'] !== 'string' || typeof v['hash'] !== 'string') return false;
  const expected = decodeBase64(v['hash']);
  if (expected.length === 0) return false;
  const derived = await pbkdf2Bits(c, code, decodeBase64(v['salt']), v['iterations']);
  const same = sameBytes(derived, expected);
  derived.fill(0);
  return same;
}
