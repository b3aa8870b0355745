// Start-up benchmark: the shell's start-up path on the framework beside a minimal WebKitGTK
// program showing the same built page from disk, alternated in the same run, under one private
// Xvfb (run inside dbus-run-session). Prints the figures; asserts nothing about speed.
// Usage: node run.mjs <shell program> <minimal program> <ui-servi dir> [rounds]
import { join } from 'node:path';
import { startXvfb, tempDir } from '../../tests/e2e/harness.mjs';
import { alternate, loadAverage, measure, median } from './measure.mjs';

const [shell, minimal, uiServi, roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg ?? 7);

const xvfb = await startXvfb();
const home = tempDir('quillane-bench-');
const env = { ...process.env, DISPLAY: xvfb.display, HOME: home, XDG_DATA_HOME: join(home, 'data'),
  XDG_CACHE_HOME: join(home, 'cache'), GDK_BACKEND: 'x11', NO_AT_BRIDGE: '1' };
let results;
try {
  results = await alternate({
    shell: () => measure(shell, [], env),
    minimal: () => measure(minimal, [join(uiServi, 'index.html')], env),
  }, rounds);
} finally {
  await xvfb.stop();
}
for (const r of [...results.shell, ...results.minimal]) if (r.rss === null) throw new Error('a program reported no peak memory');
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
console.log(`load average: ${loadAverage()}`);
