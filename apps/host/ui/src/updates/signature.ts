// Signed documents (the release feed, add-on manifests): their canonical text and the Ed25519
// check over it, with Web Crypto. Canonical: object keys sorted at every depth, arrays in order,
// compact JSON.
import { decodeBase64 } from '../agent/base64';

export function canonicalJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map((v) => canonicalJson(v === undefined ? null : v)).join(',')}]`;
  if (typeof value === 'object' && value !== null) {
    const entries = Object.entries(value as Record<string, unknown>).filter(([, v]) => v !== undefined);
    entries.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
    return `{${entries.map(([k, v]) => `${JSON.stringify(k)}:${canonicalJson(v)}`).join(',')}}`;
  }
  return JSON.stringify(value) ?? 'null';
}

/** The canonical text of a document without one of its members (its signature). */
export function canonicalWithout(document: Record<string, unknown>, member: string): string {
  const { [member]: _left, ...rest } = document;
  return canonicalJson(rest);
}

/**
 * True when `signatureB64` is the Ed25519 signature of `text` by the raw 32-byte public key in
 * `publicKeyB64`; false for a bad signature, key or encoding, never an exception.
 */
export async function verifyEd25519(c: Crypto, publicKeyB64: string, signatureB64: string, text: string): Promise<boolean> {
  try {
    const raw = decodeBase64(publicKeyB64);
    const signature = decodeBase64(signatureB64);
    if (raw.length !== 32 || signature.length !== 64) return false;
    const key = await c.subtle.importKey('raw', raw, { name: 'Ed25519' }, false, ['verify']);
    return await c.subtle.verify({ name: 'Ed25519' }, key, signature, new TextEncoder().encode(text));
  } catch {
    return false;
  }
}
