// Thunderbird import benchmark: in the real quillane-desktop's engine, a profile of 150 accounts
// (about 1 MiB) and one padded to the 8 MiB cap, from the file chosen in the add-account dialog
// to its accounts painted, beside the floor measured in the same page and run (the file read, split
// into lines and one regular-expression test per line), and beside one painted redraw of the open
// dialog (what the engine takes for any frame of it here). Rounds alternate; medians are printed
// with the load average. Asserts nothing about speed.
// Usage: dbus-run-session -- node run.mjs <quillane-desktop> [rounds]
import { loadavg } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { startWithoutAgent, startDesktop } from '../../tests/e2e/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [binary, roundsArg] = process.argv.slice(2);
const rounds = Math.max(5, Number(roundsArg ?? 9));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// A profile as Thunderbird writes it: per account its server, identity and SMTP preferences.
function profile(accounts, padTo = 0) {
  const lines = ['// Mozilla User Preferences', ''];
  const ids = [];
  for (let i = 1; i <= accounts; i += 1) {
    ids.push(`account${i}`);
    lines.push(
      `user_pref("mail.account.account${i}.identities", "id${i}");`,
      `user_pref("mail.account.account${i}.server", "server${i}");`,
      `user_pref("mail.identity.id${i}.fullName", "Dr \\"Praticien\\" n°${i} Élodie");`,
      `user_pref("mail.identity.id${i}.useremail", "praticien${i}@cabinet-${i}.fr");`,
      `user_pref("mail.identity.id${i}.smtpServer", "smtp${i}");`,
      `user_pref("mail.server.server${i}.hostname", "imap.cabinet-${i}.fr");`,
      `user_pref("mail.server.server${i}.port", 993);`,
      `user_pref("mail.server.server${i}.socketType", 3);`,
      `user_pref("mail.server.server${i}.type", "imap");`,
      `user_pref("mail.server.server${i}.userName", "praticien${i}");`,
      `user_pref("mail.smtpserver.smtp${i}.hostname", "smtp.cabinet-${i}.fr");`,
      `user_pref("mail.smtpserver.smtp${i}.port", 465);`,
      `user_pref("mail.smtpserver.smtp${i}.try_ssl", 3);`,
    );
    // What else Thunderbird keeps per account (folders, filters, spam settings).
    for (let k = 0; k < 40; k += 1) lines.push(`user_pref("mail.server.server${i}.setting${k}", "valeur-de-reglage-${k}-${'x'.repeat(100)}");`);
  }
  lines.push(`user_pref("mail.accountmanager.accounts", "${ids.join(',')}");`);
  let text = lines.join('\n') + '\n';
  // Padded in bytes (the cap is on the file's size; names carry accented letters), with ASCII.
  const pad = [];
  let bytes = Buffer.byteLength(text);
  for (let k = 0; bytes < padTo; k += 1) {
    const line = `user_pref("extensions.padding.${k}", "${'y'.repeat(180)}");\n`;
    pad.push(line);
    bytes += line.length;
  }
  text += pad.join('');
  return padTo ? text.slice(0, text.length - Math.max(0, bytes - padTo)) : text;
}

const probe = (await build({ entryPoints: [join(here, 'probe.ts')], bundle: true, format: 'iife', write: false, logLevel: 'silent' })).outputFiles[0].text;
const cases = [
  ['150 accounts', profile(150)],
  ['padded to 8 MiB', profile(150, 8 * 1024 * 1024)],
];
const desktop = await startDesktop();
try {
  const session = await startWithoutAgent(desktop, binary);
  await session.execute(probe + '; return null;');
  // One unmeasured round of each case first (the engine compiles the code on the way), then the
  // cases alternate round by round.
  const seen = cases.map(() => ({ painted: [], dom: [], parse: [], floor: [], rows: 0, bytes: 0 }));
  const frames = [];
  for (let i = -1; i < rounds; i += 1) {
    for (const [c, [, text]] of cases.entries()) {
      const bytes = await session.execute('return window.__thunderbirdBench.choose(arguments[0]);', text);
      const r = await session.executeAsync('return await window.__thunderbirdBench.imported();');
      const f = await session.executeAsync('return await window.__thunderbirdBench.floor();');
      if ('err' in r || 'err' in f) throw new Error(r.err ?? f.err);
      if (i < 0) continue;
      const s = seen[c];
      s.painted.push(r.ok.ms);
      s.dom.push(r.ok.domMs);
      s.parse.push(r.ok.parseMs);
      s.floor.push(f.ok.ms);
      s.rows = r.ok.rows;
      s.bytes = bytes;
    }
    const d = await session.executeAsync('return await window.__thunderbirdBench.dialogFrame();');
    if ('err' in d) throw new Error(d.err);
    if (i >= 0) frames.push(d.ok.ms);
  }
  for (const [c, [name]] of cases.entries()) {
    const s = seen[c];
    const [painted, dom, parse, floor] = [s.painted, s.dom, s.parse, s.floor].map(median);
    console.log(`${name}: ${(s.bytes / 1048576).toFixed(2)} MiB, ${s.rows} rows — file chosen to list painted ${painted.toFixed(1)} ms (in the document ${dom.toFixed(1)} ms; reading the profile alone ${parse.toFixed(1)} ms); floor ${floor.toFixed(1)} ms; ratio painted/floor ${(painted / floor).toFixed(2)}, in the document/floor ${(dom / floor).toFixed(2)} (medians of ${rounds})`);
  }
  console.log(`one painted redraw of the open dialog: ${median(frames).toFixed(1)} ms (median of ${rounds})`);
  console.log(`load average: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
} finally {
  await desktop.cleanup();
}
