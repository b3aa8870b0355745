// ML-KEM-768 key generation, encapsulation and decapsulation agree byte for byte with @noble over
// many seeds, tampered ciphertexts included (implicit rejection); an out-of-range encapsulation
// key is refused by both.
import assert from 'node:assert/strict';
import { ml_kem768 } from '@noble/post-quantum/ml-kem.js';
import { bytesOf, equalBytes, hex, openTool } from './tool.mjs';

const SEEDS = 200;
const tool = openTool(process.argv[2]);

for (let n = 0; n < SEEDS; n++) {
  const d = bytesOf('d', n, 32);
  const z = bytesOf('z', n, 32);
  const m = bytesOf('m', n, 32);
  const ref = ml_kem768.keygen(new Uint8Array([...d, ...z]));
  const [ek, dk] = await tool.call('mlkem_keygen', d, z);
  assert.ok(equalBytes(ek, ref.publicKey), `keygen ek, seed ${n}`);
  assert.ok(equalBytes(dk, ref.secretKey), `keygen dk, seed ${n}`);

  const refEnc = ml_kem768.encapsulate(ref.publicKey, m);
  const [ct, ss] = await tool.call('mlkem_encaps', ek, m);
  assert.ok(equalBytes(ct, refEnc.cipherText), `encaps ct, seed ${n}`);
  assert.ok(equalBytes(ss, refEnc.sharedSecret), `encaps ss, seed ${n}`);

  const [back] = await tool.call('mlkem_decaps', dk, ct);
  assert.ok(equalBytes(back, ss), `decaps, seed ${n}`);

  // One flipped bit, somewhere different each time: both sides reject implicitly to J(z || c).
  const bad = ct.slice();
  bad[(n * 37) % bad.length] ^= 1 << n % 8;
  const [rejected] = await tool.call('mlkem_decaps', dk, bad);
  assert.ok(equalBytes(rejected, ml_kem768.decapsulate(bad, ref.secretKey)), `rejection, seed ${n}`);
  assert.ok(!equalBytes(rejected, ss), `rejection differs, seed ${n}`);
}

// A coefficient of q (0xd01) in the first slot fails the modulus check.
const { publicKey } = ml_kem768.keygen(bytesOf('bad', 0, 64));
const outOfRange = publicKey.slice();
outOfRange[0] = 0x01;
outOfRange[1] = (outOfRange[1] & 0xf0) | 0x0d;
assert.deepEqual(await tool.call('mlkem_encaps', outOfRange, bytesOf('m', 0, 32)), { error: 'refused' });
assert.throws(() => ml_kem768.encapsulate(outOfRange, bytesOf('m', 0, 32)));

tool.close();
console.log(`ML-KEM-768 agrees with @noble over ${SEEDS} seeds (${hex(bytesOf('d', 0, 4))}...)`);
