// The contacts panel's duplicates in the real quillane-desktop with the fake agent, by keyboard
// only: the suggestion banner, the dialog with its reasons, previews and conflicts, one merge that
// keeps the rest in the dialog, its undo restoring contacts and groups, a selection made with
// Control and merged, "Plus tard", French texts, and screenshots.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { cabinetScript, focusOn, shot, startOnAccount } from './panel-session.mjs';
import { KEY, pressKeys } from './keyboard.mjs';


const person = (id, displayName, address, extra = {}) => ({ id, displayName, emails: address ? [{ address, label: null }] : [], phones: [], groupIds: [], source: 'local', ...extra });

describe('contacts duplicates', () => {
  let desktop;
  let session;
  const focus = (selector) => focusOn(session, selector);
  const activate = async (selector, ...modifiers) => {
    await focus(selector);
    await pressKeys(session, [...modifiers, KEY.ENTER]);
  };
  const noticeIs = (text) => session.waitFor(`return document.querySelector("[data-role=contacts-notice]")?.firstChild?.textContent.trim() === ${JSON.stringify(text)};`, text);
  const names = () => session.execute('return [...document.querySelectorAll("[data-role=contacts-list] .contacts-row-name")].map((n) => n.textContent);');

  before(async () => {
    const script = cabinetScript();
    script.page.contacts = [
      person('c-1', 'Zoé Abel', 'zoe.abel@cabinet.invalid', { organization: 'Cabinet Abel', groupIds: ['g-1'], phones: [{ number: '01 23 45 67 89', label: 'work' }] }),
      person('c-2', 'Z. Abel', 'zoe.abel@cabinet.invalid', { organization: 'MSP du Centre', groupIds: ['g-3'] }),
      person('c-3', 'Élodie Durand', 'e.durand@msp.invalid'),
      person('c-4', 'Elodie Durand', 'elodie@perso.invalid', { groupIds: ['g-2'] }),
      person('c-5', 'Bruno Martin', 'bruno@labo.invalid'),
      person('c-6', 'B. Martin', 'b.martin@labo.invalid'),
    ];
    script.page.contactGroups = [{ id: 'g-1', name: 'Équipe de garde', contactIds: ['c-1'] }, { id: 'g-2', name: 'Infirmières', contactIds: ['c-4'] }, { id: 'g-3', name: 'Secrétariat', contactIds: ['c-2'] }];
    ({ desktop, session } = await startOnAccount(script, 1400, 950));
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the banner offers the check; the dialog shows reasons, the card after the merge and its conflicts', async () => {
    await activate('button[data-action="app.panel"][data-panel="contacts"]');
    await session.waitFor('return document.querySelector("[data-role=contacts-duplicate-banner] p")?.textContent === "2 doublons possibles dans votre carnet.";', 'the banner');
    await activate('[data-role=contacts-duplicate-banner] [data-action="contacts.duplicates"]');
    await session.waitFor('return document.querySelectorAll("[data-role=duplicate-group]").length === 2;', 'two groups');
    const dialog = await session.execute(`return {
      title: document.querySelector("#contacts-duplicates-title").textContent,
      reasons: [...document.querySelectorAll("[data-role=duplicate-group] h3")].map((h) => h.textContent),
      conflicts: [...document.querySelectorAll(".contacts-duplicate-conflicts li")].map((l) => l.textContent),
      all: document.querySelector("[data-action='contacts.duplicates.mergeAll']").textContent,
    };`);
    assert.equal(dialog.title, 'Doublons du carnet d’adresses');
    assert.deepEqual(dialog.reasons, ['Même adresse mail : zoe.abel@cabinet.invalid', 'Même nom : Élodie Durand']);
    assert.ok(dialog.conflicts.includes('Nom affiché : « Zoé Abel » est conservé, « Z. Abel » est écarté.'), dialog.conflicts.join(' | '));
    assert.equal(dialog.all, 'Tout fusionner (2)');
    await shot(session, 'contacts-duplicates.png');
  });

  test('one merge keeps the other group in the dialog; undo restores the contacts and their groups', async () => {
    await activate('[data-action="contacts.duplicates.merge"][data-duplicate-index="0"]');
    await noticeIs('Rapprochements fusionnés : 1. Fiches en double supprimées : 1.');
    assert.equal(await session.execute('return document.querySelectorAll("[data-role=duplicate-group]").length;'), 1);
    await activate('[data-action="contacts.duplicates.close"]');
    await session.waitFor('return document.querySelector("[data-role=contacts-duplicates]") === null;', 'the dialog closed');
    assert.ok(!(await names()).includes('Z. Abel'));
    await activate('[data-action="contacts.duplicates.undo"]');
    await noticeIs('Fusion annulée : les fiches d’origine sont rétablies.');
    await session.waitFor('return [...document.querySelectorAll("[data-role=contacts-list] .contacts-row-name")].some((n) => n.textContent === "Z. Abel");', 'Z. Abel back');
    const saved = (await session.invoke('agent_call', { method: 'fakeCallLog', params: {} })).ok;
    const order = saved.filter((c) => ['addressBookSave', 'addressBookDelete'].includes(c.method)).map((c) => `${c.method}:${c.params.contact?.id ?? c.params.id}`);
    assert.deepEqual(order.slice(0, 2), ['addressBookSave:c-1', 'addressBookDelete:c-2'], 'the merged card is saved before anything is removed');
    const lastOf = (id) => saved.filter((c) => c.method === 'addressBookGroupSave').map((c) => c.params.group).filter((g) => g.id === id).pop();
    assert.deepEqual(saved.filter((c) => c.method === 'addressBookGroupSave').map((c) => c.params.group).find((g) => g.id === 'g-3').contactIds, ['c-1'], 'the merged card joined the other card\'s group');
    assert.deepEqual(lastOf('g-3').contactIds, ['c-2'], 'undo gave the group back its card');
    assert.equal(saved.filter((c) => c.method === 'addressBookSave' && c.params.contact.id === 'c-2').length, 1, 'the removed card saved back');
  });

  test('Control with Enter selects two cards; their merge goes through the dialog as chosen cards', async () => {
    await activate('[data-role=contacts-list] .contacts-row[data-contact-id="c-5"]');
    await activate('[data-role=contacts-list] .contacts-row[data-contact-id="c-6"]', KEY.CTRL);
    await session.waitFor('return document.querySelector("[data-role=contacts-selection] p")?.textContent === "2 fiches sélectionnées";', 'two selected');
    await activate('[data-action="contacts.mergeSelected"]');
    await session.waitFor('return document.querySelector("[data-role=duplicate-group] h3")?.textContent === "Fiches choisies (2)";', 'the chosen cards');
    await activate('[data-action="contacts.duplicates.merge"][data-duplicate-index="0"]');
    await noticeIs('Rapprochements fusionnés : 1. Fiches en double supprimées : 1.');
    const left = await names();
    assert.equal(left.filter((n) => /Martin/.test(n)).length, 1);
  });

  test('"Plus tard" hides the banner', async () => {
    await session.waitFor('return document.querySelector("[data-role=contacts-duplicate-banner]") !== null;', 'the banner again');
    await activate('[data-action="contacts.duplicates.later"]');
    await session.waitFor('return document.querySelector("[data-role=contacts-duplicate-banner]") === null;', 'the banner hidden');
  });
});
