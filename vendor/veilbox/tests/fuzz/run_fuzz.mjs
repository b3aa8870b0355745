// Seeds a corpus with real envelopes (versions 1 and 2) and a sealed key pair made with the same
// fixed keys as the fuzz target, then runs the target for a short while. Fails on any crash.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { openTool } from '../oracle/tool.mjs';

const [fuzzer, toolPath, seconds = '20'] = process.argv.slice(2);
const fill = (v, n) => new Uint8Array(n).fill(v);
const context = new TextEncoder().encode('fuzz');
const seeds = [fill(1, 32), fill(2, 32), fill(3, 32)];

const tool = openTool(toolPath);
const [pk] = await tool.call('public_key', ...seeds);
const corpus = {
  v2: (await tool.call('seal', [2], pk, context, fill(0x41, 16), fill(5, 32), fill(6, 32), fill(7, 24)))[0],
  v1: (await tool.call('seal', [1], pk, context, fill(0x42, 3), fill(5, 32), fill(6, 32), fill(7, 24)))[0],
  pair: (await tool.call('seal_keypair', ...seeds, fill(4, 32), context, fill(8, 24)))[0],
  pk,
};
tool.close();

const dir = mkdtempSync(join(tmpdir(), 'veilbox-fuzz-'));
try {
  for (const [name, bytes] of Object.entries(corpus)) writeFileSync(join(dir, name), bytes);
  const run = spawnSync(fuzzer, [`-max_total_time=${seconds}`, '-max_len=8192', '-print_final_stats=1',
    `-artifact_prefix=${dir}/`, dir], { stdio: 'inherit' });
  if (run.status !== 0) {
    console.error(`fuzz target failed (status ${run.status}); artifacts in ${dir}`);
    process.exit(1);
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
