// Message actions reached from the list in the real quillane-desktop with the fake agent, by
// keyboard only: move and tags from a row's context menu, the "v" key on the move form, a VIP
// sender losing the first-contact tip, cleaning up a conversation and the whole folder (replies
// that quote their question in full), and a draft of the server opened for editing in the
// composer.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { KEY, pressKeys, tabTo as tabToKey } from './keyboard.mjs';
import { cabinetScript, callsOf, focusOn, shot, startOnAccount } from './panel-session.mjs';

const F10 = '\uE03A';
const FOLDERS = ['INBOX:inbox', 'Drafts:drafts', 'Sent:sent', 'Archive:archive', 'Junk:junk', 'Trash:trash', 'Projets:']
  .map((entry) => entry.split(':'))
  .map(([path, specialUse]) => ({ id: `account_cabinet:${path}`, accountId: 'account_cabinet', path, name: path, delimiter: '/', parentPath: null, specialUse: specialUse || null, subscribed: true }));

// Two exchanges, each a question and a reply that quotes it whole.
const exchange = (id, subject, from, day, question, answer) => [
  { id: `${id}-1`, uid: 0, folder: 'INBOX', messageId: `<${id}-1@cabinet.invalid>`, subject, from, to: ['dr.martin@cabinet.invalid'], date: `2026-12-${day}T09:00:00Z`, seen: true, body: { text: question } },
  {
    id: `${id}-2`, uid: 0, folder: 'INBOX', messageId: `<${id}-2@cabinet.invalid>`, inReplyTo: `<${id}-1@cabinet.invalid>`, references: [`<${id}-1@cabinet.invalid>`],
    subject: `Re: ${subject}`, from, to: ['dr.martin@cabinet.invalid'], date: `2026-12-${day}T15:00:00Z`, seen: true,
    body: { text: `${answer}\n\nLe ${day}/12, ${from} a écrit :\n${question.split('\n').map((l) => `> ${l}`).join('\n')}\n` },
  },
];

describe('message actions from the list', () => {
  let desktop;
  let session;
  const keys = (...sequence) => pressKeys(session, ...sequence);
  const tabTo = (selector, backwards = false) => tabToKey(session, selector, backwards);
  const waitText = (selector, wanted, what) => session.waitFor(`return document.querySelector(${JSON.stringify(selector)})?.textContent.includes(${JSON.stringify(wanted)}) === true;`, what);
  const rows = () => session.execute('return [...document.querySelectorAll("[data-role=message-list] > [data-component=message-row]")].map((r) => r.getAttribute("data-message-id"));');
  // Down through the open context menu until the item is focused.
  const menuTo = async (selector) => {
    for (let i = 0; i < 12; i++) {
      if (await session.execute('return document.activeElement?.matches(arguments[0]) === true;', selector)) return;
      const before = await session.execute('return document.activeElement?.textContent ?? "";');
      await keys(KEY.DOWN);
      await session.waitFor(`return (document.activeElement?.textContent ?? "") !== ${JSON.stringify(before)};`, 'the next menu item');
    }
    throw new Error(`no menu item ${selector}`);
  };
  const openMenuOn = async (rowId) => {
    await focusOn(session, `[data-component=message-row][data-message-id="${rowId}"]`);
    await keys([KEY.SHIFT, F10]);
    await session.waitFor('return document.activeElement?.closest("[data-component=message-context-menu]") != null;', 'the context menu focused');
  };
  const openRow = async (key, id) => {
    await focusOn(session, '[data-component=message-row]');
    await keys(key);
    await session.waitFor(`return document.querySelector('[data-component=reading-pane][data-message-id="${id}"] [data-role=move-copy]') !== null;`, `message ${id} open`);
  };

  before(async () => {
    const script = cabinetScript();
    script.page.folders = { account_cabinet: FOLDERS };
    script.page.messages.account_cabinet.push(
      ...exchange('garde', 'Garde du 3 janvier', 'Dr Petit <petit@msp.invalid>', '15', 'Pouvez-vous confirmer la garde du 3 janvier ?\n\nDr Petit', 'Oui, je confirme.'),
      ...exchange('vaccins', 'Commande de vaccins', 'Pharmacie du Marché <officine@pharmacie.invalid>', '12', 'Merci de valider la commande de vaccins grippe.\n\nLa pharmacie', 'Commande validée, livraison jeudi.'),
      { id: 'd-1', uid: 0, folder: 'Drafts', messageId: '<brouillon-1@cabinet.invalid>', subject: 'Courrier au Dr Lenoir', from: 'dr.martin@cabinet.invalid', to: ['lenoir@hopital.invalid'], date: '2026-12-18T18:00:00Z', seen: true, body: { text: 'Cher confrère,\n\nJe vous adresse Mme Durand.' } },
    );
    script.page.messages.account_cabinet.forEach((m, i) => (m.uid = i + 1));
    script.page.settings = { sorting: { groupThreads: true } };
    ({ desktop, session } = await startOnAccount(script));
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 4;', 'the inbox: two messages, two conversations');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('a row’s context menu opens the move form on the row’s message, and the move is made', async () => {
    await openMenuOn('m-1');
    await menuTo('[data-open-popup=move-copy]');
    assert.equal(await session.execute('return document.activeElement.textContent;'), 'Déplacer ou copier…');
    await shot(session, 'message-actions-list-menu.png');
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-component=reading-pane][data-message-id=m-1] [data-role=move-copy]")?.open === true && document.activeElement?.matches("[data-role=move-copy] select[name=destFolder]") === true;', 'the move form open on its folders');
    await keys('Projets');
    await session.waitFor('return document.querySelector("[data-role=move-copy] select").value === "Projets";', 'Projets chosen');
    await tabTo('[data-role=move-copy] button[type=submit]');
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-component=message-row][data-message-id=m-1]") === null && document.querySelector("[data-role=undo-action]")?.textContent.includes("Déplacé") === true;', 'the row moved');
    assert.deepEqual((await callsOf(session, 'moveMessages')).at(-1), { accountId: 'account_cabinet', messageIds: ['m-1'], destFolder: 'Projets' });
    // The next row opens in its place.
    await session.waitFor('return document.querySelector("[data-component=reading-pane][data-message-id=m-2] [data-role=move-copy]") !== null;', 'the next message open');
  });

  test('"v" opens the open message’s move form, and the menu’s "Étiqueter…" its tags', async () => {
    await focusOn(session, '[data-component=message-row][data-message-id=m-2]');
    await keys('v');
    await session.waitFor('return document.querySelector("[data-role=move-copy]").open === true && document.activeElement?.matches("[data-role=move-copy] select[name=destFolder]") === true;', 'the move form open by "v"');
    await shot(session, 'message-actions-list-v.png');
    await keys(KEY.ESCAPE);
    await session.waitFor('return document.querySelector("[data-role=move-copy]").open === false && document.activeElement?.matches("[data-role=move-copy] > summary") === true;', 'the form closed');

    await openMenuOn('m-2');
    await menuTo('[data-open-popup=tags]');
    assert.equal(await session.execute('return document.activeElement.textContent;'), 'Étiqueter…');
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=message-tags-menu]")?.open === true && document.activeElement?.getAttribute("data-tag") === "$label1";', 'the tags open on the first tag');
    await keys(KEY.ENTER);
    await session.waitFor(`return document.querySelector('[data-role=message-tags-menu] [data-tag="$label1"]').getAttribute('aria-checked') === 'true';`, 'the tag set');
    assert.deepEqual((await callsOf(session, 'setMessageFlags')).at(-1), { accountId: 'account_cabinet', messageId: 'm-2', flags: { tags: { $label1: true } } });
    await keys(KEY.ESCAPE);
    await session.waitFor('return document.querySelector("[data-role=message-tags-menu]").open === false;', 'the tags closed');
  });

  test('making the sender a VIP takes away the first-contact tip', async () => {
    await waitText('[data-component=message-protection]', 'Premier message de cet expéditeur', 'the first-contact tip');
    await tabTo('[data-role=reading-more] > summary');
    await keys(KEY.ENTER);
    await tabTo('[data-role=reading-more] [data-action="message.toggleVip"]');
    assert.equal(await session.execute('return document.activeElement.textContent;'), 'Ajouter aux VIP');
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=reading-more] [data-action=\\"message.toggleVip\\"]")?.textContent === "Retirer des VIP";', 'the sender a VIP');
    await session.waitFor('return document.querySelector("[data-component=message-protection]")?.textContent.includes("Premier message") !== true;', 'the tip gone');
    await keys(KEY.ESCAPE);
    await session.waitFor('return document.querySelector("[data-role=reading-more]").open === false;', 'the menu closed');
  });

  test('cleaning up a conversation takes away the question its reply quotes whole', async () => {
    await openRow(KEY.END, 'vaccins-2');
    await tabTo('[data-role=reading-more] > summary', true);
    await keys(KEY.ENTER);
    await tabTo('[data-role=reading-more] [data-action="message.cleanUpConversation"]');
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=undo-action]")?.textContent.includes("Placé dans la Corbeille") === true;', 'the clean-up done');
    assert.deepEqual((await callsOf(session, 'moveMessages')).at(-1), { accountId: 'account_cabinet', messageIds: ['vaccins-1'], destFolder: 'Trash' });
    await session.waitFor('const row = document.querySelector("[data-component=message-row][data-message-id=vaccins-2]"); return row !== null && row.querySelector("[data-role=thread-count]") === null;', 'the conversation down to its reply');
  });

  test('cleaning up the folder takes the other quoted question, then finds nothing more', async () => {
    const cleanUp = async () => {
      await tabTo('[data-role=list-more-menu] > summary', true);
      if (!(await session.execute('return document.querySelector("[data-role=list-more-menu]").open;'))) await keys(KEY.ENTER);
      await tabTo('[data-role=list-more-menu] [data-action="messageList.cleanUpFolder"]');
      assert.equal(await session.execute('return document.activeElement.textContent;'), 'Nettoyer le dossier');
      await keys(KEY.ENTER);
    };
    await focusOn(session, '[data-component=message-row]');
    await cleanUp();
    await session.waitFor('return document.querySelector("[data-role=undo-action]")?.textContent.includes("Placé dans la Corbeille") === true;', 'the folder cleaned');
    await session.waitFor('return document.querySelector("[data-component=message-row][data-message-id=garde-2]") !== null;', 'the list reloaded');
    assert.deepEqual((await callsOf(session, 'moveMessages')).at(-1), { accountId: 'account_cabinet', messageIds: ['garde-1'], destFolder: 'Trash' });
    await cleanUp();
    await waitText('[data-role=clean-up-folder-outcome]', 'Rien à nettoyer : aucun message de ce dossier n’est entièrement cité par une réponse', 'nothing more to clean up');
    await shot(session, 'message-actions-list-clean-up.png');
    assert.equal((await callsOf(session, 'moveMessages')).length, 3, 'the second clean-up moved nothing');
    assert.deepEqual(await rows(), ['m-2', 'garde-2', 'vaccins-2']);
  });

  test('a draft of the server opens in the composer for editing', async () => {
    await tabTo('[data-action="folder.select"][data-folder-path="Drafts"]', true);
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-component=message-row][data-message-id=d-1]") !== null;', 'the drafts listed');
    await openRow(KEY.HOME, 'd-1');
    await tabTo('[data-component=reading-pane-toolbar] [data-action="message.editDraft"]');
    assert.equal(await session.execute('return document.activeElement.textContent;'), 'Modifier le brouillon');
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("form[data-form=compose] input[name=subject]")?.value === "Courrier au Dr Lenoir";', 'the draft in the composer');
    await session.waitFor('return document.querySelector("form[data-form=compose]")?.textContent.includes("lenoir@hopital.invalid") === true || [...document.querySelectorAll("form[data-form=compose] input")].some((i) => i.value.includes("lenoir@hopital.invalid"));', 'its recipient');
    await shot(session, 'message-actions-list-edit-draft.png');
    assert.deepEqual((await callsOf(session, 'getMessage')).filter((p) => p.messageId === 'd-1').length > 0, true);
  });
});
