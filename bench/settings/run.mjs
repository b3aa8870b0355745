// Unlock benchmark: in the real quillane-desktop with the fake agent and an app lock set, the
// time from Enter on the correct code to #app shown again, beside the bare PBKDF2-SHA-256
// derivation of 600,000 iterations in the same page, alternated in the same run. Prints the
// figures; asserts nothing about speed.
// Usage: dbus-run-session -- node run.mjs <quillane-desktop> [rounds]
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDesktop } from '../../tests/e2e/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [binary, roundsArg] = process.argv.slice(2);
const rounds = Math.max(5, Number(roundsArg ?? 7));
const CODE = 'Garde-2026';
const ORACLE = join(here, '../../tests/python/settings_crypto_oracle.py');
const salt = Buffer.from('banc-de-mesure-!').toString('base64');
const verifier = { algorithm: 'PBKDF2-SHA-256', iterations: 600000, salt, hash: execFileSync('python3', [ORACLE, 'verifier', CODE, salt, '600000'], { encoding: 'utf8' }) };
const script = JSON.parse(readFileSync(join(here, '../../tests/fake-agent/seeds/cabinet.json'), 'utf8'));
script.page.settings = { security: { appLock: { verifier, idleMinutes: 60 } } };
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const desktop = await startDesktop();
const unlock = [];
const bare = [];
try {
  const session = await desktop.session(binary, {
    env: { QUILLANE_AGENT_ENTRY: join(here, '../../tests/fake-agent/fake-agent.mjs'), QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT_JSON: JSON.stringify(script) },
  });
  const typeAndEnter = async () => {
    const keys = [...CODE, '\uE007'].flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
    await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions: keys }] });
    await session.command('DELETE', '/actions');
  };
  for (let i = 0; i < rounds; i += 1) {
    await session.waitFor('return document.activeElement?.name === "code" && !document.activeElement.disabled;', 'locked, focus in the code field');
    // Enter's instant and the first frame with #app shown, both taken in the page.
    await session.execute(`window.__banc = {};
      addEventListener('keydown', (e) => { if (e.key === 'Enter' && window.__banc.enter === undefined) window.__banc.enter = performance.now(); }, { capture: true });
      const app = document.getElementById('app');
      const look = () => (app.inert ? requestAnimationFrame(look) : (window.__banc.shown = performance.now()));
      requestAnimationFrame(look); return 1;`);
    await typeAndEnter();
    await session.waitFor('return window.__banc.shown !== undefined;', 'unlocked');
    unlock.push(await session.execute('return window.__banc.shown - window.__banc.enter;'));
    const r = await session.executeAsync(`const k = await crypto.subtle.importKey('raw', new TextEncoder().encode(arguments[0]), 'PBKDF2', false, ['deriveBits']);
      const t = performance.now(); await crypto.subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', salt: crypto.getRandomValues(new Uint8Array(16)), iterations: 600000 }, k, 256);
      return performance.now() - t;`, CODE);
    bare.push(r.ok);
    // Lock again for the next round, through the frame's own hook (the settings' "lock now").
    await session.execute(`document.querySelector('[data-action="app.panel"][data-panel="settings"]').click(); return 1;`);
    await session.waitFor('return document.querySelector(\'[data-component="settings"]\') !== null;', 'settings');
    await session.execute(`document.querySelector('[data-section="security"]').click(); return 1;`);
    await session.waitFor('return document.querySelector(\'[data-action="settings.appLock.lockNow"]\') !== null;', 'lock now');
    await session.execute(`document.querySelector('[data-action="settings.appLock.lockNow"]').click(); return 1;`);
  }
} finally {
  await desktop.cleanup();
}
const u = median(unlock);
const b = median(bare);
const fmt = (xs) => xs.map((x) => x.toFixed(0)).join(' ');
console.log(`unlock, Enter to #app shown, median of ${rounds} (ms): ${u.toFixed(0)}; bare PBKDF2-SHA-256 600,000 in the same page: ${b.toFixed(0)}; ratio ${(u / b).toFixed(2)} (target <= 1.3)`);
console.log(`  unlock runs: ${fmt(unlock)}`);
console.log(`  bare runs: ${fmt(bare)}`);
console.log(`  load average: ${loadavg().map((x) => x.toFixed(2)).join(' ')}`);
