// "Envoyer" on a 50-page message in the real quillane-desktop with the fake agent: from the click
// to the before-send section painted (every check running: sensitive numbers over the whole text,
// external recipients, mail tips through the agent, visible recipients, the attachment words),
// beside the same click with every warning word already confirmed, which runs the same pipeline
// without the checks up to the agent's answer (a refusal, so the form stays for the next round).
// The message: about 25,000 words of own text with 2,000 digit groups (phones, dates, references)
// and a quoted reply of 5,000 lines. Beside them, the checked send after a letter was really added
// to the body, so nothing the page read of the body before still holds. Prints the figures and the
// steps of the checked send from the page's marks; asserts nothing about speed.
// Usage: node run.mjs <quillane-desktop> <fake agent> [rounds]
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startDesktop, tempDir } from '../../tests/e2e/harness.mjs';
import { loadAverage, median, paintStepScript } from '../startup/measure.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [shell, fakeAgent, roundsArg] = process.argv.slice(2);
const rounds = Math.max(3, Number(roundsArg ?? 7));
const ALL = 'without-subject sensitive-data external-recipients mail-tips visible-recipients without-attachment';

// The body, the same every round: paragraphs of words with digit groups, then the quote.
let seed = 7;
const rand = (n) => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
};
const WORDS = 'patient bilan traitement examen résultat consultation suivi tension douleur semaine rendez-vous ordonnance dossier analyse médecin cabinet hôpital retour contrôle prise'.split(' ');
const pad = (n) => String(n).padStart(2, '0');
const digits = () => {
  const k = rand(3);
  if (k === 0) return `0${1 + rand(9)} ${pad(rand(100))} ${pad(rand(100))} ${pad(rand(100))} ${pad(rand(100))}`;
  if (k === 1) return `${pad(1 + rand(28))}/${pad(1 + rand(12))}/2027`;
  return `REF-2027-${String(rand(10000)).padStart(4, '0')}`;
};
const paragraphs = [];
let words = 0;
let groups = 0;
while (words < 25000) {
  const parts = [];
  for (let i = 0; i < 120; i++) {
    if (groups < 2000 && rand(12) === 0) {
      parts.push(digits());
      groups++;
    } else parts.push(WORDS[rand(WORDS.length)]);
    words++;
  }
  paragraphs.push(`<p>${parts.join(' ')}.</p>`);
}
const quote = Array.from({ length: 5000 }, (_, i) => `Ligne ${i + 1} du message d'origine, ${WORDS[rand(WORDS.length)]} ${WORDS[rand(WORDS.length)]}`).join('<br>');
const body = `${paragraphs.join('')}<br><br><p>Le 18 décembre 2026 à 08:12, Laboratoire a écrit :</p><blockquote>${quote}</blockquote>`;

const desktop = await startDesktop();
const dir = tempDir('quillane-bench-compose-');
const scriptFile = join(dir, 'script.json');
const script = JSON.parse(readFileSync(join(here, '../../tests/fake-agent/seeds/cabinet.json'), 'utf8'));
script.page.settings = { security: { undoSendSeconds: 0, warnExternalRecipients: true } };
// Every confirmed send is refused, so the form stays open for the next round.
script.page.once = { sendMessage: Array.from({ length: 2 * rounds + 4 }, () => ({ error: { message: '550 refusé pour la mesure' } })) };
writeFileSync(scriptFile, JSON.stringify(script));


const checked = [];
const confirmed = [];
const changed = [];
const steps = { read: [], checks: [], draw: [], paint: [] };
const changedSteps = { read: [], checks: [], draw: [], paint: [] };
try {
  const session = await desktop.session(shell, { env: { QUILLANE_AGENT_ENTRY: fakeAgent, QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT: scriptFile } });
  await session.waitFor('return document.querySelector("[data-component=message-row]") !== null;', 'the inbox', 120000);
  const step = async (act, done) => {
    const r = await session.executeAsync(paintStepScript(act, done));
    if ('err' in r) throw new Error(r.err);
    return r.ok;
  };
  await step('document.querySelector(\'[data-action="compose.new"]\').click();', 'document.querySelector("form[data-form=compose]") !== null');
  await session.execute(`const f = document.querySelector('form[data-form=compose]');
    f.querySelector('[name=to]').value = 'confrere@clinique.invalid';
    f.querySelector('[data-role=body-html]').innerHTML = arguments[0];
    f.querySelector('[data-role=body-html]').dispatchEvent(new Event('input', { bubbles: true }));
    return null;`, body);
  const sectionGone = 'document.querySelector("[data-role=before-send]") === null';
  const settled = 'document.querySelector("[data-action=send]") && !document.querySelector("[data-action=send]").hasAttribute("aria-disabled")';
  // A keystroke's input event before each click, so every send reads the whole body again.
  const typed = 'document.querySelector("[data-role=body-html]").dispatchEvent(new Event("input", { bubbles: true }));';
  // A letter really added to the body: what the page cleaned and read of it before is stale.
  const edited = `document.querySelector("[data-role=body-html] p").firstChild.appendData("x"); ${typed}`;
  const check = () => step('document.querySelector(\'form[data-form=compose] [data-action="send"]\').click();', `document.querySelector("[data-role=before-send]") !== null && ${settled}`);
  // Every word confirmed: the pipeline goes on to the agent, which refuses.
  const confirm = () => step(
    `const btn = document.querySelector('[data-role=before-send-anyway]'); btn.setAttribute('data-confirm', ${JSON.stringify(ALL)}); btn.click();`,
    `document.querySelector("[data-role=compose-status] [role=alert]") !== null && ${sectionGone} && ${settled}`,
  );
  // The steps of the last send, from the page's marks: the form read, the checks (with the wait
  // for the agent's tips), the redraw, and from there to the frame painted.
  const marks = () => session.execute(`const at = (n) => performance.getEntriesByName(n, 'mark').at(-1)?.startTime ?? NaN;
    return ['compose.send.start', 'compose.send.read', 'compose.send.checked', 'compose.form.drawn'].map(at);`);
  for (let k = 0; k < rounds + 1; k++) {
    await session.execute(`${typed} return null;`);
    const a = await check();
    const [start, read, checks, drawn] = await marks();
    await session.execute(`${typed} return null;`);
    const b = await confirm();
    await session.execute(`${edited} return null;`);
    const c = await check();
    const after = await marks();
    await session.execute(`${typed} return null;`);
    await confirm();
    if (k > 0) {
      checked.push(a);
      confirmed.push(b);
      changed.push(c);
      const note = (into, [start, read, checks, drawn], total) => {
        const known = start !== null;
        into.read.push(known ? read - start : null);
        into.checks.push(known ? checks - read : null);
        into.draw.push(known ? drawn - checks : null);
        into.paint.push(known ? total - (drawn - start) : null);
      };
      note(steps, [start, read, checks, drawn], a);
      note(changedSteps, after, c);
    }
  }
  const shown = await session.execute('return document.querySelector("[data-role=body-html]").textContent.length;');
  const x = median(checked);
  const y = median(confirmed);
  const all = (xs) => xs.map((v) => v.toFixed(0)).join(', ');
  console.log(`"Envoyer" on a message of ${words} words, ${groups} digit groups and a 5,000-line quote (${shown} characters), median of ${rounds} rounds, click to painted frame:`);
  console.log(`  with the checks (to the before-send section)   ${x.toFixed(1).padStart(7)} ms   (all: ${all(checked)})`);
  // A program without the marks (an older build) has no steps to show.
  const show = (of) => {
    if (of.read.every((v) => v !== null)) console.log(`    form read ${median(of.read).toFixed(1)} ms, checks ${median(of.checks).toFixed(1)} ms, redraw ${median(of.draw).toFixed(1)} ms, then to the painted frame ${median(of.paint).toFixed(1)} ms`);
  };
  show(steps);
  console.log(`  the same after a letter added to the body       ${median(changed).toFixed(1).padStart(7)} ms   (all: ${all(changed)})`);
  show(changedSteps);
  console.log(`  every word confirmed (to the agent's answer)   ${y.toFixed(1).padStart(7)} ms   (all: ${all(confirmed)})`);
  console.log(`  ratio ${(x / y).toFixed(2)} (target <= 1.5), checks case under 100 ms: ${x < 100 ? 'yes' : 'no'}`);
  console.log(`load average: ${loadAverage()}`);
} finally {
  await desktop.cleanup();
}
