// Loading a large folder: the real quillane-desktop with the fake agent, whose script generates a
// 100,000-message inbox for one account and a 500-message inbox for another, every run alike; the
// account registered last is the one shown. Alternated in the same run under one private Xvfb:
//  - start to the first listing (500 rows, the list's total) painted, through the frame probe;
//  - through WebDriver, the page's time until the whole folder is listed, and the resident memory
//    of the program's web process then.
// Prints the figures with the load average; asserts nothing about speed.
// Usage: node run.mjs <quillane-desktop> <probe library> <fake agent> [rounds]
import { readFileSync } from 'node:fs';
import { readdirSync } from 'node:fs';
import { startDesktop, waitForBusNameGone } from '../../tests/e2e/harness.mjs';
import { alternate, loadAverage, measure, median } from '../startup/measure.mjs';

const [shell, probe, agent, roundsArg] = process.argv.slice(2);
const rounds = Math.max(3, Number(roundsArg ?? 5));
const BIG = 100_000;
const SMALL = 500;
const SEED = JSON.parse(readFileSync(new URL('../../tests/fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const base = SEED.page.accounts[0];
const account = (id, name, order) => ({ ...structuredClone(base), account: { ...base.account, id, displayName: name, email: `${id}@cabinet.invalid` }, order });

/** The agent's script with the shown account (the last one) holding `count` messages. */
function script(count) {
  const big = account('grand', 'Grand', 0);
  const small = account('petit', 'Petit', 0);
  const s = structuredClone(SEED);
  s.page.messages = {};
  s.page.accounts = count === BIG ? [{ ...small, order: 0 }, { ...big, order: 1 }] : [{ ...big, order: 0 }, { ...small, order: 1 }];
  s.page.mailbox = { grand: { count: BIG, seed: 7 }, petit: { count: SMALL, seed: 3 } };
  return JSON.stringify(s);
}

const LISTED = (count) => `[data-component="message-list"][data-total="${Math.min(count, 500)}"] [data-component="message-row"]`;

// The resident memory (kB) of the web processes under a process.
function webRss(root) {
  const parent = new Map();
  const names = new Map();
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      names.set(pid, stat.slice(stat.indexOf('(') + 1, close));
      parent.set(pid, stat.slice(close + 2).split(' ')[1]);
    } catch {
      // Gone meanwhile.
    }
  }
  const under = (pid) => {
    for (let p = parent.get(pid); p && p !== '0'; p = parent.get(p)) if (p === String(root)) return true;
    return false;
  };
  let kb = 0;
  for (const [pid, name] of names) {
    if (!name.startsWith('WebKitWebProces') || !under(pid)) continue;
    const m = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    if (m) kb += Number(m[1]);
  }
  return kb;
}

const desktop = await startDesktop();
const env = { ...process.env, ...desktop.env, QUILLANE_AGENT_ENTRY: agent, QUILLANE_NODE_BIN: process.execPath };
const firstListing = (count) => async () => {
  const r = await measure(shell, [], { ...env, LD_PRELOAD: probe, BENCH_FRAME_READY: LISTED(count), FAKE_AGENT_SCRIPT_JSON: script(count) }, { stopAtPaint: true, limitMs: 120_000 });
  await waitForBusNameGone('eu.quillane.desktop');
  return r.paint;
};
const wholeFolder = (count) => async () => {
  const session = await desktop.session(shell, { env: { QUILLANE_AGENT_ENTRY: agent, QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT_JSON: script(count) } });
  try {
    await session.waitFor(`return document.querySelector('[data-component=message-list]')?.getAttribute('data-total') === '${count}';`, 'the whole folder', 600_000);
    const ms = await session.execute('return performance.now();');
    return { ms, rss: webRss(session.driver.pid) };
  } finally {
    await session.close();
    await waitForBusNameGone('eu.quillane.desktop');
  }
};
let paints;
let wholes;
try {
  paints = await alternate({ big: firstListing(BIG), small: firstListing(SMALL) }, rounds);
  wholes = await alternate({ big: wholeFolder(BIG), small: wholeFolder(SMALL) }, Math.max(3, Math.ceil(rounds / 2)));
} finally {
  await desktop.cleanup();
}
const pb = median(paints.big);
const ps = median(paints.small);
console.log(`start to the first listing painted, median of ${rounds} (ms): ${BIG} messages ${pb.toFixed(0)}, ${SMALL} messages ${ps.toFixed(0)}, ratio ${(pb / ps).toFixed(2)} (target <= 1.2)`);
console.log(`  runs: ${paints.big.map((x) => x.toFixed(0)).join(' ')} | ${paints.small.map((x) => x.toFixed(0)).join(' ')}`);
const wb = median(wholes.big.map((w) => w.ms));
const ws = median(wholes.small.map((w) => w.ms));
console.log(`page load to the whole folder listed (ms): ${BIG} messages ${wb.toFixed(0)}, ${SMALL} messages ${ws.toFixed(0)}`);
console.log(`web process resident memory then (MB): ${BIG} messages ${(median(wholes.big.map((w) => w.rss)) / 1024).toFixed(0)}, ${SMALL} messages ${(median(wholes.small.map((w) => w.rss)) / 1024).toFixed(0)}`);
console.log(`load average: ${loadAverage()}`);
