// Composing in the real quillane-desktop with the fake agent, each beside its peer in the same run:
// 1. a keystroke in a 50-page rich body, from the key's event to the frame after it, with the
//    compose form live (toolbars, word count, autosave, live tips), beside a bare editable region
//    holding the same HTML and ProseMirror's bare editor over it (median and 95th percentile),
//    and a one-paragraph editable region, the floor of the engine and the display;
// 2. "Répondre" to a 5 MiB HTML message, from the click to the form painted with the quote,
//    beside DOMPurify cleaning the same HTML and inserting it into an editable region.
// Prints the figures; asserts nothing about speed.
// Usage: node run.mjs <quillane-desktop> <fake agent> [keys per round] [keys|reply]
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { startDesktop, tempDir } from '../../tests/e2e/harness.mjs';
import { loadAverage, median, paintStepScript } from '../startup/measure.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [shell, fakeAgent, keysArg, only] = process.argv.slice(2);
const keysPerRound = Math.max(20, Number(keysArg ?? 80));
const ROUNDS = 3;
const REPLIES = 7;

let seed = 11;
const rand = (n) => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
};
const WORDS = 'patient bilan traitement examen résultat consultation suivi tension douleur semaine rendez-vous ordonnance dossier analyse médecin cabinet hôpital retour contrôle prise'.split(' ');
const word = () => WORDS[rand(WORDS.length)];
const sentence = (n) => Array.from({ length: n }, (_, i) => {
  const w = word();
  const k = rand(40);
  if (k === 0) return `<b>${w}</b>`;
  if (k === 1) return `<i>${w}</i>`;
  if (k === 2) return `<a href="https://dossier.invalid/${i}">${w}</a>`;
  return w;
}).join(' ');

// Fifty pages of about 500 words: headings, paragraphs with inline formatting and links, quotes.
const blocks = [];
for (let page = 0; page < 50; page++) {
  blocks.push(`<h2>Partie ${page + 1} : ${word()} et ${word()}</h2>`);
  for (let p = 0; p < 5; p++) blocks.push(`<p>${sentence(90)}.</p>`);
  blocks.push(`<blockquote><p>${sentence(40)}.</p></blockquote>`);
}
const bodyHtml = blocks.join('');

// A 5 MiB newsletter: nested tables and divs, inline styles, links, remote images and trackers.
const parts = ['<div style="font-family: Arial, sans-serif; color: #222">'];
let size = parts[0].length;
for (let i = 0; size < 5 * 1024 * 1024; i++) {
  const item = `<table style="border-collapse: collapse; width: 100%" class="item-${i}"><tr><td style="padding: 8px; border: 1px solid #ddd"><img src="https://images.invalid/${i}.png" width="120" alt="${word()}"></td>`
    + `<td style="padding: 8px"><h3 style="color: #0a4d8c">${word()} ${word()} n° ${i}</h3><p style="font-size: 14px">${sentence(60)}.</p>`
    + `<p><a href="https://lettre.invalid/article/${i}?utm_source=lettre&amp;utm_medium=mail" style="color: #0a4d8c">Lire la suite</a></p>`
    + `<div><span style="color: #777">${sentence(20)}</span><img src="https://pixel.invalid/o/${i}.gif" width="1" height="1"></div></td></tr></table>`;
  parts.push(item);
  size += item.length;
}
parts.push('</div>');
const bigHtml = parts.join('');

const bundle = await build({
  entryPoints: [join(here, 'peers.ts')], bundle: true, format: 'iife', platform: 'browser', write: false, logLevel: 'silent',
  nodePaths: [join(here, '../../node_modules')],
});
const peersScript = bundle.outputFiles[0].text;

const desktop = await startDesktop();
const dir = tempDir('quillane-bench-compose-editor-');
const scriptFile = join(dir, 'script.json');
const script = JSON.parse(readFileSync(join(here, '../../tests/fake-agent/seeds/cabinet.json'), 'utf8'));
script.page.settings = { security: { undoSendSeconds: 0 } };
script.page.messages.account_cabinet.unshift({
  id: 'm-big', uid: 3, folder: 'INBOX', messageId: '<lettre-3@lettre.invalid>', subject: 'Lettre d\'information de décembre',
  from: 'Lettre santé <lettre@lettre.invalid>', to: ['dr.martin@cabinet.invalid'], date: '2026-12-18T09:00:00Z', seen: true,
  hasAttachments: false, body: { text: 'Lettre d\'information.', html: bigHtml },
});
writeFileSync(scriptFile, JSON.stringify(script));

const percentile = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];
const fmt = (xs) => `median ${median(xs).toFixed(1).padStart(6)} ms   p95 ${percentile(xs, 0.95).toFixed(1).padStart(6)} ms   (${xs.length} keys)`;

try {
  const session = await desktop.session(shell, { env: { QUILLANE_AGENT_ENTRY: fakeAgent, QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT: scriptFile } });
  await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 3;', 'the inbox', 120000);
  await session.execute(`${peersScript}; return typeof window.__peers;`);
  const step = async (act, done) => {
    const r = await session.executeAsync(paintStepScript(act, done));
    if ('err' in r) throw new Error(r.err);
    return r.ok;
  };

  // 1. Keystrokes. The compose form with the body, read in as typed input.
  if (only !== 'reply') {
  await step('document.querySelector(\'[data-action="compose.new"]\').click();', 'document.querySelector("[data-role=body-html]") !== null');
  await session.execute(`const b = document.querySelector('[data-role=body-html]');
    b.innerHTML = arguments[0];
    b.dispatchEvent(new Event('input', { bubbles: true }));
    return null;`, bodyHtml);
  const text = 'le patient revient demain matin ';
  const typeKeys = async () => {
    const actions = [];
    for (let i = 0; i < keysPerRound; i++) {
      const ch = text[i % text.length];
      actions.push({ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch }, { type: 'pause', duration: 70 });
    }
    await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions }] });
    await session.command('DELETE', '/actions');
    const limit = Date.now() + 30000;
    for (;;) {
      const got = await session.execute('return window.__peers.samples(arguments[0]);', keysPerRound);
      if (got) return got;
      if (Date.now() > limit) throw new Error('the keystrokes never all painted');
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  const targets = {
    'compose form (ours)': () => session.execute('window.__peers.ours(); return null;'),
    'bare editable region': () => session.execute('window.__peers.bare(arguments[0]); return null;', bodyHtml),
    'ProseMirror bare editor': () => session.execute('window.__peers.prosemirror(arguments[0]); return null;', bodyHtml),
    // The floor of this engine and display: one paragraph, nothing listening.
    'one-paragraph region': () => session.execute('window.__peers.bare(arguments[0]); return null;', `<p>${sentence(90)}.</p>`),
  };
  const keyTimes = Object.fromEntries(Object.keys(targets).map((k) => [k, []]));
  for (let round = 0; round <= ROUNDS; round++) {
    for (const [name, prepare] of Object.entries(targets)) {
      await prepare();
      await new Promise((r) => setTimeout(r, 300));
      await session.execute('window.__peers.record(); return null;');
      const got = await typeKeys();
      // The first round warms the engine and the caches up.
      if (round > 0) keyTimes[name].push(...got);
    }
  }
  await session.execute('window.__peers.close(); return null;');
  const typed = await session.execute('return document.querySelector("[data-role=body-html]").textContent.length;');
  console.log(`Keystrokes in a 50-page rich body (${bodyHtml.length} characters of HTML, ${typed} of text), key event to the next painted frame, ${ROUNDS} rounds of ${keysPerRound} keys:`);
  for (const [name, xs] of Object.entries(keyTimes)) console.log(`  ${name.padEnd(26)} ${fmt(xs)}`);
  const ours = keyTimes['compose form (ours)'];
  const floor = keyTimes['one-paragraph region'];
  console.log(`  floor (one paragraph): p95 under 16 ms: ${percentile(floor, 0.95) < 16 ? 'yes' : 'no'}`);
  console.log(`  ours / bare ${(median(ours) / median(keyTimes['bare editable region'])).toFixed(2)} (target <= 1.5), ours / ProseMirror ${(median(ours) / median(keyTimes['ProseMirror bare editor'])).toFixed(2)} (target <= 1), p95 under 16 ms: ${percentile(ours, 0.95) < 16 ? 'yes' : 'no'}`);
  console.log(`  load average: ${loadAverage()}`);

  // The composition is left without a draft.
  await step('document.querySelector(\'[data-action="compose.discard"]\').click();', 'document.querySelector("form[data-form=compose]") === null');
  }
  if (only !== 'keys') {

  // 2. Replying to the 5 MiB message, opened in the reading pane first.
  await step('document.querySelector(\'[data-component=message-row][data-message-id="m-big"]\').click();', 'document.querySelector(\'[data-action="message.reply"]\') !== null');
  await session.execute('window.__big = arguments[0]; return null;', bigHtml);
  const ourReply = [];
  const purify = [];
  let quoted = 0;
  for (let k = 0; k <= REPLIES; k++) {
    const a = await step(
      'document.querySelector(\'[data-action="message.reply"]\').click();',
      'document.querySelector("[data-role=body-html] blockquote") !== null',
    );
    quoted = await session.execute('return document.querySelector("[data-role=body-html]").innerHTML.length;');
    await step('document.querySelector(\'[data-action="compose.close"]\').click();', 'document.querySelector("form[data-form=compose]") === null && document.querySelector(\'[data-action="message.reply"]\') !== null');
    const b = await step('window.__peers.purifyAndInsert(window.__big);', 'true');
    await session.execute('window.__peers.close(); return null;');
    if (k > 0) {
      ourReply.push(a);
      purify.push(b);
    }
  }
  const x = median(ourReply);
  const y = median(purify);
  console.log(`"Répondre" to a ${(bigHtml.length / 1048576).toFixed(1)} MiB HTML message (quote of ${quoted} characters in the form), median of ${REPLIES} rounds, click to painted frame:`);
  console.log(`  reply form painted (ours)              ${x.toFixed(1).padStart(7)} ms   (all: ${ourReply.map((v) => v.toFixed(0)).join(', ')})`);
  console.log(`  DOMPurify 3.5.1 clean + insert         ${y.toFixed(1).padStart(7)} ms   (all: ${purify.map((v) => v.toFixed(0)).join(', ')})`);
  console.log(`  ratio ${(x / y).toFixed(2)} (target <= 2)`);
  console.log(`  load average: ${loadAverage()}`);
  }
} finally {
  await desktop.cleanup();
}
