// Runs the search benchmark in WebKitGTK and prints the figures.
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { bundlePage, openWebKit, removeDir } from '../../apps/host/ui/test/webkit';

const quick = process.argv.includes('--quick');
const n = quick ? 5_000 : 100_000;
const { url, dir } = await bundlePage(fileURLToPath(new URL('./page.ts', import.meta.url)));
const page = await openWebKit(url);
try {
  console.log(`mail search benchmark, WebKitGTK, load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  const r = await page.run<{ ours: number; textOnly: number; scan: number; found: number; scanned: number }>('return window.__bench.run(arguments[0], arguments[1])', n, quick ? 3 : 9);
  console.log(`${n} summaries: the page's matcher (text, two operators, an any-of group) ${r.ours.toFixed(1)} ms, ${r.found} found; plain substring scan of the same fields ${r.scan.toFixed(1)} ms, ${r.scanned} found; ratio ${(r.ours / r.scan).toFixed(2)} (target ≤ 2); the matcher with the text alone ${r.textOnly.toFixed(1)} ms, ratio ${(r.textOnly / r.scan).toFixed(2)}`);
} finally {
  await page.close();
  removeDir(dir);
}
