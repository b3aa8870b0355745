// Password-based key derivation shared by the app lock and the settings backup: PBKDF2-SHA-256
// from Web Crypto over the NFC-normalised text, and the bounds of an acceptable iteration count.
// A stored or received count outside the bounds is refused before any derivation, so that a
// crafted value cannot freeze the page.

export const PBKDF2_ALGORITHM = 'PBKDF2-SHA-256';
export const PBKDF2_ITERATIONS = 600_000;
/** Ten times the count we write: a larger one is taken as a crafted value, not as a stronger one. */
export const PBKDF2_MAX_ITERATIONS = 6_000_000;

export const NO_WEB_CRYPTO = "L'API Web Crypto (crypto.subtle) n'est pas disponible sur cette plateforme.";

export class WebCryptoUnavailableError extends Error {
  override readonly name = 'WebCryptoUnavailableError';
  constructor() {
    super(NO_WEB_CRYPTO);
  }
}

/** The platform's Web Crypto, or WebCryptoUnavailableError. */
export function webCrypto(scope: { crypto?: Crypto } = globalThis): Crypto {
  const c = scope.crypto;
  if (!c || !c.subtle || typeof c.getRandomValues !== 'function') throw new WebCryptoUnavailableError();
  return c;
}

export function acceptableIterations(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= PBKDF2_ITERATIONS && value <= PBKDF2_MAX_ITERATIONS;
}

/** A secret typed by the user, as derived from: NFC, then UTF-8. */
export function secretBytes(text: string): Uint8Array<ArrayBuffer> {
  return new TextEncoder().encode(text.normalize('NFC'));
}

/** The length of a typed secret in code points after NFC normalisation. */
export function secretLength(text: string): number {
  return [...text.normalize('NFC')].length;
}

async function baseKey(c: Crypto, secret: string): Promise<CryptoKey> {
  const bytes = secretBytes(secret);
  try {
    return await c.subtle.importKey('raw', bytes, 'PBKDF2', false, ['deriveBits', 'deriveKey']);
  } finally {
    bytes.fill(0);
  }
}

/** 256 bits of PBKDF2-SHA-256. Fails for an unacceptable iteration count. */
export async function pbkdf2Bits(c: Crypto, secret: string, salt: Uint8Array<ArrayBuffer>, iterations: number): Promise<Uint8Array<ArrayBuffer>> {
  if (!acceptableIterations(iterations)) throw new RangeError(`Nombre d'itérations refusé : ${String(iterations)}.`);
  const key = await baseKey(c, secret);
  return new Uint8Array(await c.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations }, key, 256));
}

/** An AES-GCM 256 key derived with PBKDF2-SHA-256. Fails for an unacceptable iteration count. */
export async function pbkdf2AesKey(c: Crypto, secret: string, salt: Uint8Array<ArrayBuffer>, iterations: number): Promise<CryptoKey> {
  if (!acceptableIterations(iterations)) throw new RangeError(`Nombre d'itérations refusé : ${String(iterations)}.`);
  const key = await baseKey(c, secret);
  return c.subtle.deriveKey({ name: 'PBKDF2', hash: 'SHA-256', salt, iterations }, key, { name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
}

/** Equal bytes, compared over the whole length whatever the first difference. */
export function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  let diff = a.length ^ b.length;
  const n = Math.max(a.length, b.length);
  for (let i = 0; i < n; i += 1) diff |= (a[i] ?? 0) ^ (b[i] ?? 0);
  return diff === 0;
}
