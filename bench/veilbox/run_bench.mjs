// Runs the C++ benchmark and the same operations on @noble in this process, then prints both
// side by side in microseconds per operation, with the ratio. Both sides first make the same bytes
// from the same seeds (checked here), so that the figures compare the same work.
import { execFileSync } from 'node:child_process';
import { ml_kem768 } from '@noble/post-quantum/ml-kem.js';
import { x25519 } from '@noble/curves/ed25519.js';
import { hkdf } from '@noble/hashes/hkdf.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { keypair, openEnvelope, sealEnvelope } from '../../vendor/veilbox/tests/oracle/sealed_formats.mjs';

const native = process.argv[2];
const iterations = Number(process.argv[3] ?? 2000);

function timeUs(n, op) {
  for (let i = 0; i < n / 10 + 1; i++) op();
  let best = Infinity;
  for (let round = 0; round < 5; round++) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < n; i++) op();
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1000 / n);
  }
  return best;
}

const concat = (...p) => Buffer.concat(p.map((x) => Buffer.from(x)));
const label = new TextEncoder().encode('veilbox/kem/x25519+mlkem768/v1');
const n = Math.max(200, Math.floor(iterations / 4));
const seed = randomBytes(64);
const { publicKey, secretKey } = ml_kem768.keygen(seed);
const { cipherText } = ml_kem768.encapsulate(publicKey);
const xs = randomBytes(32);
const xp = x25519.getPublicKey(xs);

// The hybrid operations as the envelope library does them, on @noble's primitives.
const hybridKeygen = () => ({ x: x25519.getPublicKey(randomBytes(32)), m: ml_kem768.keygen() });
const hybridEncaps = () => {
  const e = randomBytes(32);
  const ep = x25519.getPublicKey(e);
  const xsh = x25519.getSharedSecret(e, xp);
  const { cipherText: c, sharedSecret } = ml_kem768.encapsulate(publicKey);
  return hkdf(sha256, concat(xsh, sharedSecret), undefined, concat(label, ep, xp, c), 32);
};
const ep = x25519.getPublicKey(randomBytes(32));
const hybridDecaps = () => {
  const xsh = x25519.getSharedSecret(xs, ep);
  const ms = ml_kem768.decapsulate(cipherText, secretKey);
  return hkdf(sha256, concat(xsh, ms), undefined, concat(label, ep, xp, cipherText), 32);
};
const mib = new Uint8Array(1 << 20).fill(0x5a);
const context = new TextEncoder().encode('ctx');
// The envelope as the library seals it (version 2), on @noble's primitives.
const recipient = keypair(randomBytes(32), randomBytes(32), randomBytes(32));
const sealMib = () => sealEnvelope(2, recipient.publicBytes, context, mib, randomBytes(32), randomBytes(32), randomBytes(24));
const sealed = sealMib();
const openMib = () => openEnvelope(recipient, context, sealed);

// What each operation makes from the benchmark's fixed seeds, as SHA-256 (see veilbox_bench.cpp).
function nobleCheck() {
  const seed = (v, n = 32) => new Uint8Array(n).fill(v);
  const hex = (bytes) => Buffer.from(sha256(bytes)).toString('hex');
  const [d, z, m, scalar, ephemeral] = [0x11, 0x22, 0x33, 0x44, 0x55].map((v) => seed(v));
  const { publicKey: ek, secretKey: dk } = ml_kem768.keygen(concat(d, z));
  const { cipherText: ct, sharedSecret: ss } = ml_kem768.encapsulate(ek, m);
  const kp = keypair(scalar, d, z);
  const envelope = sealEnvelope(2, kp.publicBytes, context, mib, ephemeral, m, seed(0x66, 24));
  const opened = openEnvelope(kp, context, envelope);
  return {
    mlkem_ek: hex(ek), mlkem_dk: hex(dk), mlkem_ct: hex(ct), mlkem_ss: hex(ss),
    mlkem_decaps: hex(ml_kem768.decapsulate(ct, dk)),
    x25519: hex(x25519.getSharedSecret(scalar, x25519.getPublicKey(ephemeral))),
    envelope: hex(envelope),
    opened: Buffer.from(opened).equals(Buffer.from(mib)) ? 'plaintext' : 'wrong',
  };
}

const measureNoble = () => ({
  mlkem_keygen: timeUs(n, () => ml_kem768.keygen(seed)),
  mlkem_encaps: timeUs(n, () => ml_kem768.encapsulate(publicKey)),
  mlkem_decaps: timeUs(n, () => ml_kem768.decapsulate(cipherText, secretKey)),
  x25519: timeUs(Math.floor(n / 4), () => x25519.getSharedSecret(xs, ep)),
  hybrid_keygen: timeUs(Math.floor(n / 4), hybridKeygen),
  hybrid_encaps: timeUs(Math.floor(n / 4), hybridEncaps),
  hybrid_decaps: timeUs(Math.floor(n / 4), hybridDecaps),
  seal_1mib: timeUs(5, sealMib),
  open_1mib: timeUs(5, openMib),
});

// The machine may be shared: the two sides take turns, three times, and each keeps its best.
const best = (runs) => Object.fromEntries(Object.keys(runs[0]).map((op) => [op, Math.min(...runs.map((r) => r[op]))]));
const nativeRuns = [];
const nobleRuns = [];
let nativeCheck;
for (let round = 0; round < 3; round++) {
  const { check, ...timings } = JSON.parse(execFileSync(native, [String(iterations)], { encoding: 'utf8' }));
  nativeCheck = check;
  nativeRuns.push(timings);
  nobleRuns.push(measureNoble());
}
const expected = nobleCheck();
const differing = Object.keys(expected).filter((k) => nativeCheck[k] !== expected[k]);
const ours = best(nativeRuns);
const noble = best(nobleRuns);
const pad = (s, w) => String(s).padStart(w);
// Reference figures of a portable C ML-KEM, from the table in this directory's README.
const reference = Object.fromEntries(
  [...readFileSync(new URL('./README.md', import.meta.url), 'utf8').matchAll(/^\| (mlkem_\w+) \| ([\d.]+) \|$/gm)].map((m) => [m[1], Number(m[2])]),
);
console.log(`load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}; portable C: reference figures from README.md, not this run`);
console.log(`${'operation'.padEnd(16)}${pad('veilbox µs', 12)}${pad('@noble µs', 12)}${pad('speed-up', 10)}${pad('portable C µs', 15)}${pad('speed-up', 10)}`);
for (const [op, us] of Object.entries(ours)) {
  const ref = noble[op];
  const c = reference[op];
  const cColumns = c === undefined ? '' : `${pad(c.toFixed(1), 15)}${pad((c / us).toFixed(2) + 'x', 10)}`;
  console.log(`${op.padEnd(16)}${pad(us.toFixed(1), 12)}${pad(ref.toFixed(1), 12)}${pad((ref / us).toFixed(2) + 'x', 10)}${cColumns}`);
}
// The hybrid target: no slower than the ML-KEM operation plus two X25519 operations, plus 10%.
for (const op of ['keygen', 'encaps', 'decaps']) {
  const budget = 1.1 * (ours[`mlkem_${op}`] + 2 * ours.x25519);
  const verdict = ours[`hybrid_${op}`] <= budget ? 'within' : 'OVER';
  console.log(`hybrid_${op}: ${ours[`hybrid_${op}`].toFixed(1)} µs, budget ${budget.toFixed(1)} µs: ${verdict}`);
}
if (differing.length > 0) {
  console.error(`veilbox and @noble make different bytes from the same seeds: ${differing.join(', ')}`);
  process.exit(1);
}
console.log(`same bytes on both sides from the same seeds: ${Object.keys(expected).join(', ')}`);
