// What the start-up benchmarks share: one timed start of a program that prints "first-paint"
// (and, for some, its peak memory), warm-up then alternated rounds, medians and the load average.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { loadavg } from 'node:os';
import { performance } from 'node:perf_hooks';
import { stopProcess } from '../../tests/e2e/harness.mjs';

// Starts `binary` and times its "first-paint" line from the moment of the start. The program
// ends by itself, or is ended at its first paint with `stopAtPaint`. Rejects when it never paints.
export async function measure(binary, args, env, { stopAtPaint = false, limitMs = 30000 } = {}) {
  const t0 = performance.now();
  const proc = spawn(binary, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let paint = null;
  let errors = '';
  proc.stderr.on('data', (d) => {
    errors += d;
  });
  let rss = null;
  let anon = null;
  let text = '';
  proc.stdout.on('data', (d) => {
    text += d;
    if (paint === null && text.includes('first-paint')) {
      paint = performance.now() - t0;
      if (stopAtPaint) void stopProcess(proc);
    }
    const m = /peak-rss-kb (\d+) anon-kb (\d+)/.exec(text);
    if (m) {
      rss = Number(m[1]);
      anon = Number(m[2]);
    }
  });
  const timer = setTimeout(() => stopProcess(proc), limitMs);
  const [code, signal] = await once(proc, 'exit');
  clearTimeout(timer);
  if (paint === null) {
    const status = signal ? `signal ${signal}` : `status ${code}`;
    const ms = (performance.now() - t0).toFixed(0);
    throw new Error(`${binary} reported no first paint (${status} after ${ms} ms); its standard error:\n${errors}`);
  }
  return { paint, rss, anon };
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// One warm-up of each program (shared libraries, the font cache), then `rounds` rounds in which
// they take turns. `programs` maps a name to a function that measures one start.
export async function alternate(programs, rounds) {
  const results = Object.fromEntries(Object.keys(programs).map((name) => [name, []]));
  for (const run of Object.values(programs)) await run();
  for (let i = 0; i < rounds; i++) {
    for (const [name, run] of Object.entries(programs)) results[name].push(await run());
  }
  return results;
}

export const loadAverage = () => loadavg().map((l) => l.toFixed(2)).join(' ');

/**
 * A page script that runs `act`, then waits until `done` holds and two frames have passed (painted),
 * and answers the time taken. Both are written into the script itself: the page's policy allows no
 * string evaluation.
 */
export const paintStepScript = (act, done) => `
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  await frame(); await frame();
  const start = performance.now();
  ${act}
  const limit = start + 20000;
  while (!(${done})) {
    if (performance.now() > limit) throw new Error('step never done');
    await frame();
  }
  await frame(); await frame();
  return performance.now() - start;`;
