// Colour read on a focus gain: fonds_couleurs and accent_couleur called from the page as the start
// script calls them (both at once), in the real quillane-desktop under a private Xvfb, beside the
// two desktop programs run alone (the theme probe with Debian's Python, then gsettings get),
// alternated in the same run. Also how long the page's frames stall meanwhile: both commands hold
// the main thread by design. Prints the figures; asserts nothing about speed.
// Usage: node run.mjs <quillane-desktop> <fake agent> <probe script> [rounds]
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runProgram, startDesktop, tempDir } from '../../tests/e2e/harness.mjs';
import { loadAverage, median } from '../startup/measure.mjs';

const [shell, fakeAgent, probeFile, roundsArg] = process.argv.slice(2);
const rounds = Math.max(7, Number(roundsArg ?? 15));
const probe = readFileSync(probeFile, 'utf8');

const desktop = await startDesktop();
const dir = tempDir('quillane-bench-couleurs-');
mkdirSync(join(dir, 'schemas'));
writeFileSync(join(dir, 'schemas', 'org.gnome.desktop.interface.gschema.xml'), `<?xml version="1.0"?>
<schemalist>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="accent-color" type="s"><default>'purple'</default></key>
  </schema>
</schemalist>`);
await runProgram('glib-compile-schemas', [join(dir, 'schemas')]);
mkdirSync(join(desktop.env.XDG_CONFIG_HOME, 'gtk-3.0'), { recursive: true });
writeFileSync(join(desktop.env.XDG_CONFIG_HOME, 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-theme-name=Adwaita\n');
// Debian's Python (with the GTK bindings) first on PATH, for the shell and for the baseline.
const env = {
  ...desktop.env,
  PATH: `/usr/bin:${process.env.PATH}`,
  GSETTINGS_SCHEMA_DIR: join(dir, 'schemas'),
  GSETTINGS_BACKEND: 'keyfile',
  QUILLANE_AGENT_ENTRY: fakeAgent,
  QUILLANE_NODE_BIN: process.execPath,
};


// One program run to its end, as the shell runs it: empty input, output captured.
async function timed(program, args) {
  const start = process.hrtime.bigint();
  const child = spawn(program, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  const [code] = await once(child, 'exit');
  if (code !== 0) throw new Error(`${program} ended with ${code}`);
  return { ms: Number(process.hrtime.bigint() - start) / 1e6, out };
}

let session;
const page = [];
const alone = [];
const stalls = [];
try {
  session = await desktop.session(shell, { env });
  await session.waitFor('return document.readyState === "complete";', 'entry page');
  for (let k = 0; k < rounds; k++) {
    const r = await session.executeAsync(`
      const q = window.__QUILLANE__;
      // The longest gap between two frames while the commands run.
      let last = performance.now(), worst = 0, running = true;
      const tick = (t) => { worst = Math.max(worst, t - last); last = t; if (running) requestAnimationFrame(tick); };
      requestAnimationFrame(tick);
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      worst = 0;
      const start = performance.now();
      const [accent, fonds] = await Promise.all([q.invoke('accent_couleur'), q.invoke('fonds_couleurs')]);
      const ms = performance.now() - start;
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      running = false;
      return { ms, worst, ok: accent !== null && fonds !== null };`);
    if (!r.ok?.ok) throw new Error(`the shell read no colours: ${JSON.stringify(r)}`);
    page.push(r.ok.ms);
    stalls.push(r.ok.worst);
    const p = await timed('/usr/bin/python3', ['-c', probe]);
    const g = await timed('gsettings', ['get', 'org.gnome.desktop.interface', 'accent-color']);
    alone.push({ probe: p.ms, gsettings: g.ms, sum: p.ms + g.ms });
  }
  const empty = [];
  for (let k = 0; k < rounds; k++) empty.push((await timed('/usr/bin/python3', ['-c', ''])).ms);
  const s = median(page);
  const a = median(alone.map((x) => x.sum));
  const fmt = (xs) => xs.map((x) => x.toFixed(0)).join(' ');
  console.log(`colour read on a focus gain, median of ${rounds} (ms): from the page ${s.toFixed(0)}, ` +
    `the two programs alone ${a.toFixed(0)} (probe ${median(alone.map((x) => x.probe)).toFixed(0)}, gsettings ` +
    `${median(alone.map((x) => x.gsettings)).toFixed(1)}; empty python3 ${median(empty).toFixed(0)}), ratio ` +
    `${(s / a).toFixed(2)} (target <= 1.1)`);
  console.log(`  page runs: ${fmt(page)}`);
  console.log(`  alone runs: ${fmt(alone.map((x) => x.sum))}`);
  console.log(`longest frame gap meanwhile, median ${median(stalls).toFixed(0)} ms, worst ${Math.max(...stalls).toFixed(0)} ms`);
  console.log(`load average: ${loadAverage()}`);
} finally {
  await desktop.cleanup();
}
