// The folder pane and search in the real quillane-desktop with the fake agent, by keyboard: a
// folder opened, a folder dragged onto another by synthetic drag events (and a drop on its own
// child refused), a folder moved into the online archive with the transfer's progress, an mbox
// written by Python's mailbox module imported beside a sparse 300 MB file listed as too large, the
// inbox exported through the save dialog and read back by Python's mailbox module, a search typed
// with operators and answered by the page's own matcher and saved by Enter, the list reached by
// Tab, a folder created by keyboard, French texts and screenshots.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { answerSaveDialog, startDesktop, startWithFakeAgent } from './harness.mjs';
import { KEY, pressKeys, tabTo } from './keyboard.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const OUTPUT = process.env.E2E_OUTPUT ?? join(here, 'output');

async function shot(session, name) {
  mkdirSync(OUTPUT, { recursive: true });
  await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); await new Promise((r) => setTimeout(r, 300));');
  writeFileSync(join(OUTPUT, name), await session.screenshot());
}

const MBOX_WRITER = `
import mailbox, sys
from email.message import EmailMessage
box = mailbox.mbox(sys.argv[1])
for i, (subject, sender) in enumerate([("Compte rendu de consultation", "Dr Roux <roux@chu.invalid>"), ("Ordonnance renouvelée", "pharmacie@quartier.invalid"), ("From the archive", "ancien@cabinet.invalid")]):
    m = EmailMessage()
    m["From"] = sender
    m["To"] = "dr.martin@cabinet.invalid"
    m["Subject"] = subject
    m["Date"] = "Tue, 0%d Dec 2026 09:00:00 +0100" % (i + 1)
    m["Message-ID"] = "<import-%d@essai.invalid>" % i
    m.set_content("From the start of the line: a body line that mbox must quote.\\nCordialement\\n")
    box.add(mailbox.mboxMessage(m))
box.flush()
box.close()
`;

describe('folder pane and search', () => {
  let desktop;
  let session;

  const agentCall = async (method, params) => (await session.invoke('agent_call', { method, params })).ok;
  const calls = async (method) => {
    const r = await session.invoke('agent_call', { method: 'fakeCallLog', params: {} });
    return r.ok.filter((c) => c.method === method).map((c) => c.params);
  };
  const rowPaths = () => session.execute('return [...document.querySelectorAll("[data-component=folder-row]")].map((r) => r.getAttribute("data-folder-path"));');
  const labels = () => session.execute('return [...document.querySelectorAll("[data-component=folder-row] .ql-folder-label")].map((r) => r.textContent);');

  before(async () => {
    const script = JSON.parse(readFileSync(join(here, '../fake-agent/seeds/cabinet.json'), 'utf8'));
    const id = 'account_cabinet';
    const folder = (path, specialUse = null, extra = {}) => {
      const at = path.lastIndexOf('/');
      return { id: `${id}:${path}`, accountId: id, path, name: at < 0 ? path : path.slice(at + 1), delimiter: '/', parentPath: at < 0 ? null : path.slice(0, at), specialUse, subscribed: true, namespace: 'personal', rights: null, ...extra };
    };
    script.page.folders = {
      [id]: [folder('INBOX', 'inbox'), folder('Drafts', 'drafts'), folder('Sent', 'sent'), folder('Trash', 'trash'), folder('Projets'), folder('Projets/2026'), folder('Clients'),
        folder('Archives en ligne', null, { namespace: 'archive' }),
        folder('Équipe', null, { namespace: 'shared', rights: { canInsert: false, canDeleteMessages: false, canSetFlags: false } })],
    };
    script.page.messages[id].push({ id: 'm-3', folder: 'Projets/2026', subject: 'Maquette du projet', from: 'atelier@projet.invalid', to: ['dr.martin@cabinet.invalid'], date: '2026-12-16T10:00:00Z', seen: false, body: { text: 'Voici la maquette.' } });
    desktop = await startDesktop();
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelectorAll("[data-component=folder-row]").length > 3;', 'the folder pane');
    await session.executeAsync('await window.__QUILLANE__.window.setSize(1400, 950);');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the tree names special folders in French, shows namespaces and the subfolder count; a folder opens by keyboard', async () => {
    assert.deepEqual(await labels(), ['Boîte de réception', 'Brouillons', 'Envoyés', 'Corbeille', 'Clients', 'Projets', 'Archives en ligne', 'Équipe']);
    const page = await session.execute(`return {
      shared: document.querySelector('[data-namespace=shared] h3').textContent,
      readOnly: document.querySelector('[data-folder-path="Équipe"] .ql-folder-mark').textContent,
      projets: document.querySelector('[data-folder-path=Projets] [data-role=folder-unread]').getAttribute('title'),
    };`);
    assert.deepEqual(page, { shared: 'Dossiers partagés', readOnly: 'Lecture seule', projets: 'dont 1 non lus dans les sous-dossiers' });
    await tabTo(session, '[data-component=folder-row][data-folder-path=Projets] .ql-folder-chevron');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-folder-path=\\"Projets/2026\\"]") !== null;', 'Projets expanded');
    await tabTo(session, '[data-folder-path="Projets/2026"] .ql-folder-label');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return [...document.querySelectorAll("[data-component=message-row]")].some((r) => r.textContent.includes("Maquette du projet"));', 'the folder listed');
    assert.ok((await calls('listMessages')).some((p) => p.folder === 'Projets/2026'));
    // The list's header names the folder open.
    assert.equal(await session.execute('return document.querySelector("[data-role=messages-pane-folder]").textContent;'), '2026');
    await shot(session, 'folders-tree.png');
  });

  test('a folder dragged onto another moves there; its own child is no drop target', async () => {
    const drag = (from, to) => session.execute(`
      const row = (p) => document.querySelector('[data-component=folder-row][data-folder-path="' + p + '"]');
      const data = new DataTransfer();
      row(arguments[0]).dispatchEvent(new DragEvent('dragstart', { bubbles: true, cancelable: true, dataTransfer: data }));
      const over = new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: data });
      row(arguments[1]).dispatchEvent(over);
      const accepted = over.defaultPrevented;
      if (accepted) row(arguments[1]).dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));
      row(arguments[0]).dispatchEvent(new DragEvent('dragend', { bubbles: true, dataTransfer: data }));
      return accepted;`, from, to);
    assert.equal(await drag('Projets', 'Projets/2026'), false);
    assert.equal(await drag('Clients', 'Projets'), true);
    await session.waitFor('return document.querySelector("[data-folder-path=\\"Projets/Clients\\"]") !== null;', 'Clients under Projets');
    assert.deepEqual(await calls('renameFolder'), [{ accountId: 'account_cabinet', path: 'Clients', name: 'Clients', parentPath: 'Projets' }]);
  });

  test('a folder added to the favourites by keyboard shows in the bar and is kept in the settings', async () => {
    await tabTo(session, '[data-folder-path="Projets/Clients"] .ql-folder-label');
    await pressKeys(session, KEY.ENTER);
    await tabTo(session, '[data-action="folder.toggleFavorite"]', true);
    assert.equal(await session.execute('return document.activeElement.textContent;'), 'Ajouter aux favoris');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-component=favorite-bar] [data-folder-path=\\"Projets/Clients\\"]") !== null;', 'the favourite in the bar');
    // The bar shows the favourite at once; its save reaches the agent a moment later.
    const saved = [{ accountId: 'account_cabinet', path: 'Projets/Clients' }];
    let saves = await calls('saveSettings');
    for (let i = 0; i < 600 && JSON.stringify(saves.at(-1)?.settings?.folders?.favorites) !== JSON.stringify(saved); i++) {
      await sleep(100);
      saves = await calls('saveSettings');
    }
    assert.deepEqual(saves.at(-1).settings.folders.favorites, saved);
    assert.equal(await session.execute('return document.querySelector("[data-action=\\"folder.toggleFavorite\\"]").textContent;'), 'Retirer des favoris');
  });

  test('a folder moved into the online archive shows the transfer’s progress by keyboard', async () => {
    await tabTo(session, '[data-folder-path="Projets/Clients"] .ql-folder-label');
    await pressKeys(session, KEY.ENTER);
    await tabTo(session, '[data-action="folder.rename"]');
    await pressKeys(session, KEY.ENTER);
    await tabTo(session, '#ql-folder-parent');
    // The arrows of a closed list box choose its next option.
    for (let i = 0; i < 20 && (await session.execute('return document.activeElement.value;')) !== 'Archives en ligne'; i++) {
      const before = await session.execute('return document.activeElement.value;');
      await pressKeys(session, KEY.DOWN);
      await session.waitFor(`return document.activeElement.value !== ${JSON.stringify(before)};`, 'the next place');
    }
    assert.equal(await session.execute('return document.activeElement.selectedOptions[0].textContent;'), 'Archives en ligne');
    // The agent answers the move 15 s later (time for the steps below on a loaded machine);
    // meanwhile it tells how far the transfer got.
    await agentCall('fakeSeed', { once: { renameFolder: [{ delayMs: 15000 }] } });
    await tabTo(session, '[data-role=folder-editor] button[type=submit]');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=folder-transfer]") !== null;', 'the transfer shown');
    await agentCall('fakeEmit', { event: 'folder-transfer', payload: { accountId: 'account_cabinet', progress: { done: 1, total: 3 } } });
    await session.waitFor('return document.querySelector("[data-role=folder-transfer]")?.textContent === "Transfert : 1 messages sur 3";', 'the progress');
    // The focus stays in the form while the move runs: the stop is one Shift+Tab away.
    assert.equal(await session.execute('return document.activeElement.getAttribute("aria-disabled");'), 'true');
    await pressKeys(session, [KEY.SHIFT, KEY.TAB]);
    await session.waitFor('return document.activeElement?.textContent === "Arrêter le transfert";', 'the stop focused');
    await shot(session, 'folders-transfer.png');
    await session.waitFor('return document.querySelector("[data-role=folder-editor]") === null;', 'the move done');
    const moved = (await agentCall('fakeState', {})).folders.account_cabinet.find((f) => f.path === 'Archives en ligne/Clients');
    assert.equal(moved?.namespace, 'archive');
  });

  test('an mbox written by Python is imported into the inbox beside a sparse 300 MB file listed too large', async () => {
    const dir = join(desktop.home, 'import');
    mkdirSync(dir, { recursive: true });
    const mbox = join(dir, 'consultations.mbox');
    execFileSync('python3', ['-c', MBOX_WRITER, mbox]);
    const big = join(dir, 'gros.mbox');
    execFileSync('truncate', ['-s', '300M', big]);
    await tabTo(session, '[data-component=folder-row][data-folder-path=INBOX] .ql-folder-label');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-action=\\"folder.import\\"]") !== null;', 'the import tool');
    // The picker's input receives the files as a person choosing them would give them.
    const input = await session.command('POST', '/element', { using: 'css selector', value: '#ql-folder-import-input' });
    await session.command('POST', `/element/${Object.values(input)[0]}/value`, { text: `${mbox}\n${big}` });
    await session.waitFor('return document.querySelector("[data-role=import-done]") !== null;', 'the import result');
    const status = await session.execute('return [...document.querySelectorAll("[data-role=folder-import-status] p")].map((p) => p.textContent);');
    assert.deepEqual(status, ['Messages importés : 3', 'Fichiers trop volumineux (plus de 256 Mo), non importés : gros.mbox']);
    const deposits = await calls('depositMessages');
    assert.deepEqual(deposits.map((d) => [d.folder, d.messages.length]), [['INBOX', 3]]);
    const first = Buffer.from(deposits[0].messages[0].dataBase64, 'base64').toString('latin1');
    assert.match(first, /^From: Dr Roux <roux@chu\.invalid>/m);
    assert.match(first, /^From the start of the line/m);
    await session.waitFor('return [...document.querySelectorAll("[data-component=message-row]")].some((r) => r.textContent.includes("Compte rendu de consultation"));', 'imported messages listed');
  });

  test('the inbox exported to an mbox through the save dialog is read back by Python', async () => {
    await session.waitFor('return document.querySelector("[data-component=folder-row].is-selected")?.getAttribute("data-folder-path") === "INBOX";', 'the inbox selected');
    const file = join(desktop.home, 'boite.mbox');
    await tabTo(session, '[data-action="folder.export"]');
    await pressKeys(session, KEY.ENTER);
    await answerSaveDialog(desktop.env, [['key', 'ctrl+a', 'type', file], ['key', 'Return']]);
    await session.waitFor('return document.querySelector("[data-role=folder-export-status]")?.textContent.startsWith("Messages exportés") === true;', 'the export done');
    for (let i = 0; i < 1200 && !existsSync(file); i++) await sleep(50);
    const read = execFileSync('python3', ['-c', `import email, email.policy, json, mailbox, sys
box = mailbox.mbox(sys.argv[1], factory=lambda f: email.message_from_binary_file(f, policy=email.policy.default))
print(json.dumps(sorted(str(m["Subject"]) for m in box)))`, file]).toString();
    const state = await agentCall('fakeState', {});
    const inbox = state.messages.account_cabinet.filter((m) => (m.folder ?? 'INBOX') === 'INBOX').map((m) => m.subject).sort();
    assert.deepEqual(JSON.parse(read), inbox);
    assert.equal(await session.execute('return document.querySelector("[data-role=folder-export-status] p").textContent;'), `Messages exportés : ${inbox.length}.`);
  });

  test('a message row dropped on a folder moves there', async () => {
    const moved = await session.execute(`
      const row = [...document.querySelectorAll('[data-component=message-row]')].find((r) => r.textContent.includes('Planning des gardes'));
      const target = document.querySelector('[data-component=folder-row][data-folder-path="Projets"]');
      const data = new DataTransfer();
      data.setData('application/x-quillane-message', row.getAttribute('data-message-id'));
      const over = new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: data });
      target.dispatchEvent(over);
      if (over.defaultPrevented) target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data }));
      return over.defaultPrevented;`);
    assert.equal(moved, true);
    await session.waitFor('return ![...document.querySelectorAll("[data-component=message-row]")].some((r) => r.textContent.includes("Planning des gardes"));', 'the row gone from the inbox');
    const state = await session.invoke('agent_call', { method: 'fakeState', params: {} });
    assert.equal(state.ok.messages.account_cabinet.find((m) => m.id === 'm-2').folder, 'Projets');
  });

  test('a search typed with operators runs through the agent and is answered by the page’s matcher', async () => {
    await tabTo(session, '[data-action="mailShell.toggleSearch"]');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=mail-shell-search]") !== null;', 'the search panel');
    await tabTo(session, '#ql-search-text');
    await pressKeys(session, 'from:labo is:unread -subject:"planning"', KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=search-count]")?.textContent === "Résultats : 1";', 'one result');
    const searches = await calls('searchMessages');
    assert.deepEqual(searches.at(-1), { accountId: 'account_cabinet', criteria: { from: 'labo', unseenOnly: true, excludeSubject: ['planning'] }, limit: 250 });
    await session.waitFor('return document.querySelectorAll("[data-component=message-row]").length === 1;', 'the one result listed');
    const rows = await session.execute('return [...document.querySelectorAll("[data-component=message-row]")].map((r) => r.textContent);');
    assert.match(rows[0], /Résultats d'analyses/);
    assert.equal(await session.execute('return document.querySelector("#ql-search-text").value;'), '-subject:planning');
    await shot(session, 'folders-search.png');
    // Enter in the name field saves the search (the form's own Enter would run it again).
    await tabTo(session, '#ql-search-save-name');
    await pressKeys(session, 'Labo non lus', KEY.ENTER);
    await session.waitFor('return document.querySelector(".ql-search-saved-name")?.textContent === "Labo non lus";', 'the search saved');
    assert.deepEqual((await calls('saveSettings')).at(-1).settings.search.saved.map((x) => [x.name, x.criteria]), [['Labo non lus', { from: 'labo', unseenOnly: true, excludeSubject: ['planning'] }]]);
    // With no row selected, Tab still reaches the list, and the arrows open its rows.
    assert.equal(await session.execute('return document.querySelector("[data-component=message-row].is-selected");'), null);
    await tabTo(session, '[data-role=message-list]');
    await pressKeys(session, KEY.DOWN);
    await session.waitFor('return document.activeElement?.matches("[data-component=message-row].is-selected") === true && document.querySelector("[data-component=reading-pane]") !== null;', 'the result open');
  });

  test('a folder is created by keyboard: its name field takes the focus, Enter creates it, Escape cancels', async () => {
    await tabTo(session, '[data-action="folder.new"]');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.activeElement?.id === "ql-folder-name";', 'the name field focused');
    await pressKeys(session, 'Courriers patients', KEY.ENTER);
    await session.waitFor('return [...document.querySelectorAll("[data-component=folder-row] .ql-folder-label")].some((l) => l.textContent === "Courriers patients");', 'the folder in the tree');
    assert.deepEqual((await calls('createFolder')).map((c) => c.name), ['Courriers patients']);
    // The focus is back on the tool; opened again, the form is closed by Escape.
    await session.waitFor('return document.activeElement?.getAttribute("data-action") === "folder.new";', 'the focus back on the tool');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.activeElement?.id === "ql-folder-name";', 'the name field focused again');
    await pressKeys(session, KEY.ESCAPE);
    await session.waitFor('return document.querySelector("[data-role=folder-editor]") === null && document.activeElement?.getAttribute("data-action") === "folder.new";', 'the form closed by Escape');
  });
});
