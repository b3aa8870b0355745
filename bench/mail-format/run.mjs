// Mail parsing beside postal-mime and mailparser on the same input, in the same run:
// `node bench/mail-format/run.mjs [--quick] [--before REV] [--only WORD]`. Each measurement runs in its own child
// process so that its peak resident size is its own. With --before, the library as it stood at the
// git revision REV runs beside today's on the attached-message and mailbox rows. Prints figures;
// asserts nothing about speed. --only keeps the rows whose label holds WORD.
import { build } from 'esbuild';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const quick = process.argv.includes('--quick');
const beforeAt = process.argv.indexOf('--before');
const beforeRev = beforeAt > 0 ? process.argv[beforeAt + 1] : null;
const onlyAt = process.argv.indexOf('--only');
const only = onlyAt > 0 ? process.argv[onlyAt + 1] : '';
const root = fileURLToPath(new URL('../..', import.meta.url));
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
let beforeLib = null;
if (beforeRev) {
  const tree = join(dir, 'before');
  mkdirSync(tree);
  const archive = execFileSync('git', ['-C', root, 'archive', beforeRev, 'apps/host/ui/src/mail/format'], { maxBuffer: 1 << 28 });
  execFileSync('tar', ['-x', '-C', tree], { input: archive });
  beforeLib = join(dir, 'mail-format-before.mjs');
  await build({
    entryPoints: [join(tree, 'apps/host/ui/src/mail/format/index.ts')],
    bundle: true, platform: 'node', format: 'esm', outfile: beforeLib, logLevel: 'silent',
  });
}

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
// The large message as a file saved with LF line ends, and a large mailbox: the small messages
// with the large one in their middle.
const bigLf = big.replace(/\r\n/g, '\n');
const bigLfFile = join(dir, 'big-lf.eml');
writeFileSync(bigLfFile, Buffer.from(bigLf, 'latin1'));
const largeMbox = writeMbox([{ raw: big, seen: true, date: Date.UTC(2026, 0, 1) }]) + mbox;
const largeMboxFile = join(dir, 'large.mbox');
writeFileSync(largeMboxFile, Buffer.from(largeMbox, 'latin1'));

// One measurement in a fresh process: parse the input `rounds` times, report the best time, the
// peak resident size of the parsing alone and a digest of what came out for the comparison.
// Every side hands back the attachments as bytes: postal-mime and mailparser decode them, ours
// gives valid Base64 as it is, so "ours + bytes" also decodes it with the library's own decoder.
const child = String.raw`
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
const [lib, which, kind, file, rounds] = process.argv.slice(2);
const { parseMessage, readMbox, readMboxBytes, base64DecodeLenient } = await import(lib);
const PostalMime = (await import('postal-mime')).default;
const { simpleParser } = await import('mailparser');
const bytes = new Uint8Array(readFileSync(file));
// Texts compared without line-end and trailing-blank differences (peers turn CR LF into LF).
const norm = (t) => (t ?? '').replace(/\r\n/g, '\n').trimEnd();
// An attached message is read as the reading pane reads it: split as a mailbox of one message, then
// parsed (the library before the change had only the text form of the split).
const attached = (raw) => {
  const m = readMboxBytes ? readMboxBytes(raw) : readMbox(raw);
  return m.length === 1 ? (m[0].bytes ?? m[0].raw) : null;
};
async function one(raw) {
  if (kind === 'mbox read') return { mailbox: readMbox(raw) };
  if (kind === 'attached' && which !== 'postal-mime' && which !== 'mailparser') raw = attached(raw);
  if (which === 'ours' || which === 'ours + bytes' || which === 'before') {
    const m = parseMessage(raw);
    // "ours + bytes" keeps only the bytes, as the peers do.
    const attachments = m.attachments.map((a) => (which === 'ours'
      ? { name: a.filename, type: a.mimeType, bytes: null, base64: a.contentBase64 }
      : { name: a.filename, type: a.mimeType, bytes: base64DecodeLenient(a.contentBase64) }));
    return { text: m.text, html: m.html, attachments };
  }
  if (which === 'postal-mime') {
    const m = await PostalMime.parse(raw);
    return { text: m.text, html: m.html, attachments: m.attachments.map((a) => ({ name: a.filename, type: a.mimeType, bytes: new Uint8Array(a.content) })) };
  }
  const m = await simpleParser(Buffer.from(raw.buffer, raw.byteOffset, raw.byteLength), { skipHtmlToText: true, skipTextToHtml: true, skipTextLinks: true, skipImageLinks: true });
  return { text: m.text, html: m.html || null, attachments: m.attachments.map((a) => ({ name: a.filename ?? null, type: a.contentType, bytes: a.content })) };
}
// The mailbox is split once, before the clock: every side then parses the same message bytes.
const inputs = kind !== 'mbox' ? [bytes] : readMbox(bytes).map((m) => new Uint8Array(Buffer.from(m.raw, 'latin1')));
let best = Infinity, results = [];
const before = process.memoryUsage().rss;
for (let r = 0; r < Number(rounds); r++) {
  results = [];
  // The last round's garbage is collected first, so that the peak is one round's own.
  globalThis.gc();
  const t0 = performance.now();
  for (const raw of inputs) results.push(await one(raw));
  best = Math.min(best, performance.now() - t0);
}
const peak = process.resourceUsage().maxRSS * 1024;
const hash = createHash('sha256');
for (const m of results) {
  if (m.mailbox) {
    for (const e of m.mailbox) hash.update(JSON.stringify([e.raw.length, e.seen, e.draft])).update(Buffer.from(e.raw, 'latin1'));
    continue;
  }
  hash.update(JSON.stringify([norm(m.text), kind !== 'mbox' ? norm(m.html) : '']));
  for (const a of m.attachments) {
    hash.update(JSON.stringify([a.name, a.type]));
    hash.update(a.bytes ?? Buffer.from(a.base64, 'base64'));
  }
}
console.log(JSON.stringify({ best, peak, before, items: results.reduce((n, m) => n + (m.mailbox ? m.mailbox.length : m.attachments.length + (m.text ? 1 : 0)), 0), digest: hash.digest('hex') }));
`;
const childFile = join(dir, 'child.mjs');
writeFileSync(childFile, child);

function measure(which, kind, file) {
  const library = which === 'before' ? beforeLib : lib;
  const r = spawnSync(process.execPath, ['--expose-gc', childFile, pathToFileURL(library).href, which, kind, file, quick ? '1' : '2'], {
    cwd: fileURLToPath(new URL('../..', import.meta.url)), encoding: 'utf8', maxBuffer: 1 << 20,
  });
  if (r.status !== 0) throw new Error(`${which} ${kind}: status ${r.status} ${r.signal ?? ""} ${r.error ?? ""} ${r.stderr}`);
  return JSON.parse(r.stdout);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mib = (n) => (n / 1024 / 1024).toFixed(1);
const parsers = ['ours', 'ours + bytes', 'postal-mime', 'mailparser'];
const before = beforeLib ? ['before'] : [];
const passes = quick ? 1 : 5;
console.log(`load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}; ${passes} alternated passes, each side in its own process`);
let failed = false;
for (const [kind, file, size, label, sides] of [
  ['message', bigFile, big.length, `message of ${mib(big.length)} MiB with 10 attachments`, parsers],
  ['mbox', mboxFile, mbox.length, `${count} messages split from an mbox (${mib(mbox.length)} MiB)`, parsers],
  // Ours reads it as an attached message (split, then parsed); the peers parse it.
  ['attached', bigFile, big.length, `attached message of ${mib(big.length)} MiB, CR LF`, [...before, ...parsers]],
  ['attached', bigLfFile, bigLf.length, `attached message of ${mib(bigLf.length)} MiB, LF`, [...before, ...parsers]],
  ['mbox read', mboxFile, mbox.length, `mailbox of ${count} messages read (${mib(mbox.length)} MiB)`, [...before, 'ours']],
  ['mbox read', largeMboxFile, largeMbox.length, `mailbox of ${count + 1} messages read, the large one among them (${mib(largeMbox.length)} MiB)`, [...before, 'ours']],
]) {
  if (!label.includes(only)) continue;
  const runs = Object.fromEntries(sides.map((s) => [s, []]));
  for (let p = 0; p < passes; p++) for (const side of p % 2 ? [...sides].reverse() : sides) runs[side].push(measure(side, kind, file));
  console.log(`${label}:`);
  const digests = new Set(sides.map((s) => runs[s][0].digest));
  if (digests.size !== 1) {
    failed = true;
    for (const s of sides) console.log(`  ${s}: digest ${runs[s][0].digest.slice(0, 16)} items ${runs[s][0].items}`);
  }
  const figures = Object.fromEntries(sides.map((s) => [s, {
    time: median(runs[s].map((m) => m.best)), peak: median(runs[s].map((m) => m.peak)),
    growth: median(runs[s].map((m) => m.peak - m.before)), items: runs[s][0].items,
  }]));
  // Growth: peak resident size minus the size once the modules and the input were loaded.
  for (const s of sides) {
    const f = figures[s];
    console.log(`  ${s.padEnd(13)} ${f.time.toFixed(1).padStart(7)} ms, peak RSS ${mib(f.peak)} MiB, growth ${mib(f.growth)} MiB (${(f.growth / size).toFixed(1)}x input), items ${f.items}`);
  }
  if (figures.before) {
    const o = figures.ours;
    console.log(`  ours / before: time ${(o.time / figures.before.time).toFixed(2)}, peak ${(o.peak / figures.before.peak).toFixed(2)}, growth ${(o.growth / figures.before.growth).toFixed(2)}`);
  }
  for (const peer of ['postal-mime', 'mailparser']) {
    if (!figures[peer]) continue;
    const o = figures['ours + bytes'];
    console.log(`  ours + bytes / ${peer}: time ${(o.time / figures[peer].time).toFixed(2)}, peak ${(o.peak / figures[peer].peak).toFixed(2)}`);
  }
  if (digests.size === 1) console.log(kind === 'mbox read' ? '  messages and their flags equal on every side' : '  texts, attachments and their bytes equal on every side');
}
if (failed) {
  console.error('the parsers disagree on the texts or the attachments');
  process.exit(1);
}
