// VBEV versions 1 and 2 and VBSK: the C++ library and the independent @noble sealer produce the
// same bytes from the same seeds, and each opens what the other sealed.
import assert from 'node:assert/strict';
import { bytesOf, equalBytes, openTool } from './tool.mjs';
import { keyId, keypair, openEnvelope, openKeyPair, sealEnvelope, sealKeyPair } from './sealed_formats.mjs';

const tool = openTool(process.argv[2]);
const text = (s) => new TextEncoder().encode(s);
const CONTEXT = text('quillane|credentials/v1|device-seal');
const PAIR_CONTEXT = text('quillane|credentials/v1|device-keypair');

let cases = 0;
for (let n = 0; n < 12; n++) {
  const seeds = [bytesOf('x', n, 32), bytesOf('d', n, 32), bytesOf('z', n, 32)];
  const kp = keypair(...seeds);
  const [publicBytes, id] = await tool.call('public_key', ...seeds);
  assert.ok(equalBytes(publicBytes, kp.publicBytes), `public key ${n}`);
  assert.ok(equalBytes(id, keyId(kp.publicBytes)), `key id ${n}`);

  for (const version of [1, 2]) {
    const plaintext = bytesOf('p', n, [0, 1, 40, 1000, 70000][n % 5]);
    const random = [bytesOf('e', n, 32), bytesOf('m', n, 32), bytesOf('n', n, 24)];
    const ours = (await tool.call('seal', [version], publicBytes, CONTEXT, plaintext, ...random))[0];
    const theirs = sealEnvelope(version, kp.publicBytes, CONTEXT, plaintext, ...random);
    assert.equal(ours.length, plaintext.length + (version === 2 ? 1188 : 1172), `length v${version} ${n}`);
    assert.ok(equalBytes(ours, theirs), `same envelope bytes v${version} ${n}`);
    assert.ok(equalBytes(openEnvelope(kp, CONTEXT, ours), plaintext), `noble opens ours v${version} ${n}`);

    // The reverse with fresh randomness on the Node side.
    const fresh = sealEnvelope(version, kp.publicBytes, CONTEXT, plaintext,
      bytesOf('e2', n, 32), bytesOf('m2', n, 32), bytesOf('n2', n, 24));
    const [opened] = await tool.call('open', ...seeds, CONTEXT, fresh);
    assert.ok(equalBytes(opened, plaintext), `ours opens noble's v${version} ${n}`);
    assert.deepEqual(await tool.call('open', ...seeds, text('other'), fresh), { error: 'Aead(Decrypt)' });
    cases++;
  }

  const kek = bytesOf('kek', n, 32);
  const nonce = bytesOf('kn', n, 24);
  const [blob] = await tool.call('seal_keypair', ...seeds, kek, PAIR_CONTEXT, nonce);
  assert.equal(blob.length, 3694);
  assert.ok(equalBytes(blob, sealKeyPair(kp, kek, PAIR_CONTEXT, nonce)), `same VBSK bytes ${n}`);
  const reopened = openKeyPair(kek, PAIR_CONTEXT, blob);
  assert.ok(equalBytes(reopened.publicBytes, kp.publicBytes) && equalBytes(reopened.dk, kp.dk));

  const theirBlob = sealKeyPair(kp, kek, PAIR_CONTEXT, bytesOf('kn2', n, 24));
  const [pk2, dk2, scalar2] = await tool.call('open_keypair', kek, PAIR_CONTEXT, theirBlob);
  assert.ok(equalBytes(pk2, kp.publicBytes) && equalBytes(dk2, kp.dk) && equalBytes(scalar2, kp.scalar));
  assert.deepEqual(await tool.call('open_keypair', bytesOf('other', n, 32), PAIR_CONTEXT, theirBlob), { error: 'Decrypt' });
}

tool.close();
console.log(`VBEV v1/v2 and VBSK agree with the @noble sealer (${cases} envelope cases)`);
