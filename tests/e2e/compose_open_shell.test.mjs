// The composer opening in the real quillane-desktop with the fake agent: where the keyboard starts
// (the To field of a new message; the body of a reply at its start, above the quote), whatever held
// the focus before, and the word count, which shows the body's words through an attachment added.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from './harness.mjs';
import { KEY, pressKeys } from './keyboard.mjs';

const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const { ESCAPE } = KEY;

describe('the composer as it opens', () => {
  let desktop;
  let session;

  const keys = (...sequence) => pressKeys(session, ...sequence);
  const focused = () => session.execute('const a = document.activeElement; return a ? (a.getAttribute("name") || a.getAttribute("data-role") || a.tagName) : null;');
  // The focus on a message row, which stays on screen as the composer opens: only the composer
  // itself can then move the keyboard into the form.
  const focusRow = () => session.execute('const row = document.querySelector("[data-role=message-list] > [data-component=message-row]"); row.focus(); return document.activeElement === row;');
  const closeForm = async () => {
    await session.execute('document.querySelector("form[data-form=compose] [data-action=\\"compose.discard\\"]").click(); return 1;');
    await session.waitFor('return document.querySelector("form[data-form=compose]:not([data-motion])") === null && document.querySelector("[data-action=\\"compose.new\\"]:not([hidden])") !== null;', 'the composer closed');
  };

  before(async () => {
    desktop = await startDesktop();
    const script = structuredClone(SEED);
    script.page.settings = { security: { undoSendSeconds: 0 } };
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 2;', 'the account inbox');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('a new message starts in the To field', async () => {
    assert.equal(await focusRow(), true);
    await session.execute('document.querySelector("[data-action=\\"compose.new\\"]").click(); return 1;');
    await session.waitFor('return document.activeElement?.getAttribute("name") === "to";', 'the To field focused');
    await keys('confrere@clinique.invalid');
    await session.waitFor('return document.querySelector("[name=to]").value === "confrere@clinique.invalid";', 'the address typed into To');
    await keys([ESCAPE]);
    await closeForm();
  });

  test('a reply starts in the body, at its start above the quote', async () => {
    assert.equal(await focusRow(), true);
    // The reading pane's reply button, as that pane draws it.
    await session.execute(`
      const b = document.createElement('button');
      b.type = 'button'; b.textContent = 'Répondre';
      b.setAttribute('data-action', 'message.reply'); b.setAttribute('data-message-id', 'm-1'); b.setAttribute('data-account-id', 'account_cabinet');
      document.querySelector('.app-compose-bar').append(b); b.click(); b.remove(); return 1;`);
    await session.waitFor('return document.querySelector("form[data-form=compose][data-mode=reply] blockquote") !== null && document.activeElement?.getAttribute("data-role") === "body-html";', 'the reply body focused');
    // Nothing of the body lies before the caret.
    const before = await session.execute(`const body = document.querySelector('[data-role=body-html]');
      const range = document.createRange(); range.selectNodeContents(body);
      const caret = getSelection().getRangeAt(0); range.setEnd(caret.startContainer, caret.startOffset);
      return { collapsed: caret.collapsed, text: range.toString(), inBody: body.contains(caret.startContainer) };`);
    assert.deepEqual(before, { collapsed: true, text: '', inBody: true });
    await keys('Merci');
    await session.waitFor('return document.querySelector("[data-role=body-html]").textContent.startsWith("Merci");', 'the reply typed at the start');
    assert.equal(await session.execute('const b = document.querySelector("[data-role=body-html]"); return b.textContent.indexOf("Merci") < b.textContent.indexOf(b.querySelector("blockquote").textContent);'), true);
    await closeForm();
  });

  test('the word count shows the body’s words after a file is attached', async () => {
    await session.execute('document.querySelector("[data-action=\\"compose.new\\"]").click(); return 1;');
    await session.waitFor('return document.activeElement?.getAttribute("name") === "to";', 'the To field focused');
    await session.execute(`const b = document.querySelector('[data-role=body-html]');
      b.innerHTML = '<p>Voici le compte rendu</p>';
      b.dispatchEvent(new Event('input', { bubbles: true })); return 1;`);
    const counted = 'return document.querySelector("data[data-count=words]").value === "4" && document.querySelector("data[data-count=words]").textContent === "4";';
    await session.waitFor(counted, 'four words counted');
    // A file dropped on the form.
    await session.execute(`const data = new DataTransfer();
      data.items.add(new File(['%PDF-1.4'], 'compte-rendu.pdf', { type: 'application/pdf' }));
      const form = document.querySelector('form[data-form=compose]');
      form.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true })); return 1;`);
    await session.waitFor('return document.querySelector("[data-role=attachments-list] .ql-attachment-name")?.textContent === "compte-rendu.pdf";', 'the file attached');
    // Two frames after the redraw the count is still the body's.
    await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
    assert.deepEqual(await session.execute('return [...document.querySelectorAll("[data-role=compose-word-count] data")].map((d) => d.textContent);'), ['4', '21']);
    await closeForm();
  });
});
