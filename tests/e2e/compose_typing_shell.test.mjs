// Typing into the compose body in the real quillane-desktop while the form is drawn again: a draft
// save answered mid-typing redraws the form ("Brouillon enregistré"), and the body keeps every key,
// its caret and its own nodes, focused or not.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from './harness.mjs';
import { KEY, pressKeys, tabTo as tabToKey } from './keyboard.mjs';

const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const { ENTER } = KEY;

describe('typing while the compose form is drawn again', () => {
  let desktop;
  let session;
  let log;

  const keys = (...sequence) => pressKeys(session, ...sequence);
  const tabTo = (selector, backwards = false) => tabToKey(session, selector, backwards);
  const drafts = () => readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l)).filter((c) => c.method === 'draftSave');
  const bodyText = () => session.execute('return document.querySelector("[data-role=body-html]").textContent;');
  const status = 'return document.querySelector("[data-role=compose-status]")?.textContent.includes("Brouillon enregistré") === true;';
  // Keys one by one with a pause between them, as a person types, so that a redraw falls between two.
  const typeSlowly = async (text) => {
    const actions = [];
    for (const ch of text) actions.push({ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch }, { type: 'pause', duration: 25 });
    await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions }] });
    await session.command('DELETE', '/actions');
  };
  // Marks the body's nodes, to tell later whether a redraw replaced them.
  const markBody = () => session.execute('const b = document.querySelector("[data-role=body-html]"); window.__kept = [b, ...b.querySelectorAll("*")]; return window.__kept.length;');
  const bodyKept = () => session.execute('const b = document.querySelector("[data-role=body-html]"); return window.__kept[0] === b && window.__kept.every((n) => n.isConnected && b.contains(n));');

  before(async () => {
    desktop = await startDesktop();
    log = join(desktop.home, 'calls.jsonl');
    const script = structuredClone(SEED);
    script.page.callLog = log;
    script.page.settings = { security: { undoSendSeconds: 0 } };
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 2;', 'the account inbox');
    await tabTo('[data-action="compose.new"]');
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("[data-role=body-html]") !== null;', 'the compose form');
    await tabTo('[data-role="body-html"]');
    // The caret at the end of a body that already holds some text.
    await session.execute(`const b = document.querySelector('[data-role=body-html]');
      b.innerHTML = '<p>Bonjour,</p><p>Suite à la consultation</p>';
      b.dispatchEvent(new Event('input', { bubbles: true }));
      const r = document.createRange(); r.selectNodeContents(b.lastChild); r.collapse(false);
      getSelection().removeAllRanges(); getSelection().addRange(r);
      return 1;`);
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('a draft saved while the body is typed into loses no key and keeps the caret', async () => {
    await markBody();
    // The save answers 300 ms late, while the keys below are being typed.
    await session.invoke('agent_call', { method: 'fakeSeed', params: { once: { draftSave: [{ delayMs: 300 }] } } });
    await session.execute('document.querySelector(\'form[data-form=compose] [data-action="save-draft"]\').click(); return 1;');
    const typed = ' de ce matin, le patient va mieux et reviendra dans huit jours.';
    await typeSlowly(typed);
    await session.waitFor(status, 'the draft-saved status');
    const expected = `Bonjour,Suite à la consultation${typed}`;
    await session.waitFor(`return document.querySelector("[data-role=body-html]").textContent === ${JSON.stringify(expected)};`, 'every key in the body');
    assert.equal(await session.execute('return document.activeElement?.getAttribute("data-role");'), 'body-html');
    assert.equal(await bodyKept(), true, 'the redraw replaced nodes of the body');
    // The caret is still at the end: a last key lands after the rest.
    await keys('!');
    await session.waitFor(`return document.querySelector("[data-role=body-html]").textContent === ${JSON.stringify(`${expected}!`)};`, 'the last key at the end');
    // The draft holds what the form held when it was saved, at least the text before the click.
    assert.match(drafts().at(-1).params.draft.fields.bodyText, /Suite à la consultation/);
  });

  test('a redraw while the focus is elsewhere leaves the body as typed', async () => {
    const typed = await bodyText();
    await markBody();
    // From the body into the subject by keyboard, then a save that fails: the form shows the error.
    await tabTo('form[data-form=compose] [name="subject"]', true);
    await keys('Suivi');
    await session.waitFor('return document.querySelector("[name=subject]").value === "Suivi";', 'the subject typed');
    await session.invoke('agent_call', { method: 'fakeSeed', params: { once: { draftSave: [{ error: { message: 'disque plein' } }] } } });
    await tabTo('form[data-form=compose] [data-action="save-draft"]', true);
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("[data-role=compose-status] [role=alert]")?.textContent.includes("disque plein") === true;', 'the error shown');
    assert.equal(await bodyText(), typed);
    assert.equal(await bodyKept(), true, 'the redraw replaced nodes of the body');
    // Saved again: the draft holds the body as typed and the subject.
    await keys([ENTER]);
    await session.waitFor(status, 'the draft-saved status');
    const saved = drafts().at(-1).params.draft.fields;
    assert.equal(saved.subject, 'Suivi');
    assert.match(saved.bodyText, /Suite à la consultation de ce matin, le patient va mieux et reviendra dans huit jours\.!/);
    assert.equal(await bodyKept(), true, 'the redraw replaced nodes of the body');
  });
});
