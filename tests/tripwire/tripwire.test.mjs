// The tripwire records what reaches it, so that a test relying on "no request" can trust it.
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { test } from 'node:test';
import { startTripwire } from './tripwire.mjs';

test('records http requests with their path and https connections', async () => {
  const wire = await startTripwire();
  try {
    const res = await fetch(wire.url('http', '/pixel.gif?id=7'));
    assert.equal(res.headers.get('content-type'), 'image/gif');
    await res.arrayBuffer();
    await new Promise((resolve) => {
      const socket = connect(wire.tlsPort, '127.0.0.1', () => socket.write('\x16\x03\x01'));
      socket.on('close', resolve);
      socket.on('error', resolve);
    });
    assert.deepEqual(wire.hits.map((h) => [h.scheme, h.path]), [['http', '/pixel.gif?id=7'], ['https', '']]);
    assert.equal(wire.hitsFor('http', 'pixel').length, 1);
    wire.reset();
    assert.equal(wire.hits.length, 0);
  } finally {
    await wire.close();
  }
});
