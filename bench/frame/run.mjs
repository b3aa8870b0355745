// First-screen benchmark: the real quillane-desktop without an agent, from its start to the
// first frame painted after the demonstration inbox's four messages are in the document,
// beside the minimal WebKitGTK program loading the same built page from disk (which, without a
// shell, runs on the demonstration mailbox too). Alternated in the same run under one private
// Xvfb, inside dbus-run-session. Prints the figures; asserts nothing about speed.
// Usage: node run.mjs <quillane-desktop> <probe library> <minimal program> <ui-servi dir> [rounds]
import { join, resolve } from 'node:path';
import { startDesktop, waitForBusNameGone } from '../../tests/e2e/harness.mjs';
import { alternate, loadAverage, measure, median } from '../startup/measure.mjs';

const [shell, probe, minimal, uiServi, roundsArg] = process.argv.slice(2);
const rounds = Math.max(7, Number(roundsArg ?? 9));
// The demonstration account's fourth message in the message list.
// The fourth message row of the demonstration inbox (section headers may stand between rows).
const READY = '[data-role="message-list"] > [data-component="message-row"] ~ [data-component="message-row"] ~ [data-component="message-row"] ~ [data-component="message-row"]';

const desktop = await startDesktop();
const env = { ...process.env, ...desktop.env };
// No agent: its entry does not exist, so the shell reports it unavailable at once.
const shellEnv = { ...env, LD_PRELOAD: probe, BENCH_FRAME_READY: READY,
  QUILLANE_AGENT_ENTRY: join(desktop.home, 'no-such-agent.mjs'), QUILLANE_NODE_BIN: process.execPath };
let results;
try {
  results = await alternate({
    shell: async () => {
      const r = await measure(shell, [], shellEnv, { stopAtPaint: true });
      // The next start must not find this one still holding the single-instance name.
      await waitForBusNameGone('eu.quillane.desktop');
      return r;
    },
    minimal: () => measure(minimal, [resolve(uiServi, 'index.html'), READY], env),
  }, rounds);
} finally {
  await desktop.cleanup();
}
const s = median(results.shell.map((r) => r.paint));
const m = median(results.minimal.map((r) => r.paint));
const all = (rs) => rs.map((r) => r.paint.toFixed(0)).join(' ');
console.log(`start to the first screen painted with the demo inbox, median of ${rounds} (ms): shell ${s.toFixed(0)}, minimal ${m.toFixed(0)}, ratio ${(s / m).toFixed(2)} (targets: ratio <= 1.3, shell < 1000)`);
console.log(`  shell runs: ${all(results.shell)}`);
console.log(`  minimal runs: ${all(results.minimal)}`);
console.log(`load average: ${loadAverage()}`);
