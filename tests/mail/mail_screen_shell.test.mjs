// The mail screen in the real quillane-desktop with the fake agent, over the unified inbox of two
// accounts, by keyboard: the context menu, a bulk change sent as one batch call per account
// whose partial refusal shows the error and reaches the agent as `clientFailure`, a bulk delete to
// the trash taken back by "Annuler", the answer of an older load dropped, the dock's quick reply
// sent by keyboard, the sender's category and the security report of the dock, a similar message from
// another folder opened and kept open, and the unified "sent" role listing each account's own sent
// folder under its name, an account's settings opened from the folder pane, and the local drafts
// above the list, deleted (a refusal said) and resumed.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from '../e2e/harness.mjs';
import { KEY, pressKeys, tabTo } from '../e2e/keyboard.mjs';

const OUTPUT = process.env.E2E_OUTPUT;
const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const CABINET = 'account_cabinet';
const PERSO = 'account_perso';

const message = (id, subject, from, date, extra = {}) => ({
  id, folder: 'INBOX', messageId: `<${id}@fake.invalid>`, subject, from, to: ['dr.martin@cabinet.invalid'], date, seen: false, body: { text: `${subject}.` }, ...extra,
});

async function agentCall(session, method, params) {
  const r = await session.invoke('agent_call', { method, params });
  if ('err' in r) throw new Error(r.err);
  return r.ok;
}
const callsOf = async (session, method) => (await agentCall(session, 'fakeCallLog', {})).filter((c) => c.method === method);

const F10 = '\uE03A';
const ROWS = 'document.querySelectorAll("[data-component=message-row]")';
const SUBJECTS = `return [...${ROWS}].map((r) => r.querySelector("[data-role=subject]").textContent);`;

describe('the mail screen over two accounts', () => {
  let desktop;
  let session;
  // Tab (or Shift+Tab) to a control, then Enter, as a keyboard user does.
  const activate = async (selector, backwards = false) => {
    await tabTo(session, selector, backwards);
    await pressKeys(session, KEY.ENTER);
  };
  // Opens the focused row's menu (Shift+F10), moves to an item by the arrows and chooses it; the
  // focus comes back to the row.
  const chooseInMenu = async (action) => {
    const row = await session.execute('return document.activeElement?.closest("[data-component=message-row]")?.getAttribute("data-message-id") ?? null;');
    assert.ok(row, 'a row focused');
    await pressKeys(session, [KEY.SHIFT, F10]);
    await session.waitFor('return document.activeElement?.closest("[data-component=message-context-menu]") !== null;', 'the menu focused');
    const actions = await session.execute('return [...document.querySelectorAll("[data-component=message-context-menu] [role=menuitem]")].map((b) => b.getAttribute("data-action"));');
    assert.ok(actions.includes(action), actions.join(' '));
    await pressKeys(session, [KEY.HOME]);
    await session.waitFor(`return document.activeElement?.getAttribute("data-action") === ${JSON.stringify(actions[0])};`, 'the first item');
    for (let i = 1; i <= actions.indexOf(action); i++) {
      await pressKeys(session, [KEY.DOWN]);
      await session.waitFor(`return document.activeElement === document.querySelectorAll("[data-component=message-context-menu] [role=menuitem]")[${i}];`, 'the next item');
    }
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor(`return document.querySelector("[data-component=message-context-menu]") === null && document.activeElement?.getAttribute("data-message-id") === ${JSON.stringify(row)};`, 'the menu closed, the row focused');
  };
  before(async () => {
    desktop = await startDesktop();
    const script = structuredClone(SEED);
    const perso = structuredClone(script.page.accounts[0]);
    perso.account = { ...perso.account, id: PERSO, displayName: 'Perso', email: 'martin@perso.invalid', auth: { kind: 'password', passwordSecretRef: 'fake-secret-perso' } };
    perso.order = 1;
    script.page.accounts.push(perso);
    script.page.secrets['fake-secret-perso'] = 'mot-de-passe';
    script.page.messages = {
      [CABINET]: [
        message('c-2', 'Résultats du bilan de Mme Durand', 'Laboratoire <resultats@labo.invalid>', '2026-12-18T10:00:00Z'),
        message('c-1', 'Planning des gardes', 'Maison de santé <secretariat@msp.invalid>', '2026-12-18T08:00:00Z'),
        message('c-old', 'Ancien bilan de Mme Durand', 'Laboratoire <resultats@labo.invalid>', '2026-06-02T10:00:00Z', { folder: 'Archive', seen: true }),
        message('c-sent', 'Courrier au confrère', 'Dr Martin <dr.martin@cabinet.invalid>', '2026-12-16T10:00:00Z', { folder: 'Sent', seen: true }),
      ],
      [PERSO]: [
        message('p-2', 'Réunion de copropriété', 'Syndic <syndic@immeuble.invalid>', '2026-12-18T09:00:00Z'),
        message('p-1', 'Billets de train', 'Voyages <billets@train.invalid>', '2026-12-17T18:00:00Z'),
        message('p-sent', 'Réponse au syndic', 'Martin <martin@perso.invalid>', '2026-12-15T10:00:00Z', { folder: 'Sent', seen: true }),
      ],
    };
    script.page.similar = { 'c-2': ['c-old'] };
    script.page.weskaran = { note: { note: { niveau: 'aucun_signal', analyseLe: '2026-12-18T10:01:00Z', moteur: 'essai' }, niveau: 'Aucun signal', indice: '', signaux: [] } };
    // A favourite of the cabinet account, offered in the unified view beside the other account's rows.
    script.page.settings = { folders: { favorites: [{ accountId: CABINET, path: 'Archive' }] } };
    // The perso server refuses one id of a batch.
    script.page.refuse = { [PERSO]: ['p-2'] };
    // Local drafts: one of each account, and one of an account removed since.
    const fields = (accountId, subject, to) => ({ accountId, mode: 'new', to, cc: [], bcc: [], subject, bodyHtml: `<p>${subject}</p>`, bodyText: subject, isHtml: true, attachments: [], references: [] });
    script.page.drafts = [
      { id: 'draft_lettre', fields: fields(CABINET, 'Lettre au confrère', ['dr.roux@hopital.invalid']), updatedAt: '2026-12-18T09:30:00Z' },
      { id: 'draft_vide', fields: fields(PERSO, '', []), updatedAt: '2026-12-18T08:30:00Z' },
      { id: 'draft_gone', fields: fields('account_removed', 'Compte supprimé', []), updatedAt: '2026-12-18T07:30:00Z' },
    ];
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor(`return ${ROWS}.length === 2;`, 'the last account shown', 120_000);
    await session.execute('localStorage.setItem("quillane.lastView", JSON.stringify({ accountId: "*unified*", folders: {} })); location.reload(); return 1;');
    await session.waitFor(`return ${ROWS}.length === 4;`, 'the unified inbox', 120_000);
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the context menu works by keyboard alone and gives the focus back to its row', async () => {
    await session.execute('document.querySelector("[data-role=message-list]").focus();');
    await pressKeys(session, [KEY.DOWN]);
    await session.waitFor('return document.activeElement?.matches("[data-component=message-row]") === true;', 'a focused row');
    const row = await session.execute('return document.activeElement.getAttribute("data-message-id");');
    // Opened, the message is marked read: the menu then offers "unread".
    await session.waitFor('return document.activeElement.querySelector("[data-role=unread-dot] .ql-visually-hidden") === null;', 'the row read');
    await pressKeys(session, [KEY.SHIFT, F10]);
    await session.waitFor('return document.activeElement?.closest("[data-component=message-context-menu]") !== null;', 'the menu focused');
    assert.equal(await session.execute('return document.querySelector("[data-component=message-context-menu]").getAttribute("aria-label");'), 'Actions sur le message');
    const actions = await session.execute('return [...document.querySelectorAll("[data-component=message-context-menu] [role=menuitem]")].map((b) => b.getAttribute("data-action"));');
    await pressKeys(session, [KEY.END]);
    await session.waitFor(`return document.activeElement.getAttribute("data-action") === ${JSON.stringify(actions.at(-1))};`, 'the last item focused');
    await pressKeys(session, [KEY.HOME]);
    for (let i = 0; i < actions.indexOf('message.toggleRead'); i++) await pressKeys(session, [KEY.DOWN]);
    await session.waitFor('return document.activeElement.getAttribute("data-action") === "message.toggleRead";', 'the read item focused');
    assert.equal(await session.execute('return document.activeElement.textContent;'), 'Marquer comme non lu');
    await agentCall(session, 'fakeCallLog', { clear: true });
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor('return document.querySelector("[data-component=message-context-menu]") === null;', 'the menu closed');
    await session.waitFor(`return document.activeElement?.getAttribute("data-message-id") === ${JSON.stringify(row)};`, 'the focus back on the row');
    const flags = await callsOf(session, 'setMessagesFlags');
    assert.deepEqual(flags.map((c) => [c.params.messageIds, c.params.flags]), [[['c-2'], { seen: false }]]);
    // Escape closes a menu opened again, the row keeping the focus.
    await pressKeys(session, [KEY.SHIFT, F10]);
    await session.waitFor('return document.activeElement?.closest("[data-component=message-context-menu]") !== null;', 'the menu again');
    await pressKeys(session, [KEY.ESCAPE]);
    await session.waitFor(`return document.querySelector("[data-component=message-context-menu]") === null && document.activeElement?.getAttribute("data-message-id") === ${JSON.stringify(row)};`, 'closed by Escape');
  });

  test('a bulk change is one batch call per account; a partial refusal shows the error and reaches the agent', async () => {
    await agentCall(session, 'fakeCallLog', { clear: true });
    await activate('[data-action="messageList.toggleCheckAll"]');
    await session.waitFor('return document.querySelector("[data-component=message-list-bulk]") !== null;', 'the bulk bar');
    await activate('[data-action="messageList.bulk"][data-operation="flag"]');
    await session.waitFor('return document.querySelector("[data-role=bulk-error]") !== null;', 'the bulk error');
    assert.equal(await session.execute('return document.querySelector("[data-role=bulk-error]").textContent;'), 'Certains messages n’ont pas pu être modifiés (serveur injoignable ou message disparu).');
    const batches = (await callsOf(session, 'setMessagesFlags')).map((c) => [c.params.accountId, [...c.params.messageIds].sort(), c.params.flags]).sort();
    assert.deepEqual(batches, [[CABINET, ['c-1', 'c-2'], { flagged: true }], [PERSO, ['p-1', 'p-2'], { flagged: true }]]);
    const failures = await callsOf(session, 'clientFailure');
    assert.deepEqual(failures.map((c) => c.params), [{ total: 4, reasons: ['lu/drapeau en lot : 1/2 refusé(s) par le serveur'] }]);
  });

  test('a bulk delete goes to the trash at once and "Annuler" brings the messages back', async () => {
    await session.waitFor(`return ${ROWS}.length === 4;`, 'four rows');
    if (!(await session.execute('return document.querySelector("[data-component=message-list-bulk]") !== null;'))) {
      await activate('[data-action="messageList.toggleCheckAll"]');
      await session.waitFor('return document.querySelector("[data-component=message-list-bulk]") !== null;', 'the bulk bar');
    }
    await agentCall(session, 'fakeCallLog', { clear: true });
    await activate('[data-action="messageList.bulk"][data-operation="delete"]');
    // The bar's delete asks first when the messages go to the trash.
    await session.waitFor('return document.querySelector("[data-component=message-list-delete-confirm]") !== null;', 'the question');
    assert.equal(await session.execute('return document.querySelector("[data-component=message-list-delete-confirm] p").textContent;'), 'Placer les messages sélectionnés dans la Corbeille ?');
    await activate('[data-action="message.confirmDelete"]');
    // p-2 is refused by its server and stays; the three others are in the trash.
    await session.waitFor(`return ${ROWS}.length === 1 && document.querySelector("[data-role=undo-action]") !== null;`, 'the rows gone and the offer');
    assert.deepEqual(await session.execute(SUBJECTS), ['Réunion de copropriété']);
    assert.match(await session.execute('return document.querySelector("[data-role=undo-action] span").textContent;'), /^Placé dans la Corbeille/);
    const moves = (await callsOf(session, 'moveMessages')).map((c) => [c.params.accountId, c.params.destFolder]).sort();
    assert.deepEqual(moves, [[CABINET, 'Trash'], [PERSO, 'Trash']]);
    if (OUTPUT) {
      mkdirSync(OUTPUT, { recursive: true });
      writeFileSync(join(OUTPUT, 'mail-screen-undo.png'), await session.screenshot());
    }
    // The offer lasts 10 s: reached backwards from the end of the page, a few keys away.
    await activate('[data-action="messageList.undo"]', true);
    await session.waitFor(`return ${ROWS}.length === 4 && document.querySelector("[data-role=undo-action]") === null;`, 'the messages back, the offer gone');
    // Each was looked up in the trash by its Message-ID, before the move and for the undo.
    const lookups = (await callsOf(session, 'listMessages')).filter((c) => c.params.options?.messageId && c.params.folder === 'Trash');
    assert.equal(lookups.length, 7, JSON.stringify(lookups.map((c) => c.params.options.messageId)));
  });

  test('the answer of an older load is dropped', async () => {
    await session.waitFor(`return ${ROWS}.length === 4;`, 'four rows');
    await session.execute('document.querySelector("[data-role=message-list]").focus();');
    await pressKeys(session, [KEY.HOME]);
    await session.waitFor('return document.activeElement?.matches("[data-component=message-row]") === true;', 'the first row focused');
    const row = await session.execute('return document.activeElement.getAttribute("data-message-id");');
    const ROW = `document.querySelector('[data-component=message-row][data-message-id="${row}"]')`;
    // Opened, it is marked read and listed again: the listing that says so is the last one asked.
    await session.waitFor(`return document.querySelector("[data-component=reading-pane][data-state=open]")?.getAttribute("data-message-id") === "${row}" && ${ROW}?.classList.contains("is-unread") === false;`, 'the row open and read');
    const flagged = await session.execute(`return ${ROW}.classList.contains("is-flagged");`);
    const listings = async () => (await callsOf(session, 'listMessages')).filter((c) => !c.params.options?.messageId).length;
    const before = await listings();
    // The next listing answers late with a message that is not there.
    const stale = [message('fantome', 'Message fantôme', 'x <x@x.invalid>', '2026-12-19T00:00:00Z')];
    await agentCall(session, 'fakeSeed', { once: { listMessages: [{ delayMs: 3000, result: stale }] } });
    // Two operations in a row from the row's menu: the first one's listing is the late one.
    await chooseInMenu('message.toggleRead');
    // (one listing per account of the unified inbox)
    for (let i = 0; i < 600 && (await listings()) < before + 2; i++) await new Promise((r) => setTimeout(r, 100));
    assert.equal(await listings(), before + 2);
    await chooseInMenu('message.toggleFlag');
    await session.waitFor(`return ${ROW}?.classList.contains("is-unread") === true && ${ROW}.classList.contains("is-flagged") === ${!flagged};`, 'both changes listed');
    // An agent answer written after the late one (a probe answered 3.1 s after it was asked)
    // comes back through the page after it: the late answer has then been handled.
    await agentCall(session, 'fakeSeed', { once: { echo: [{ delayMs: 3100, result: 'après' }] } });
    assert.equal(await agentCall(session, 'echo', {}), 'après');
    await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
    const subjects = await session.execute(SUBJECTS);
    assert.ok(!subjects.includes('Message fantôme'), subjects.join(' | '));
    assert.equal(subjects.length, 4);
    assert.equal(await session.execute(`return ${ROW}.classList.contains("is-unread") && ${ROW}.classList.contains("is-flagged") === ${!flagged};`), true);
    // The open message follows its listing: its toolbar offers the flag as the row shows it.
    await session.waitFor(`return document.querySelector('[data-component=reading-pane-toolbar] [data-action="message.toggleFlag"]')?.textContent === ${JSON.stringify(flagged ? 'Ajouter un drapeau' : 'Retirer le drapeau')};`, 'the pane following the row');
    if (OUTPUT) writeFileSync(join(OUTPUT, 'mail-screen.png'), await session.screenshot());
  });

  test('a message dropped on a favourite of another account is refused; one of its own account moves', async () => {
    await session.waitFor('return document.querySelector("[data-component=favorite][data-account-id=account_cabinet][data-folder-path=Archive]") !== null;', 'the cabinet favourite');
    const drop = (subject) => session.execute(`
      const row = [...document.querySelectorAll('[data-component=message-row]')].find((r) => r.textContent.includes(arguments[0]));
      const target = document.querySelector('[data-component=favorite][data-folder-path=Archive]');
      const data = new DataTransfer();
      data.setData('application/x-quillane-message', row.getAttribute('data-message-id'));
      const over = new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: data });
      target.dispatchEvent(over);
      if (over.defaultPrevented) target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));
      return over.defaultPrevented;`, subject);
    await agentCall(session, 'fakeCallLog', { clear: true });
    assert.equal(await drop('Billets de train'), true);
    await session.waitFor('return document.querySelector("[data-role=favorites-notice]") !== null;', 'the refusal');
    assert.equal(await session.execute('return document.querySelector("[data-role=favorites-notice]").textContent;'), 'Ce favori appartient à un autre compte : le message n’a pas été déplacé.');
    assert.deepEqual([...await callsOf(session, 'moveMessages'), ...await callsOf(session, 'moveMessage')], []);
    if (OUTPUT) writeFileSync(join(OUTPUT, 'mail-screen-cross-account.png'), await session.screenshot());
    assert.equal(await drop('Planning des gardes'), true);
    await session.waitFor(`return ![...${ROWS}].some((r) => r.textContent.includes("Planning des gardes")) && document.querySelector("[data-role=favorites-notice]") === null;`, 'the cabinet message moved, the refusal gone');
    const state = await agentCall(session, 'fakeState', {});
    assert.equal(state.messages[CABINET].find((m) => m.subject === 'Planning des gardes').folder, 'Archive');
  });

  // Opens the newest message (the laboratory's results) by keyboard from the list.
  const openNewest = async () => {
    await session.waitFor(`return ${ROWS}.length >= 1;`, 'rows');
    const row = await session.execute(`return [...${ROWS}].find((r) => r.textContent.includes("Résultats du bilan"))?.getAttribute("data-message-id") ?? null;`);
    assert.ok(row);
    await session.execute('document.querySelector("[data-role=message-list]").focus();');
    await pressKeys(session, [KEY.HOME]);
    await session.waitFor(`return document.activeElement?.getAttribute("data-message-id") === ${JSON.stringify(row)};`, 'the row focused');
    await session.waitFor(`return document.querySelector("[data-component=reading-pane][data-state=open]")?.getAttribute("data-message-id") === ${JSON.stringify(row)};`, 'the message open');
  };

  // Reaches a tab of the dock as a keyboard user does: Tab to the selected tab, then the arrows.
  const toDockTab = async (id) => {
    await tabTo(session, '[data-role=dock-tabs] [role=tab][tabindex="0"]');
    const at = () => session.execute('return document.activeElement?.getAttribute("data-dock-tab") ?? null;');
    // Each arrow moves to the next tab and shows it.
    for (let i = 0; i < 12 && (await at()) !== id; i++) {
      const before = await at();
      await pressKeys(session, KEY.RIGHT);
      await session.waitFor(`return (document.activeElement?.getAttribute("data-dock-tab") ?? null) !== ${JSON.stringify(before)};`, 'the next tab');
    }
    // Enter chooses the tab, or opens the dock when it is folded (Enter on an open dock's tab folds it).
    const shown = await session.execute(`return document.querySelector('[role=tab][data-dock-tab="${id}"]')?.getAttribute("aria-selected") === "true" && document.querySelector("[data-layout=dock]")?.getAttribute("data-dock-state") !== "min";`);
    if (!shown) await pressKeys(session, KEY.ENTER);
    const state = () => session.execute('return [...document.querySelectorAll("[data-role=dock-tabs] [role=tab]")].map((t) => [t.getAttribute("data-dock-tab"), t.getAttribute("aria-selected"), t.hidden, t === document.activeElement].join(":")).join(" ");');
    try {
      await session.waitFor(`return document.querySelector('[role=tab][data-dock-tab="${id}"]')?.getAttribute("aria-selected") === "true" && document.querySelector("[data-layout=dock]")?.getAttribute("data-dock-state") !== "min";`, `the ${id} tab`);
    } catch (e) {
      throw new Error(`${e.message}: ${await state()}`);
    }
  };

  test('the quick reply of the dock is typed and sent by keyboard through composition', async () => {
    await openNewest();
    await toDockTab('quick-reply');
    await tabTo(session, 'textarea[name=quickReplyBody]');
    assert.equal(await session.execute('return document.activeElement.getAttribute("placeholder");'), 'Écrire une réponse…');
    await agentCall(session, 'fakeCallLog', { clear: true });
    await pressKeys(session, 'Merci, bien reçu.');
    await session.waitFor('return document.activeElement?.value === "Merci, bien reçu.";', 'the reply typed');
    await pressKeys(session, [KEY.CTRL, KEY.ENTER]);
    await session.waitFor('return document.querySelector("[data-role=quick-reply-outcome]")?.textContent === "Message envoyé.";', 'the reply sent');
    const [send] = await callsOf(session, 'sendMessage');
    assert.equal(send.params.accountId, CABINET);
    assert.equal(send.params.message.subject, 'Re: Résultats du bilan de Mme Durand');
    assert.deepEqual(send.params.message.to, ['Laboratoire <resultats@labo.invalid>']);
    assert.match(send.params.message.text, /^Merci, bien reçu\.\n/);
    assert.equal(await session.execute('return document.querySelector("textarea[name=quickReplyBody]").value;'), '');
    if (OUTPUT) writeFileSync(join(OUTPUT, 'mail-screen-quick-reply.png'), await session.screenshot());
  });

  test('the dock sets the sender’s category and reports the message to the security service, by keyboard', async () => {
    await openNewest();
    await toDockTab('sender-category');
    assert.match(await session.execute('return document.querySelector("[data-role=sender-category-current]").textContent;'), /^Catégorie de l’expéditeur : /);
    await agentCall(session, 'fakeCallLog', { clear: true });
    await activate('[data-action="message.setSenderCategory"][data-category=transactions]');
    await session.waitFor('return document.querySelector(\'[data-action="message.setSenderCategory"][data-category=transactions]\')?.getAttribute("aria-pressed") === "true";', 'the category chosen');
    assert.equal(await session.execute('return document.querySelector("[data-role=sender-category-current]").textContent;'), 'Catégorie de l’expéditeur : Transactions');
    const saved = (await callsOf(session, 'saveSettings')).at(-1).params.settings;
    assert.deepEqual(saved.sorting.senderCategories, { 'resultats@labo.invalid': 'transactions' });
    await toDockTab('report');
    await activate('[data-action="message.weskaranReport"][data-nature=arnaque]');
    await session.waitFor('return document.querySelector("[data-role=report-outcome]")?.textContent === "Envoyé, mais anonymement : sans votre clé de signalement (Réglages › Sécurité), Weskaran ne s’en sert pas pour détecter.";', 'the report sent');
    const [report] = await callsOf(session, 'weskaranReport');
    assert.deepEqual(report.params, { accountId: CABINET, messageId: 'c-2', nature: 'arnaque' });
    if (OUTPUT) writeFileSync(join(OUTPUT, 'mail-screen-report.png'), await session.screenshot());
  });

  test('a similar message from another folder opens outside the list and stays open when the list changes', async () => {
    await openNewest();
    await toDockTab('similar');
    await activate('[data-action="message.findSimilar"]');
    await session.waitFor('return document.querySelector("[data-action=\\"message.openSimilar\\"]") !== null;', 'the similar messages');
    assert.equal(await session.execute('return document.querySelector("[data-action=\\"message.openSimilar\\"]").textContent;'), 'Ancien bilan de Mme Durand — Laboratoire <resultats@labo.invalid>');
    await activate('[data-action="message.openSimilar"]');
    const subject = 'document.querySelector("[data-component=reading-pane][data-state=open] [data-role=message-subject]")?.textContent ?? null';
    await session.waitFor(`return (${subject}) === "Ancien bilan de Mme Durand";`, 'the archived message open');
    const read = (await callsOf(session, 'getMessage')).at(-1).params;
    assert.deepEqual([read.accountId, read.messageId], [CABINET, 'c-old']);
    // New mail lists the inbox again: the message no row shows stays open.
    await agentCall(session, 'fakeNewMessage', { accountId: PERSO, message: message('p-3', 'Nouvelle annonce', 'Syndic <syndic@immeuble.invalid>', '2026-12-19T07:00:00Z') });
    await session.waitFor(`return [...${ROWS}].some((r) => r.textContent.includes("Nouvelle annonce"));`, 'the list refreshed');
    assert.equal(await session.execute(`return ${subject};`), 'Ancien bilan de Mme Durand');
  });

  test('the unified "sent" role lists the sent folder of each account, and the header names it', async () => {
    const header = 'document.querySelector("[data-role=messages-pane-folder]")?.textContent ?? null';
    assert.equal(await session.execute(`return ${header};`), 'Boîte de réception unifiée');
    await activate('[data-role=favorites-manage] summary');
    await activate('[data-action="favorites.unified.toggle"][data-unified-role=sent]');
    await session.waitFor('return document.querySelector("[data-role=favorite-unified] [data-unified-role=sent]") !== null;', 'the sent role in the bar');
    await agentCall(session, 'fakeCallLog', { clear: true });
    await activate('[data-role=favorite-unified] [data-unified-role=sent]', true);
    await session.waitFor(`return ${ROWS}.length === 3 && (${header}) === "Tous les envoyés";`, 'both sent folders listed');
    assert.deepEqual((await session.execute(SUBJECTS)).sort(), ['Courrier au confrère', 'Re: Résultats du bilan de Mme Durand', 'Réponse au syndic']);
    // Another listing closes the message opened outside the list.
    await session.waitFor('return document.querySelector("[data-component=reading-pane][data-state=empty]") !== null;', 'the pane emptied');
    const listed = (await callsOf(session, 'listMessages')).filter((c) => !c.params.options?.messageId).map((c) => [c.params.accountId, c.params.folder]).sort();
    assert.deepEqual([...new Set(listed.map((x) => x.join(' ')))], [`${CABINET} Sent`, `${PERSO} Sent`]);
    if (OUTPUT) writeFileSync(join(OUTPUT, 'mail-screen-unified-sent.png'), await session.screenshot());
  });

  test('the shown account’s settings button opens that account’s detail in the settings', async () => {
    await activate('[data-action="select-account"][data-account-id=account_perso]');
    const button = '.ql-account.is-current [data-action="mail.account.settings"][data-account-id=account_perso]';
    await session.waitFor(`return document.querySelector('${button}') !== null;`, 'the perso mailbox shown');
    // Left from the unified "sent" role, the account opens on its inbox, and its tree says so.
    await session.waitFor('return document.querySelector("[data-role=messages-pane-folder]")?.textContent === "Boîte de réception" && document.querySelector("[data-component=folder-row].is-selected")?.getAttribute("data-folder-path") === "INBOX";', 'the inbox shown and selected');
    assert.equal(await session.execute(`return document.querySelector('${button}').getAttribute("aria-label");`), 'Réglages de cette boîte');
    await activate(button);
    await session.waitFor('return document.querySelector("[data-role=account-detail]")?.getAttribute("data-account-id") === "account_perso" && document.querySelector("[data-role=account-detail]").checkVisibility();', 'the perso account’s detail');
    if (OUTPUT) writeFileSync(join(OUTPUT, 'mail-screen-account-settings.png'), await session.screenshot());
    await activate('[data-action="app.panel"][data-panel=mail]', true);
    await session.waitFor(`return ${ROWS}.length >= 1 && document.querySelector('${button}')?.checkVisibility() === true;`, 'back to the perso mailbox');
  });

  test('the drafts above the list are deleted and resumed by keyboard; a refused deletion is said', async () => {
    const DRAFTS = '[data-role=inbox-screen-messages] [data-role=messages-pane-scroll] > [data-role=drafts]';
    await session.waitFor(`return document.querySelectorAll("${DRAFTS} [data-component=draft]").length === 2;`, 'the drafts of both accounts');
    // Above the rows, in the messages pane's scrolling area; the draft of the removed account is left out.
    assert.equal(await session.execute(`return document.querySelector("${DRAFTS}").nextElementSibling?.getAttribute("data-role");`), 'message-list');
    assert.deepEqual(await session.execute(`return [...document.querySelectorAll("${DRAFTS} .ql-draft-subject")].map((p) => p.textContent);`), ['Lettre au confrère', '(Sans objet)']);
    assert.equal(await session.execute(`return document.querySelector("${DRAFTS} h2").textContent;`), 'Brouillons');
    if (OUTPUT) writeFileSync(join(OUTPUT, 'mail-screen-drafts.png'), await session.screenshot());
    await agentCall(session, 'fakeSeed', { once: { draftRemove: [{ error: { message: 'brouillon verrouillé' } }] } });
    await activate('[data-action="draft.delete"][data-draft-id=draft_vide]');
    await session.waitFor('return document.querySelector("[data-role=drafts-error]")?.textContent === "Le brouillon n\'a pas pu être supprimé.";', 'the refusal');
    assert.equal(await session.execute(`return document.querySelectorAll("${DRAFTS} [data-component=draft]").length;`), 2);
    await activate('[data-action="draft.delete"][data-draft-id=draft_vide]');
    await session.waitFor(`return document.querySelectorAll("${DRAFTS} [data-component=draft]").length === 1 && document.querySelector("[data-role=drafts-error]") === null;`, 'the draft deleted');
    assert.deepEqual((await callsOf(session, 'draftRemove')).map((c) => c.params), [{ id: 'draft_vide' }, { id: 'draft_vide' }]);
    await activate('[data-action="draft.resume"][data-draft-id=draft_lettre]');
    await session.waitFor('return document.querySelector("form[data-form=compose] [name=subject]")?.value === "Lettre au confrère";', 'the draft resumed');
    assert.equal(await session.execute('return document.querySelector("form[data-form=compose] [name=to]").value;'), 'dr.roux@hopital.invalid');
    // While composing, the list's buttons wait.
    await session.waitFor('return document.querySelector(\'[data-action="draft.resume"][data-draft-id=draft_lettre]\')?.disabled === true;', 'the list disabled');
    // The resumed draft stays in the store until the composition is sent or discarded.
    assert.deepEqual((await agentCall(session, 'draftList', {})).map((d) => d.id).sort(), ['draft_gone', 'draft_lettre']);
  });
});
