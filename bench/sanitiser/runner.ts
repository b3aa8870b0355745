// The strict sanitiser beside DOMPurify (same allow-list) over a hostile corpus, in WebKitGTK.
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import fc from 'fast-check';
import { CLASSIC, hostileInput } from '../../apps/host/ui/test/hostile-html';
import { openBundledPage } from '../../apps/host/ui/test/webkit';
import { blockRemoteContent, blockTrackers, cleanLinks, extractFromHtml, extractFromText, highlightParts, markLinksForFrame, quotedStartInHtml } from '../../apps/host/ui/src/mail/display';

const quick = process.argv.includes('--quick');
const generated = fc.sample(hostileInput, { numRuns: quick ? 300 : 4000, seed: 7 });
// Short hostile fragments, and documents of 50 of them (signatures and templates run long).
const long = Array.from({ length: quick ? 10 : 80 }, (_, i) => generated.slice((i * 50) % generated.length, ((i * 50) % generated.length) + 50).join('\n'));
const corpora: Array<[string, string[]]> = [['fragments', [...CLASSIC, ...generated]], ['documents', long]];
const rounds = quick ? 3 : 9;

// The body passes over pathological texts of two sizes: a linear pass takes about four times as
// long on four times the text.
const PATTERNS: Array<[string, string]> = [
  ['open tags', '<a b="c" '], ['url(', 'p{background:url('], ['comments', '<!--'], ['images', '<img src="https://t.test/a.png">'],
  ['references', '&#x3c;&amp;'], ['blocks', '<div class="gmail_quote">'], ['stray end tags', '</span>'], ['addresses', 'x@'], ['plain text', 'ecole '],
];
const PASSES: Array<[string, (s: string) => unknown]> = [
  ['blockRemoteContent', blockRemoteContent], ['blockTrackers', blockTrackers], ['cleanLinks+mark', (s) => markLinksForFrame(cleanLinks(s), true)],
  ['extract', (s) => [extractFromHtml(s), extractFromText(s)]], ['quote', quotedStartInHtml], ['find', (s) => highlightParts([{ kind: 'html', source: s }], 'ecole', 0)],
];
const small = quick ? 32_768 : 262_144;
console.log(`body passes: ms for ${small / 1024} KiB → ${(4 * small) / 1024} KiB (ratio; 4 is linear)`);
for (const [name, unit] of PATTERNS) {
  const figures: string[] = [];
  for (const [pass, run] of PASSES) {
    const time = (size: number): number => {
      const text = unit.repeat(Math.ceil(size / unit.length)).slice(0, size);
      // Best of three, so that a collection or a compilation does not count as the pass's cost.
      let best = Infinity;
      for (let k = 0; k < 3; k += 1) {
        const start = performance.now();
        run(text);
        best = Math.min(best, performance.now() - start);
      }
      return best;
    };
    const a = Math.max(time(small), 0.01);
    const b = time(4 * small);
    figures.push(`${pass} ${a.toFixed(1)}→${b.toFixed(1)} (${(b / a).toFixed(1)})`);
  }
  console.log(`${name.padEnd(15)} ${figures.join('  ')}`);
}

const page = await openBundledPage(fileURLToPath(new URL('../../apps/host/ui/test/engine/sanitiser-page.ts', import.meta.url)));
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
}
process.exit(failed ? 1 : 0);
