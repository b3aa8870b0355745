// Start-up benchmark: the shell's start-up path on the framework beside a minimal WebKitGTK
// program showing the same built page from disk, alternated in the same run, under one private
// Xvfb (run inside dbus-run-session). Prints the figures; asserts nothing about speed.
// Usage: node run.mjs <shell program> <minimal program> <ui-servi dir> [rounds]
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { startXvfb, tempDir, stopProcess } from '../../tests/e2e/harness.mjs';

const [shell, minimal, uiServi, roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg ?? 7);

async function measure(binary, args, env) {
  const t0 = performance.now();
  const proc = spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'ignore'] });
  let paint = null;
  let rss = null;
  let anon = null;
  let text = '';
  proc.stdout.on('data', (d) => {
    text += d;
    if (paint === null && text.includes('first-paint')) paint = performance.now() - t0;
    const m = /peak-rss-kb (\d+) anon-kb (\d+)/.exec(text);
    if (m) {
      rss = Number(m[1]);
      anon = Number(m[2]);
    }
  });
  const timer = setTimeout(() => stopProcess(proc), 30000);
  await once(proc, 'exit');
  clearTimeout(timer);
  if (paint === null || rss === null) throw new Error(`${binary} reported nothing`);
  return { paint, rss, anon };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const xvfb = await startXvfb();
const home = tempDir('quillane-bench-');
const env = { ...process.env, DISPLAY: xvfb.display, HOME: home, XDG_DATA_HOME: join(home, 'data'),
  XDG_CACHE_HOME: join(home, 'cache'), GDK_BACKEND: 'x11', NO_AT_BRIDGE: '1' };
const results = { shell: [], minimal: [] };
try {
  // One warm-up each (shared libraries and the font cache), then alternated rounds.
  await measure(shell, [], env);
  await measure(minimal, [join(uiServi, 'index.html')], env);
  for (let i = 0; i < rounds; i++) {
    results.shell.push(await measure(shell, [], env));
    results.minimal.push(await measure(minimal, [join(uiServi, 'index.html')], env));
  }
} finally {
  await xvfb.stop();
}
const fig = (rs) => ({
  paint: median(rs.map((r) => r.paint)),
  rss: median(rs.map((r) => r.rss)),
  anon: median(rs.map((r) => r.anon)),
});
const s = fig(results.shell);
const m = fig(results.minimal);
console.log(`start-up to first paint, median of ${rounds} (ms): shell ${s.paint.toFixed(0)}, minimal ${m.paint.toFixed(0)}, ratio ${(s.paint / m.paint).toFixed(2)} (target <= 1.2)`);
const mb = (kb) => (kb / 1024).toFixed(1);
console.log(`peak resident size of the UI process, shared libraries included (MB): shell ${mb(s.rss)}, minimal ${mb(m.rss)}`);
console.log(`own (anonymous) resident memory of the UI process after first paint (MB): shell ${mb(s.anon)}, minimal ${mb(m.anon)} (target: shell < 40)`);
