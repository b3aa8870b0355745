// Mail parsing beside postal-mime on the same input, in the same run:
// `node bench/mail-format/run.mjs [--quick]`. Each measurement runs in its own child process so
// that its peak resident size is its own. Prints figures; asserts nothing about speed.
import { build } from 'esbuild';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const quick = process.argv.includes('--quick');
const cache = fileURLToPath(new URL('../../node_modules/.cache', import.meta.url));
mkdirSync(cache, { recursive: true });
const dir = mkdtempSync(join(cache, 'ql-bench-mail-'));
process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
const lib = join(dir, 'mail-format.mjs');
await build({
  entryPoints: [fileURLToPath(new URL('../../apps/host/ui/src/mail/format/index.ts', import.meta.url))],
  bundle: true, platform: 'node', format: 'esm', outfile: lib, logLevel: 'silent',
});
const { buildMessage, writeMbox } = await import(pathToFileURL(lib).href);

// Inputs: one large message with ten attachments, and a mailbox of many small messages.
function pseudoRandom(size, seed) {
  const out = new Uint8Array(size);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < size; i++) {
    x ^= x << 13; x ^= x >>> 17; x ^= x << 5;
    out[i] = x & 0xff;
  }
  return out;
}
const attachmentBytes = quick ? 64 * 1024 : Math.floor((25 * 1024 * 1024 * 3) / 4 / 10);
const big = buildMessage({
  from: '"Dr. Émile Martin" <emile@example.org>', to: ['bob@example.org'], subject: 'Pièces jointes — résultats',
  date: new Date(Date.UTC(2026, 0, 1)), messageId: '<big@example.org>',
  text: 'Bonjour,\r\n'.repeat(200), html: '<p>Bonjour</p>'.repeat(200),
  attachments: Array.from({ length: 10 }, (_, i) => ({
    filename: `pièce-${i}.pdf`, mimeType: 'application/pdf', content: pseudoRandom(attachmentBytes, i + 1),
  })),
  boundary: '=_quillane_bench',
});
const count = quick ? 200 : 5000;
const mbox = writeMbox(Array.from({ length: count }, (_, i) => ({
  raw: buildMessage({
    from: `Expéditeur ${i} <s${i}@example.org>`, to: ['moi@example.org'], subject: `Message numéro ${i} — été`,
    date: new Date(Date.UTC(2026, 0, 1, 0, 0, i)), messageId: `<m${i}@example.org>`,
    text: `Bonjour,\r\nFrom the start of line ${i}\r\n${'Texte du message. '.repeat(40)}\r\n`,
    html: `<p>${'Texte du message. '.repeat(20)}</p>`, boundary: `=_quillane_b${i}`,
  }),
  seen: i % 2 === 0, date: Date.UTC(2026, 0, 1),
})));
const bigFile = join(dir, 'big.eml');
const mboxFile = join(dir, 'box.mbox');
writeFileSync(bigFile, Buffer.from(big, 'latin1'));
writeFileSync(mboxFile, Buffer.from(mbox, 'latin1'));

// One measurement in a fresh process: parse the input `rounds` times, report the best time.
const child = String.raw`
import { readFileSync } from 'node:fs';
const [lib, which, kind, file, rounds] = process.argv.slice(2);
const { parseMessage, readMbox } = await import(lib);
const PostalMime = (await import('postal-mime')).default;
const bytes = new Uint8Array(readFileSync(file));
const before = process.memoryUsage().rss;
let best = Infinity, check = 0;
for (let r = 0; r < Number(rounds); r++) {
  const t0 = performance.now();
  if (kind === 'message') {
    if (which === 'ours') check = parseMessage(bytes).attachments.length;
    else check = (await PostalMime.parse(bytes)).attachments.length;
  } else {
    const messages = readMbox(bytes);
    check = 0;
    if (which === 'ours') for (const m of messages) check += parseMessage(m.raw).text ? 1 : 0;
    else for (const m of messages) check += (await PostalMime.parse(Buffer.from(m.raw, 'latin1'))).text ? 1 : 0;
  }
  best = Math.min(best, performance.now() - t0);
}
const peak = process.resourceUsage().maxRSS * 1024;
console.log(JSON.stringify({ best, check, peak, before }));
`;
const childFile = join(dir, 'child.mjs');
writeFileSync(childFile, child);

function measure(which, kind, file) {
  const r = spawnSync(process.execPath, [childFile, pathToFileURL(lib).href, which, kind, file, quick ? '1' : '3'], {
    cwd: fileURLToPath(new URL('../..', import.meta.url)), encoding: 'utf8',
  });
  if (r.status !== 0) throw new Error(`${which} ${kind}: status ${r.status} ${r.signal ?? ""} ${r.error ?? ""} ${r.stderr}`);
  return JSON.parse(r.stdout);
}

const mib = (n) => (n / 1024 / 1024).toFixed(1);
let failed = false;
for (const [kind, file, size, label] of [
  ['message', bigFile, big.length, `message of ${mib(big.length)} MiB with 10 attachments`],
  ['mbox', mboxFile, mbox.length, `mbox of ${count} messages (${mib(mbox.length)} MiB)`],
]) {
  const ours = measure('ours', kind, file);
  const theirs = measure('postal-mime', kind, file);
  if (ours.check !== theirs.check) failed = true;
  console.log(`${label}:`);
  // Growth: peak resident size minus the size once the modules and the input were loaded.
  const line = (name, m) =>
    `  ${name.padEnd(12)} ${m.best.toFixed(1)} ms, peak RSS ${mib(m.peak)} MiB, growth ${mib(m.peak - m.before)} MiB (${((m.peak - m.before) / size).toFixed(1)}x input), items ${m.check}`;
  console.log(line('ours', ours));
  console.log(line('postal-mime', theirs));
  console.log(`  ratio ours/postal-mime: time ${(ours.best / theirs.best).toFixed(2)}, peak ${(ours.peak / theirs.peak).toFixed(2)}`);
}
if (failed) {
  console.error('the two parsers disagree on the number of items');
  process.exit(1);
}
