// The mail screen's main road by keyboard in the real quillane-desktop with the fake agent: the
// list shows where Tab put the focus, a reply typed and sent leaves the focus on the open row, a
// new message opens on its recipients, a
// message deleted from the reading pane hands the focus to the next one (and its undo to the row
// brought back), and the move form names the special folders in French.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { KEY, pressKeys, tabTo as tabToKey } from './keyboard.mjs';
import { cabinetScript, callsOf, shot, startOnAccount } from './panel-session.mjs';

describe('mail screen by keyboard', () => {
  let desktop;
  let session;
  const keys = (...sequence) => pressKeys(session, ...sequence);
  const tabTo = (selector, backwards = false) => tabToKey(session, selector, backwards);
  const focusIs = (selector, what) => session.waitFor(`return document.activeElement?.matches(${JSON.stringify(selector)}) === true;`, what);
  const OPEN_ROW = (id) => `[data-component=message-row][data-message-id="${id}"][aria-selected=true]`;

  before(async () => {
    const script = cabinetScript();
    // A third message, so that a deletion has a next one to open.
    script.page.messages.account_cabinet.push({ ...script.page.messages.account_cabinet[1], id: 'm-3', uid: 3, messageId: '<garde-3@msp.invalid>', subject: 'Planning des gardes de février', date: '2026-12-10T09:00:00Z', flagged: false });
    ({ desktop, session } = await startOnAccount(script));
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 3;', 'the account inbox');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('Tab on the list shows a focus ring; Down opens the first message', async () => {
    await tabTo('[data-role=message-list]');
    const ring = await session.execute('const s = getComputedStyle(document.activeElement); return [s.outlineStyle, s.outlineWidth];');
    assert.deepEqual(ring, ['solid', '2px']);
    await keys(KEY.DOWN);
    await session.waitFor('return document.querySelector("[data-component=reading-pane][data-message-id=m-1] [data-action=\\"message.reply\\"]") !== null;', 'the first message open');
    await focusIs(OPEN_ROW('m-1'), 'the focus on the open row');
  });

  test('a reply opens with the focus in its body; once sent the focus is back on the open row', async () => {
    await tabTo('[data-component=reading-pane] [data-action="message.reply"]');
    await keys(KEY.ENTER);
    await focusIs('form[data-form=compose] [data-role=body-html]', 'the focus in the reply body');
    await keys('Bien reçu, merci.');
    await session.waitFor('return document.querySelector("form[data-form=compose] [data-role=body-html]").textContent.startsWith("Bien reçu, merci.");', 'the typed reply');
    await tabTo('form[data-form=compose] [data-action=send]', true);
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=send-notice]")?.textContent === "Message envoyé.";', 'the send notice');
    await focusIs(OPEN_ROW('m-1'), 'the focus back on the open row');
    const sent = await callsOf(session, 'sendMessage');
    assert.equal(sent.length, 1);
    assert.match(sent[0].message.html, /^Bien reçu, merci\./);
  });

  test('"Nouveau message" opens the composer with the focus in its empty "À"', async () => {
    await tabTo('[data-action="compose.new"]', true);
    await keys(KEY.ENTER);
    await focusIs('form[data-form=compose] input[name=to]', 'the focus in the recipients');
    await tabTo('form[data-form=compose] [data-action="compose.close"]');
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("form[data-form=compose]:not([data-motion])") === null || document.querySelector(".app-compose").hidden === true;', 'the composer closed');
    await focusIs(OPEN_ROW('m-1'), 'the focus back on the open row');
  });

  test('deleting from the reading pane hands the focus to the next message, and its undo to the row brought back', async () => {
    await tabTo('[data-component=reading-pane] [data-action="message.delete"]');
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-component=message-row][data-message-id=m-1]") === null && document.querySelector("[data-role=undo-action]") !== null;', 'the row deleted and the undo offered');
    await focusIs(OPEN_ROW('m-2'), 'the focus on the next message');
    await shot(session, 'mail-keyboard-deleted.png');
    await tabTo('[data-action="messageList.undo"]');
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-component=message-row][data-message-id=m-1]") !== null && document.querySelector("[data-role=undo-action]") === null;', 'the row brought back');
    await focusIs('[data-component=message-row][data-message-id][aria-selected=true]', 'the focus on the open row');
  });

  test('the move form names the special folders in French', async () => {
    await tabTo('[data-role=move-copy] > summary');
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=move-copy]").open === true && document.querySelector("[data-role=move-copy] option") !== null;', 'the move form open');
    const names = await session.execute('return [...document.querySelectorAll("[data-role=move-copy] option")].map((o) => o.textContent);');
    assert.deepEqual(names.filter((n) => ['Drafts', 'Sent', 'Junk', 'Trash'].includes(n)), [], names.join(', '));
    for (const name of ['Brouillons', 'Envoyés', 'Indésirables', 'Corbeille']) assert.ok(names.includes(name), names.join(', '));
    await shot(session, 'mail-keyboard-move.png');
    await keys(KEY.ESCAPE);
    await session.waitFor('return document.querySelector("[data-role=move-copy]").open === false;', 'the move form closed');
  });
});
