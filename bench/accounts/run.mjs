// Thunderbird import benchmark: in the real quillane-desktop's engine, reading a profile of 150
// accounts (about 1 MiB) and one padded to the 8 MiB cap, beside the floor measured in the same
// page and run (the text split into lines and one regular-expression test per line). Rounds
// alternate; medians are printed with the load average. Asserts nothing about speed.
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
  let k = 0;
  while (text.length < padTo) text += `user_pref("extensions.padding.${k++}", "${'y'.repeat(180)}");\n`;
  return text.slice(0, padTo || text.length);
}

const probe = (await build({ entryPoints: [join(here, 'probe.ts')], bundle: true, format: 'iife', write: false, logLevel: 'silent' })).outputFiles[0].text;
const cases = [
  ['150 accounts', profile(150)],
  ['padded to 8 MiB', profile(150, 8 * 1024 * 1024 - 64)],
];
const desktop = await startDesktop();
try {
  const session = await startWithoutAgent(desktop, binary);
  await session.execute(probe + '; return null;');
  for (const [name, text] of cases) {
    await session.execute('window.__benchText = arguments[0]; return null;', text);
    const read = [];
    const floor = [];
    let accounts = 0;
    for (let i = 0; i < rounds; i += 1) {
      const r = await session.execute('return window.__thunderbirdBench.read(window.__benchText);');
      const f = await session.execute('return window.__thunderbirdBench.floor(window.__benchText);');
      read.push(r.ms);
      floor.push(f.ms);
      accounts = r.accounts;
    }
    const mr = median(read);
    const mf = median(floor);
    console.log(`${name}: ${(text.length / 1048576).toFixed(2)} MiB, ${accounts} accounts — import ${mr.toFixed(1)} ms, floor ${mf.toFixed(1)} ms, ratio ${(mr / mf).toFixed(2)} (medians of ${rounds})`);
  }
  console.log(`load average: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
} finally {
  await desktop.cleanup();
}
