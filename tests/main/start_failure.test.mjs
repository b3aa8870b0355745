// A start that cannot build the application stops with the start-up panic and status 101.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { tempDir } from '../e2e/harness.mjs';

test('without a display the program ends with the start-up panic', () => {
  const home = tempDir();
  try {
    const env = {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, 'data'),
      QUILLANE_AGENT_ENTRY: join(home, 'absent.mjs'),
    };
    for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'DBUS_SESSION_BUS_ADDRESS']) delete env[name];
    const r = spawnSync(process.env.QUILLANE_DESKTOP, [], { env, encoding: 'utf8', timeout: 30000 });
    assert.equal(r.status, 101, r.stderr);
    assert.match(r.stderr, /^erreur au démarrage de QUILLANE: .+\n$/m);
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
});
