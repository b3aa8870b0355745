// An independent VBEV / VBSK sealer and opener on @noble: X25519, ML-KEM-768, HKDF-SHA-256,
// XChaCha20-Poly1305. Written from the byte formats alone; shares no code with the C++ library.
import { ml_kem768 } from '@noble/post-quantum/ml-kem.js';
import { x25519 } from '@noble/curves/ed25519.js';
import { hkdf } from '@noble/hashes/hkdf.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { xchacha20poly1305 } from '@noble/ciphers/chacha.js';

const text = (s) => new TextEncoder().encode(s);
const concat = (...parts) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let off = 0;
  for (const p of parts) {
    out.set(p, off);
    off += p.length;
  }
  return out;
};
const be = (v, bytes) => Uint8Array.from({ length: bytes }, (_, i) => (v >>> (8 * (bytes - 1 - i))) & 0xff);

const KEM_LABEL = text('veilbox/kem/x25519+mlkem768/v1');
const KEY_ID_LABEL = text('veilbox/keys/key_id/v1');
const AEAD_LABEL = text('veilbox/envelope/v1/suite1/aead-key');

export function keypair(scalar, d, z) {
  const { publicKey, secretKey } = ml_kem768.keygen(concat(d, z));
  const xPublic = x25519.getPublicKey(scalar);
  return { scalar, xPublic, ek: publicKey, dk: secretKey, publicBytes: concat(xPublic, publicKey) };
}

export const keyId = (publicBytes) => sha256(concat(KEY_ID_LABEL, publicBytes)).subarray(0, 16);

const combine = (xShared, mShared, ephemeral, recipient, ct) =>
  hkdf(sha256, concat(xShared, mShared), undefined, concat(KEM_LABEL, ephemeral, recipient, ct), 32);

const aeadKeyOf = (shared) => hkdf(sha256, shared, undefined, AEAD_LABEL, 32);

export function sealEnvelope(version, publicBytes, context, plaintext, ephemeralScalar, m, nonce) {
  const recipient = publicBytes.subarray(0, 32);
  const ek = publicBytes.subarray(32);
  const ephemeral = x25519.getPublicKey(ephemeralScalar);
  const xShared = x25519.getSharedSecret(ephemeralScalar, recipient);
  const { cipherText, sharedSecret } = ml_kem768.encapsulate(ek, m);
  const shared = combine(xShared, sharedSecret, ephemeral, recipient, cipherText);
  const encapsulation = concat(ephemeral, cipherText);
  const header = concat(text('VBEV'), [version, 1], be(encapsulation.length, 2),
    version === 2 ? keyId(publicBytes) : [], encapsulation);
  const sealed = xchacha20poly1305(aeadKeyOf(shared), nonce, concat(header, context)).encrypt(plaintext);
  const part = concat(nonce, sealed);
  return concat(header, be(part.length, 4), part);
}

// Throws on anything it cannot open.
export function openEnvelope(kp, context, bytes) {
  const version = bytes[4];
  if (String.fromCharCode(...bytes.subarray(0, 4)) !== 'VBEV' || (version !== 1 && version !== 2) || bytes[5] !== 1)
    throw new Error('header');
  const k = version === 2 ? 16 : 0;
  const headerEnd = 1128 + k;
  const header = bytes.subarray(0, headerEnd);
  const ephemeral = bytes.subarray(8 + k, 40 + k);
  const ct = bytes.subarray(40 + k, headerEnd);
  const len = new DataView(bytes.buffer, bytes.byteOffset).getUint32(headerEnd);
  const part = bytes.subarray(headerEnd + 4);
  if (part.length !== len || len < 40) throw new Error('length');
  const xShared = x25519.getSharedSecret(kp.scalar, ephemeral);
  const mShared = ml_kem768.decapsulate(ct, kp.dk);
  const shared = combine(xShared, mShared, ephemeral, kp.xPublic, ct);
  return xchacha20poly1305(aeadKeyOf(shared), part.subarray(0, 24), concat(header, context)).decrypt(part.subarray(24));
}

const blobHeader = (kind) => concat(text('VBSK'), [1, kind]);

export function sealKeyPair(kp, kek, context, nonce) {
  const plain = concat(kp.scalar, kp.dk, kp.publicBytes);
  const header = blobHeader(1);
  return concat(header, nonce, xchacha20poly1305(kek, nonce, concat(header, context)).encrypt(plain));
}

export function openKeyPair(kek, context, blob) {
  const header = blobHeader(1);
  if (!header.every((v, i) => blob[i] === v)) throw new Error('header');
  const plain = xchacha20poly1305(kek, blob.subarray(6, 30), concat(header, context)).decrypt(blob.subarray(30));
  if (plain.length !== 3648) throw new Error('length');
  return { scalar: plain.subarray(0, 32), dk: plain.subarray(32, 2432), publicBytes: plain.subarray(2432) };
}
