// The strict sanitiser beside DOMPurify (same allow-list) over a hostile corpus, in WebKitGTK.
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import fc from 'fast-check';
import { CLASSIC, hostileInput } from '../../apps/host/ui/test/hostile-html';
import { bundlePage, openWebKit, removeDir } from '../../apps/host/ui/test/webkit';

const quick = process.argv.includes('--quick');
const generated = fc.sample(hostileInput, { numRuns: quick ? 300 : 4000, seed: 7 });
// Short hostile fragments, and documents of 50 of them (signatures and templates run long).
const long = Array.from({ length: quick ? 10 : 80 }, (_, i) => generated.slice((i * 50) % generated.length, ((i * 50) % generated.length) + 50).join('\n'));
const corpora: Array<[string, string[]]> = [['fragments', [...CLASSIC, ...generated]], ['documents', long]];
const rounds = quick ? 3 : 9;

const { url, dir } = await bundlePage(fileURLToPath(new URL('../../apps/host/ui/test/engine/sanitiser-page.ts', import.meta.url)));
const page = await openWebKit(url);
let failed = false;
try {
  const ua = await page.run<string>('return navigator.userAgent');
  console.log(`sanitiser benchmark, median of ${rounds} rounds, WebKitGTK (${ua}), load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
  for (const [name, inputs] of corpora) {
    const chars = inputs.reduce((n, s) => n + s.length, 0);
    const figures: string[] = [];
    for (const engine of ['dompurify', 'ours', 'dompurify', 'ours'] as const) {
      const m = await page.run<{ ms: number; faults: number }>('return window.__sanitiser.bench(arguments[0], arguments[1], arguments[2])', engine, inputs, rounds);
      figures.push(`${engine} ${m.ms.toFixed(1)} ms (${m.faults} forbidden)`);
      if (engine === 'ours' && m.faults > 0) failed = true;
    }
    console.log(`${name.padEnd(10)} ${inputs.length} inputs, ${(chars / 1024).toFixed(0)} KiB: ${figures.slice(2).join('   ')}`);
  }
} finally {
  await page.close();
  removeDir(dir);
}
process.exit(failed ? 1 : 0);
