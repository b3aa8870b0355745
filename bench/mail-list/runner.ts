// Runs the message list benchmark in WebKitGTK and prints the figures.
import { loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import { bundlePage, openWebKit, removeDir } from '../../apps/host/ui/test/webkit';

const quick = process.argv.includes('--quick');
const big = quick ? 5_000 : 100_000;
const small = quick ? 50 : 1_000;
const steps = quick ? 60 : 300;
const { url, dir } = await bundlePage(fileURLToPath(new URL('./page.ts', import.meta.url)));
const page = await openWebKit(url);
type Scroll = { step: number[]; frames: number[]; rows: number };
const median = (v: number[]): number => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)]!;
const p95 = (v: number[]): number => [...v].sort((a, b) => a - b)[Math.min(v.length - 1, Math.floor(v.length * 0.95))]!;
const ms = (v: number): string => `${v.toFixed(1)} ms`;
try {
  const ua = await page.run<string>('return navigator.userAgent');
  console.log(`message list benchmark, WebKitGTK (${ua}), load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  const m1 = await page.run<{ cold: number; oneChange: number; whole: number }>('return window.__bench.model(arguments[0], arguments[1])', small, quick ? 3 : 7);
  const mN = await page.run<{ cold: number; oneChange: number; whole: number }>('return window.__bench.model(arguments[0], arguments[1])', big, quick ? 1 : 3);
  console.log(`model, cold: ${small} summaries ${ms(m1.cold)} (× ${big / small} = ${ms(m1.cold * (big / small))}); ${big} summaries ${ms(mN.cold)}, ratio ${(mN.cold / (m1.cold * (big / small))).toFixed(2)} (target ≤ 1.2)`);
  console.log(`model, after one flag change: ${big} summaries ${ms(mN.oneChange)} = ${(mN.oneChange / mN.cold).toFixed(3)} × cold (target < 0.1); recomputed whole ${ms(mN.whole)} = ${(mN.whole / mN.cold).toFixed(3)} × cold`);
  const f1 = median(await Promise.all([0, 1, 2].map(() => page.run<number>('return window.__bench.firstRows(arguments[0])', small))));
  const fN = await page.run<number>('return window.__bench.firstRows(arguments[0])', big);
  console.log(`listing in hand to first rows laid out: ${small} ${ms(f1)}, ${big} ${ms(fN)}`);
  for (const [name, fn] of [['ours', 'scrollOurs'], ['tanstack', 'scrollTanstack'], ['tanstack', 'scrollTanstack'], ['ours', 'scrollOurs']] as const) {
    const s = await page.runAsync<Scroll>(`return await window.__bench.${fn}(arguments[0], arguments[1])`, big, steps);
    console.log(`scroll ${big} rows, first to last (${s.step.length} steps), ${name.padEnd(8)}: step p50 ${ms(median(s.step))} p95 ${ms(p95(s.step))}; frame p50 ${ms(median(s.frames))} p95 ${ms(p95(s.frames))}; rows in the document ≤ ${s.rows}`);
  }
} finally {
  await page.close();
  removeDir(dir);
}
