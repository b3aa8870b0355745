// Runs the morph benchmark in WebKitGTK and prints the figures.
import { fileURLToPath } from 'node:url';
import { bundlePage, openWebKit, removeDir } from '../../apps/host/ui/test/webkit';

const quick = process.argv.includes('--quick');
const rows = quick ? 2000 : 20000;
const rounds = 3;
const cases: Array<[string, number]> = [['1 row', 1], ['1,000 rows', quick ? 100 : 1000], ['all rows', rows]];
const engines = ['ours', 'ours-full', 'morphdom', 'innerHTML'] as const;

const { url, dir } = await bundlePage(fileURLToPath(new URL('./page.ts', import.meta.url)));
const page = await openWebKit(url);
let failed = false;
try {
  const ua = await page.run<string>('return navigator.userAgent');
  console.log(`morph benchmark, ${rows} keyed rows, median of ${rounds}, WebKitGTK (${ua})`);
  console.log('times in ms: script only / script + layout');
  for (const [name, changed] of cases) {
    if (!(await page.run<boolean>('return window.__bench.agree(arguments[0], arguments[1])', rows, changed))) {
      console.log(`${name}: the engines disagree on the result`);
      failed = true;
    }
    const figures: string[] = [];
    for (const engine of engines) {
      const m = await page.run<{ script: number; withLayout: number }>('return window.__bench.measure(arguments[0], arguments[1], arguments[2], arguments[3])', engine, rows, changed, rounds);
      figures.push(`${engine} ${m.script.toFixed(1)} / ${m.withLayout.toFixed(1)}`);
    }
    console.log(`${name.padEnd(11)} ${figures.join('   ')}`);
  }
} finally {
  await page.close();
  removeDir(dir);
}
process.exit(failed ? 1 : 0);
