// Runs the morph benchmark in WebKitGTK and prints the figures.
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { openBundledPage } from '../../apps/host/ui/test/webkit';

// Options: --quick (a short run), --rows "1,000 rows" (one case), --engines ours,ours-full.
const quick = process.argv.includes('--quick');
const option = (name: string): string | undefined => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
};
const rows = quick ? 2000 : 20000;
// At least 7 timed rounds per figure, after one untimed warm-up round.
const rounds = quick ? 3 : 7;
// The last case draws every row with a check box, as the message list does.
const cases = ([['1 row', 1, false], ['1,000 rows', quick ? 100 : 1000, false], ['all rows', rows, false], ['1 boxed row', 1, true]] as Array<[string, number, boolean]>).filter(([name]) => !option('--rows') || name === option('--rows'));
const engines = ['ours', 'ours-full', 'morphdom', 'idiomorph', 'innerHTML'].filter((e) => !option('--engines') || option('--engines')!.split(',').includes(e));

const page = await openBundledPage(fileURLToPath(new URL('./page.ts', import.meta.url)));
let failed = false;
try {
  const ua = await page.run<string>('return navigator.userAgent');
  console.log(`morph benchmark, ${rows} keyed rows (with ids), best of two medians of ${rounds} (performance.now()), engines alternated, WebKitGTK (${ua}), load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  console.log('times in ms: script only / script + layout');
  for (const [name, changed, boxed] of cases) {
    // Each engine runs twice, in one order then in the reverse, so that no engine always pays for
    // the garbage of the one before it; the better median counts.
    const best = new Map<string, { script: number; withLayout: number }>();
    for (const order of [engines, [...engines].reverse()]) {
      for (const engine of order) {
        const m = await page.run<{ script: number; withLayout: number }>('return window.__bench.measure(arguments[0], arguments[1], arguments[2], arguments[3], arguments[4])', engine, rows, changed, rounds, boxed);
        const seen = best.get(engine);
        best.set(engine, seen ? { script: Math.min(seen.script, m.script), withLayout: Math.min(seen.withLayout, m.withLayout) } : m);
      }
    }
    const figures = engines.map((engine) => `${engine} ${best.get(engine)!.script.toFixed(1)} / ${best.get(engine)!.withLayout.toFixed(1)}`);
    console.log(`${name.padEnd(11)} ${figures.join('   ')}`);
    if (!(await page.run<boolean>('return window.__bench.agree(arguments[0], arguments[1], arguments[2])', rows, changed, boxed))) {
      console.log(`${name}: the engines disagree on the result`);
      failed = true;
    }
  }
} finally {
  await page.close();
}
process.exit(failed ? 1 : 0);
