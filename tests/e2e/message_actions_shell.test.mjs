// Message actions in the real quillane-desktop with the fake agent, by keyboard only: copying the
// open message to a folder and taking the copy back, moving it (remembered among the recent
// moves), tags, VIP, pin and mute, follow-up due dates (an EWS account), forwarding one as an
// attachment into the composer, a redirect held by the external-recipient check until confirmed,
// and sweeping a sender's messages to the trash.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { KEY, pressHandled, pressKeys, tabTo as tabToKey } from './keyboard.mjs';
import { cabinetScript, callsOf, focusOn, shot, startOnAccount } from './panel-session.mjs';

const FOLDERS = ['INBOX:inbox', 'Drafts:drafts', 'Sent:sent', 'Archive:archive', 'Junk:junk', 'Trash:trash', 'Projets:']
  .map((entry) => entry.split(':'))
  .map(([path, specialUse]) => ({ id: `account_cabinet:${path}`, accountId: 'account_cabinet', path, name: path, delimiter: '/', parentPath: null, specialUse: specialUse || null, subscribed: true }));

describe('message actions', () => {
  let desktop;
  let session;
  const keys = (...sequence) => pressKeys(session, ...sequence);
  const tabTo = (selector, backwards = false) => tabToKey(session, selector, backwards);
  const text = (selector) => session.execute('return document.querySelector(arguments[0])?.textContent ?? null;', selector);
  const waitText = (selector, wanted, what) => session.waitFor(`return document.querySelector(${JSON.stringify(selector)})?.textContent.includes(${JSON.stringify(wanted)}) === true;`, what);
  // The list's keys open what they select: Home the first row, End the last.
  const openRow = async (id, key) => {
    await focusOn(session, '[data-component=message-row]');
    await keys(key);
    await session.waitFor(`return document.querySelector('[data-component=reading-pane][data-message-id="${id}"] [data-role=move-copy]') !== null;`, `message ${id} open with its move form`);
  };

  before(async () => {
    const script = cabinetScript();
    script.page.folders = { account_cabinet: FOLDERS };
    // Follow-up dates are kept by Exchange and EWS accounts.
    script.page.accounts[0].account.protocol = 'ews';
    script.page.settings = { security: { warnExternalRecipients: true } };
    // A second message of the practice's secretariat, older: the sweep takes both.
    script.page.messages.account_cabinet.push({ ...script.page.messages.account_cabinet[1], id: 'm-3', uid: 3, messageId: '<garde-3@msp.invalid>', subject: 'Planning des gardes de février', date: '2026-12-10T09:00:00Z', flagged: false });
    ({ desktop, session } = await startOnAccount(script));
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 3;', 'the account inbox');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('a copy goes to the chosen folder, says so, and its undo takes back only the copy', async () => {
    await openRow('m-1', KEY.HOME);
    await tabTo('[data-role=move-copy] > summary');
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=move-copy]").open === true;', 'the move form open');
    await tabTo('[data-role=move-copy] select[name=destFolder]');
    await keys('Projets');
    await session.waitFor('return document.querySelector("[data-role=move-copy] select").value === "Projets";', 'Projets chosen');
    await tabTo('[data-role=move-copy] [data-action="message.copyTo"]');
    await keys(KEY.ENTER);
    await waitText('[data-role=copy-done]', 'Copie déposée dans « Projets » ; l’original reste en place.', 'the copy done');
    await waitText('[data-role=undo-action]', 'Copié', 'the undo offer');
    assert.equal(await session.execute('return document.querySelector("[data-role=move-copy] select").value;'), 'Projets', 'the redraw kept the choice');
    await shot(session, 'message-actions-copy.png');
    // The offer lasts 10 s: it sits just before the reading pane, a few Shift+Tab away (the call
    // log is read after, so that a loaded machine spends the 10 s on the keys alone).
    await tabTo('[data-action="messageList.undo"]', true);
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=undo-action]") === null;', 'the undo done');
    assert.deepEqual(await callsOf(session, 'copyMessage'), [{ accountId: 'account_cabinet', messageId: 'm-1', destFolder: 'Projets' }]);
    const removed = await callsOf(session, 'deleteMessage');
    assert.equal(removed.length, 1);
    assert.notEqual(removed[0].messageId, 'm-1');
  });

  test('a move takes the row away with an undo offer and is remembered among the recent moves', async () => {
    await tabTo('[data-role=move-copy] select[name=destFolder]');
    await keys('Archive');
    await session.waitFor('return document.querySelector("[data-role=move-copy] select").value === "Archive";', 'Archive chosen');
    await tabTo('[data-role=move-copy] button[type=submit]');
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-component=message-row][data-message-id=m-1]") === null && document.querySelector("[data-role=undo-action]")?.textContent.includes("Déplacé") === true;', 'the row moved');
    // The next row opens in its place (auto-advance), and the recent move is offered first there.
    await session.waitFor('return document.querySelector("[data-component=reading-pane][data-message-id=m-2] [data-role=move-copy]") !== null;', 'the next message open');
    const saved = (await callsOf(session, 'saveSettings')).map((p) => p.settings?.folders?.recentMoves).filter(Boolean);
    assert.deepEqual(saved.at(-1), [{ accountId: 'account_cabinet', path: 'Archive' }]);
    await session.waitFor('return document.querySelector("[data-role=move-copy] optgroup")?.label === "Récents";', 'the recent group');
    assert.deepEqual(await session.execute('return [...document.querySelectorAll("[data-role=move-copy] optgroup")].map((g) => [g.label, [...g.children].map((o) => o.value)]);'),
      [['Récents', ['Archive']], ['Tous les dossiers', ['Drafts', 'Sent', 'Archive', 'Junk', 'Trash', 'Projets']]]);
    await pressHandled(session, KEY.ESCAPE); // handled before the next case's keys
  });

  const menuCommand = async (action, before, after) => {
    await tabTo('[data-role=reading-more] > summary', true);
    if (!(await session.execute('return document.querySelector("[data-role=reading-more]").open;'))) await keys(KEY.ENTER);
    const button = `[data-role=reading-more] [data-action="${action}"]`;
    await tabTo(button);
    assert.equal(await text(button), before);
    await keys(KEY.ENTER);
    await waitText(button, after, `${action} done`);
  };
  const lastSaved = async (group, member) => (await callsOf(session, 'saveSettings')).map((p) => p.settings?.[group]?.[member]).filter(Boolean).at(-1);

  test('a tag is written on the message; VIP, pin and mute go to the settings the list follows', async () => {
    await tabTo('[data-role=message-tags-menu] > summary', true);
    await keys(KEY.ENTER);
    await tabTo('[data-role=message-tags-menu] [data-tag="$label1"]');
    assert.equal(await text('[data-role=message-tags-menu] [data-tag="$label1"]'), 'Important');
    await keys(KEY.ENTER);
    await session.waitFor(`return document.querySelector('[data-role=message-tags-menu] [data-tag="$label1"]').getAttribute('aria-checked') === 'true';`, 'the tag pressed');
    assert.deepEqual((await callsOf(session, 'setMessageFlags')).at(-1), { accountId: 'account_cabinet', messageId: 'm-2', flags: { tags: { $label1: true } } });
    await shot(session, 'message-actions-tags.png');

    await menuCommand('message.toggleVip', 'Ajouter aux VIP', 'Retirer des VIP');
    assert.deepEqual(await lastSaved('sorting', 'vipSenders'), ['secretariat@msp.invalid']);
    await menuCommand('message.togglePin', 'Épingler', 'Désépingler');
    assert.deepEqual(await lastSaved('sorting', 'pinnedMessages'), ['<garde-2@msp.invalid>']);
    await menuCommand('message.toggleMute', 'Ignorer la conversation', 'Ne plus ignorer la conversation');
    assert.deepEqual(await lastSaved('conversations', 'muted'), ['<garde-2@msp.invalid>']);
    await pressHandled(session, KEY.ESCAPE); // handled before the next case's keys
  });

  test('a due preset flags the message for tomorrow and the pane shows its due date', async () => {
    await tabTo('[data-role=follow-up-menu] > summary', true);
    await keys(KEY.ENTER);
    await tabTo('[data-role=follow-up-menu] [data-preset=tomorrow]');
    assert.match(await text('[data-role=follow-up-menu] [data-preset=tomorrow]'), /^Indicateur : demain \(.+\)$/);
    await keys(KEY.ENTER);
    const tomorrow = new Date();
    tomorrow.setDate(tomorrow.getDate() + 1);
    const day = `${tomorrow.getFullYear()}-${String(tomorrow.getMonth() + 1).padStart(2, '0')}-${String(tomorrow.getDate()).padStart(2, '0')}`;
    await session.waitFor(`return document.querySelector('[data-role=follow-up-menu] [data-preset=tomorrow]')?.getAttribute('aria-checked') === 'true';`, 'the preset pressed');
    assert.match(await text('[data-role=follow-up-state]'), /^Échéance : /);
    const flags = (await callsOf(session, 'setMessageFlags')).at(-1);
    assert.deepEqual(flags, { accountId: 'account_cabinet', messageId: 'm-2', flags: { flagged: true, flagDue: day } });
    await shot(session, 'message-actions-follow-up.png');
  });

  test('forward as attachment opens the composer with the message attached', async () => {
    await tabTo('[data-role=reading-more] > summary', true);
    if (!(await session.execute('return document.querySelector("[data-role=reading-more]").open;'))) await keys(KEY.ENTER);
    await tabTo('[data-role=reading-more] [data-action="message.forwardAsAttachment"]');
    assert.equal(await text('[data-role=reading-more] [data-action="message.forwardAsAttachment"]'), 'Transférer en pièce jointe');
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("form[data-form=compose]")?.textContent.includes("Planning des gardes de janvier.eml") === true;', 'the composer with the attachment');
    await shot(session, 'message-actions-forward-attachment.png');
    assert.deepEqual((await callsOf(session, 'getRawMessage')).map((p) => p.messageId), ['m-2']);
  });

  test('a redirect outside the practice waits for "Rediriger quand même", then leaves as it is', async () => {
    // The composer of the previous test is closed first.
    await tabTo('[data-action="compose.close"]', true);
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("form[data-form=compose]") === null && document.querySelector("[data-component=message-row]") !== null;', 'the composer closed');
    await openRow('m-2', KEY.HOME);
    await menuCommand('message.redirect', 'Rediriger', 'Rediriger');
    await tabTo('form[data-form="message.redirect.send"] input[name=recipients]');
    await keys('confrere@hopital.invalid', KEY.ENTER);
    await waitText('[data-role=redirect-checks]', 'Destinataires hors de votre domaine : confrere@hopital.invalid', 'the external-recipient check');
    assert.deepEqual(await callsOf(session, 'sendRaw'), []);
    await tabTo('[data-action="message.redirect.confirm"]', true);
    await keys(KEY.ENTER);
    await waitText('[data-role=redirect-done]', 'Message redirigé vers confrere@hopital.invalid.', 'the redirect done');
    const [sent] = await callsOf(session, 'sendRaw');
    assert.deepEqual(sent.message.to, ['confrere@hopital.invalid']);
    assert.match(sent.message.raw, /^Resent-From: dr\.martin@cabinet\.invalid\r\nResent-To: confrere@hopital\.invalid\r\n/);
  });

  test('sweeping asks first, then takes the sender’s messages of this folder to the trash', async () => {
    await menuCommand('message.sweep', 'Balayer', 'Balayer');
    await waitText('[data-role=sweep-confirm]', 'Messages de secretariat@msp.invalid dans ce dossier : 2. Les mettre tous dans la Corbeille ?', 'the question');
    await shot(session, 'message-actions-sweep.png');
    await tabTo('[data-action="message.confirmSweep"]', true);
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 0 && document.querySelector("[data-role=undo-action]") !== null;', 'the folder swept');
    assert.deepEqual((await callsOf(session, 'moveMessages')).at(-1), { accountId: 'account_cabinet', messageIds: ['m-2', 'm-3'], destFolder: 'Trash' });
  });
});
