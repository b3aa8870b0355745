// "Download all" of 20 attachments (200 MiB) as a stored ZIP: our writer beside fflate's
// zipSync at level 0 on the same files, in the same run: `node bench/attachments/run.mjs
// [--quick]`. Each side runs in its own child process so that its peak resident size is its own.
// Prints figures with the load average; asserts nothing about speed.
import { build } from 'esbuild';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const quick = process.argv.includes('--quick');
const side = process.argv.find((a) => a.startsWith('--side='))?.slice(7);
const files = 20;
const size = quick ? 256 * 1024 : 10 * 1024 * 1024;
const rounds = quick ? 1 : 3;

function pseudoRandom(n, seed) {
  const out = new Uint8Array(n);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < n; i++) {
    x ^= x << 13; x ^= x >>> 17; x ^= x << 5;
    out[i] = x & 0xff;
  }
  return out;
}

if (side) {
  // One side: build the input, then time `rounds` archives and report the best and the peak.
  const lib = process.argv.find((a) => a.startsWith('--lib='))?.slice(6);
  const inputs = Array.from({ length: files }, (_, i) => ({ name: `pièce jointe ${i + 1}.pdf`, data: pseudoRandom(size, i + 1) }));
  const before = process.memoryUsage().rss;
  let make;
  if (side === 'ours') {
    const { storedZip } = await import(pathToFileURL(lib).href);
    make = () => storedZip(inputs);
  } else {
    const { zipSync } = await import('fflate');
    make = () => zipSync(Object.fromEntries(inputs.map((f) => [f.name, [f.data, { level: 0 }]])));
  }
  let best = Infinity;
  let bytes = 0;
  // The peak of one archive is read after the first round: later rounds also hold the previous
  // archive until it is collected, which says more about the collector than about the writer.
  let peak = 0;
  for (let r = 0; r < rounds; r++) {
    const t = performance.now();
    const out = make();
    best = Math.min(best, performance.now() - t);
    bytes = out.length;
    if (r === 0) peak = process.resourceUsage().maxRSS * 1024;
  }
  const peakAll = process.resourceUsage().maxRSS * 1024;
  process.stdout.write(JSON.stringify({ best, bytes, peakAboveInput: peak - before, peak, peakAll }));
  process.exit(0);
}

const cache = fileURLToPath(new URL('../../node_modules/.cache', import.meta.url));
mkdirSync(cache, { recursive: true });
const dir = mkdtempSync(join(cache, 'ql-bench-zip-'));
process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
const lib = join(dir, 'zip-writer.mjs');
await build({
  entryPoints: [fileURLToPath(new URL('../../apps/host/ui/src/mail/attachments/zip-writer.ts', import.meta.url))],
  bundle: true, platform: 'node', format: 'esm', outfile: lib, logLevel: 'silent',
});
const total = files * size;
const run = (name) => {
  const r = spawnSync(process.execPath, ['--max-old-space-size=4096', fileURLToPath(import.meta.url), `--side=${name}`, `--lib=${lib}`, ...(quick ? ['--quick'] : [])], { encoding: 'utf8', maxBuffer: 1 << 20 });
  if (r.status !== 0) throw new Error(`${name}: ${r.stderr}`);
  return JSON.parse(r.stdout);
};
const ours = run('ours');
const fflate = run('fflate');
const mib = (n) => (n / 1048576).toFixed(1);
console.log(`ZIP of ${files} files, ${mib(total)} MiB in all, best of ${rounds}; load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
for (const [name, r] of [['ours', ours], ['fflate 0.8.4 zipSync level 0', fflate]]) {
  console.log(`  ${name.padEnd(30)} ${r.best.toFixed(1).padStart(8)} ms  ${mib((total) / (r.best / 1000)).padStart(8)} MiB/s  archive ${mib(r.bytes)} MiB  peak of one archive ${mib(r.peak)} MiB (${(r.peak / total).toFixed(2)}× the files), ${mib(r.peakAboveInput)} MiB above the files held; over ${rounds} rounds ${mib(r.peakAll)} MiB`);
}
console.log(`  ours / fflate time: ${(ours.best / fflate.best).toFixed(2)}`);
