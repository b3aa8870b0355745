// The frame in the real quillane-desktop: the demonstration inbox when the agent cannot start,
// the boot's agent calls in order, and the banners that follow the agent's events.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from '../e2e/harness.mjs';

const BINARY = process.env.QUILLANE_DESKTOP;
const OUTPUT = process.env.E2E_OUTPUT;
const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));

async function agentCall(session, method, params) {
  const r = await session.invoke('agent_call', { method, params });
  if ('err' in r) throw new Error(r.err);
  return r.ok;
}

describe('without a working agent', () => {
  let desktop;
  let session;
  before(async () => {
    desktop = await startDesktop();
    session = await desktop.session(BINARY, {
      env: { QUILLANE_AGENT_ENTRY: join(desktop.home, 'no-such-agent.mjs'), QUILLANE_NODE_BIN: process.execPath },
    });
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 4;', 'demo inbox');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the first screen is the frame on the demonstration inbox, in French', async () => {
    // The unread count is computed after a short debounce, once the inbox has been listed.
    await session.waitFor('return (document.querySelector(\'#app [data-panel="mail"] .ql-visually-hidden\')?.textContent ?? "") !== "";', 'the unread badge');
    const page = await session.execute(`
      const app = document.getElementById('app');
      const q = (s) => app.querySelector(s);
      return {
        layout: app.getAttribute('data-layout'),
        order: [...app.children].filter((c) => !c.hasAttribute('data-ql-resize')).map((c) => c.tagName.toLowerCase() + (c.className ? '.' + c.className.split(' ').pop() : '')),
        window: document.documentElement.getAttribute('data-ql-window'),
        windowButtons: [...app.querySelectorAll('header [data-ql-window]')].map((b) => b.getAttribute('aria-label')),
        edges: app.querySelectorAll('[data-ql-resize]').length,
        nav: [...app.querySelectorAll('nav[data-component="app-nav"] [data-action="app.panel"]')].map((b) => b.getAttribute('aria-label')),
        current: q('[aria-current="page"]')?.getAttribute('data-panel'),
        title: q('.app-mailbox-title span')?.textContent,
        subjects: [...app.querySelectorAll('[data-component=message-row] [data-role=subject]')].map((s) => s.textContent.length > 0),
        unreadBadge: q('[data-panel="mail"] .ql-visually-hidden')?.textContent ?? '',
        signIn: app.querySelector('[data-role="sign-in"]') !== null,
        agentBanner: q('[data-role="local-agent-unavailable"]').hidden,
        agentDetail: q('[data-role="local-agent-detail"]')?.textContent ?? '',
        status: q('footer[role="contentinfo"]')?.getAttribute('aria-label'),
        search: q('[data-action="commandPalette.open"]')?.textContent,
      };`);
    assert.equal(page.layout, 'rail');
    assert.deepEqual(page.order, ['header', 'div.app-shell-banner', 'div.app-shell-nav', 'main.app-shell-mail', 'main.app-shell-view', 'main.app-shell-settings', 'footer', 'div.app-shell-accounts']);
    assert.equal(page.window, 'frameless');
    assert.deepEqual(page.windowButtons, ['Réduire', 'Agrandir', 'Fermer']);
    assert.equal(page.edges, 8);
    assert.deepEqual(page.nav, ['Courrier', 'Contacts', 'Agenda', 'Tâches', 'Notes', 'Veille', 'Add-ons', 'Réglages']);
    assert.equal(page.current, 'mail');
    assert.equal(page.title, 'Compte de démonstration');
    assert.deepEqual(page.subjects, [true, true, true, true]);
    assert.match(page.unreadBadge, /^\d+ messages? non lus?$/);
    assert.equal(page.signIn, false);
    // The shell said why there is no real mailbox.
    assert.equal(page.agentBanner, false);
    assert.notEqual(page.agentDetail, '');
    assert.equal(page.status, 'Barre d’état');
    assert.equal(page.search, 'Rechercher et commandesCtrl+K');
    if (OUTPUT) {
      mkdirSync(OUTPUT, { recursive: true });
      writeFileSync(join(OUTPUT, 'frame-first-screen.png'), await session.screenshot());
    }
  });

  test('another panel shows its empty state; the last view and the layout survive in storage', async () => {
    const r = await session.execute(`
      try {
        document.querySelector('[data-panel="contacts"]').click();
        return 'clicked';
      } catch (e) {
        return String(e && e.stack || e);
      }`);
    assert.equal(r, 'clicked');
    await session.waitFor('return document.querySelector(".app-panel-empty h1")?.textContent === "Contacts";', 'contacts panel');
    const mailHidden = await session.execute('return document.querySelector("main.app-shell-mail").hidden;');
    await session.execute('document.querySelector(\'[data-action="app.layout.toggleSidebar"]\').click(); return 1;');
    const sidebar = await session.execute('return document.documentElement.getAttribute("data-ql-sidebar");');
    const stored = await session.execute('return localStorage.getItem("quillane.layout");');
    const state = { mailHidden, sidebar, stored };
    assert.deepEqual(state, { mailHidden: true, sidebar: 'hidden', stored: '{"sidebar":false}' });
  });
});

describe('with the fake agent', () => {
  let desktop;
  let session;
  let log;
  before(async () => {
    desktop = await startDesktop();
    log = join(desktop.home, 'calls.jsonl');
    const script = structuredClone(SEED);
    script.page.callLog = log;
    script.page.pending = { account_cabinet: [{ id: 'p-1', kind: 'send', subject: 'Compte rendu', attempts: 2, lastError: 'RecipientsRefused: x@y.invalid' }] };
    // Notifications paused for the next 30 minutes; the beta channel; a stored folder column width.
    script.page.settings = {
      notifications: { enabled: true, pausedUntil: new Date(Date.now() + 30 * 60_000).toISOString() },
      updates: { channel: 'beta' },
      appearance: { paneSizes: { folders: 200 } },
    };
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelectorAll("[data-role=message-list] > [data-component=message-row]").length === 2;', 'the account inbox');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the boot calls the agent in order: issuer, accounts, connection, messages', async () => {
    const calls = readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l).method);
    const at = (m) => calls.indexOf(m);
    assert.equal(calls[0], 'tarnekInstallationIssuer');
    for (const m of ['listAccountRecords', 'addAccount', 'listMessages']) assert.ok(at(m) > 0, `${m} in ${calls}`);
    assert.ok(at('listAccountRecords') < at('addAccount'), calls.join());
    assert.ok(at('addAccount') < at('listMessages'), calls.join());
    // The settings are read once the accounts have been.
    assert.ok(at('listAccountRecords') < at('getSettings'), calls.join());
    // Sign-in refused by the installation: no session is read.
    assert.equal(at('loadTarnekSession'), -1);
    const title = await session.execute('return document.querySelector(".app-mailbox-title span").textContent;');
    assert.equal(title, 'Cabinet du Dr Martin');
  });

  test('a failed pending action is listed with its refused recipients', async () => {
    await session.waitFor('return !document.querySelector("[data-role=pending-actions]").hidden;', 'pending banner');
    const text = await session.execute('return document.querySelector("[data-role=pending-actions]").textContent;');
    assert.match(text, /Envois et actions non appliqués au serveur : 1/);
    assert.match(text, /Envoi « Compte rendu »/);
    assert.match(text, /Le serveur refuse x@y\.invalid/);
  });

  test('an account-status event raises and clears the offline banner', async () => {
    await agentCall(session, 'fakeEmit', { event: 'account-status', payload: { accountId: 'account_cabinet', online: false } });
    await session.waitFor('return !document.querySelector("[data-role=account-offline]").hidden;', 'offline banner');
    const text = await session.execute('return document.querySelector("[data-role=account-offline]").textContent;');
    assert.equal(text, 'Hors ligne : Cabinet du Dr Martin. Le courrier déjà synchronisé reste consultable ; vos envois et actions partiront dès la reconnexion automatique.');
    await agentCall(session, 'fakeEmit', { event: 'account-status', payload: { accountId: 'account_cabinet', online: true } });
    await session.waitFor('return document.querySelector("[data-role=account-offline]").hidden;', 'offline banner gone');
  });

  test('a first synchronisation shows in the status bar while it runs and when it stops', async () => {
    const status = { state: 'running', foldersDone: 1, foldersTotal: 6, messagesReceived: 0 };
    await agentCall(session, 'fakeEmit', { event: 'first-sync', payload: { accountId: 'account_cabinet', status } });
    await session.waitFor('return /1 en cours/.test(document.querySelector("[data-ql-status-toggle]").textContent);', 'running activity');
    const stopped = { state: 'stopped', reason: 'auth-failed', since: new Date().toISOString() };
    await agentCall(session, 'fakeEmit', { event: 'first-sync', payload: { accountId: 'account_cabinet', status: stopped } });
    await session.waitFor('return document.querySelector(\'[data-ql-status-item="first-sync:account_cabinet"]\') !== null;', 'stopped item');
    const item = await session.execute('return document.querySelector(\'[data-ql-status-item="first-sync:account_cabinet"]\').textContent;');
    assert.match(item, /^Synchronisation de Cabinet du Dr Martin arrêtée depuis \d\d:\d\d \(identifiants refusés\) — cliquer pour reprendre$/);
    // Clicking the item asks the agent to resume that account's synchronisation.
    await session.execute('document.querySelector(\'[data-ql-status-item="first-sync:account_cabinet"]\').click(); return 1;');
    const resumed = async () => readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l)).filter((c) => c.method === 'firstSyncResume');
    for (let i = 0; i < 600 && (await resumed()).length === 0; i++) await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual((await resumed()).map((c) => c.params), [{ accountId: 'account_cabinet' }]);
  });

  test('a running notification pause shows its banner; "Reprendre maintenant" ends it in the stored settings', async () => {
    await session.waitFor('return !document.querySelector("[data-role=notifications-paused]").hidden;', 'pause banner');
    const banner = await session.execute(`
      const b = document.querySelector('[data-role="notifications-paused"]');
      return { text: b.querySelector('span').textContent, presets: [...b.querySelectorAll('[data-preset]')].map((x) => x.textContent), resume: b.querySelector('[data-action="notifications-resume"]').textContent };`);
    assert.match(banner.text, /^Notifications suspendues jusqu'au .+\.$/);
    assert.deepEqual(banner.presets, ['Suspendre 1 heure', 'Suspendre 2 heures', "Suspendre jusqu'à demain"]);
    assert.equal(banner.resume, 'Reprendre maintenant');
    if (OUTPUT) {
      // For a person's look: the banner strip with the help region open beside the rail.
      await session.execute('document.querySelector(\'[data-action="app.help.toggle"]\').click(); return 1;');
      await session.waitFor('return document.querySelector("[data-role=contextual-help]") !== null;', 'help region');
      writeFileSync(join(OUTPUT, 'frame-banners.png'), await session.screenshot());
      await session.execute('document.querySelector(\'[data-action="app.help.toggle"]\').click(); return 1;');
    }
    await session.execute('document.querySelector(\'[data-action="notifications-resume"]\').click(); return 1;');
    await session.waitFor('return document.querySelector("[data-role=notifications-paused]").hidden;', 'pause banner gone');
    const state = await agentCall(session, 'fakeState', {});
    assert.equal(state.settings.notifications.pausedUntil, undefined);
    assert.equal(state.settings.notifications.enabled, true);
  });

  test('a pairing request is a status item that opens the settings', async () => {
    await agentCall(session, 'fakeEmit', { event: 'pairing-request', payload: { count: 1 } });
    const item = '[data-ql-status-item="device-pairing"]';
    await session.waitFor(`return document.querySelector('${item}') !== null;`, 'pairing item');
    const text = await session.execute(`return document.querySelector('${item}').textContent;`);
    assert.equal(text, "Un nouveau QUILLANE demande l'accès à vos boîtes");
    await session.execute(`document.querySelector('${item}').click(); return 1;`);
    await session.waitFor('return document.querySelector(".app-shell-settings:not([hidden]) [data-component=settings]") !== null;', 'settings panel');
    await agentCall(session, 'fakeEmit', { event: 'pairing-request', payload: { count: 0 } });
    await session.waitFor(`return document.querySelector('${item}') === null;`, 'pairing item gone');
  });

  test('the settings read at boot give the beta item and the folder width', async () => {
    await session.waitFor('return document.querySelector(\'footer [data-ql-status-item="beta-diagnostics"]\') !== null;', 'beta item');
    const page = await session.execute(`
      const item = document.querySelector('footer [data-ql-status-item="beta-diagnostics"]');
      return {
        text: item.textContent,
        action: item.getAttribute('data-action'),
        marked: document.querySelector('footer').hasAttribute('data-ql-beta-status'),
        folders: document.documentElement.style.getPropertyValue('--ql-pane-folders'),
      };`);
    assert.deepEqual(page, { text: 'Bêta : journal partagé · Signaler un problème', action: 'app.diagnostics.open', marked: true, folders: '200px' });
  });

  // The layout is WebKit's here, so each key steps from the size the pane really has.
  test('a folder splitter laid out by the engine: keys, then a drag, stored in the agent settings', async () => {
    const splitter = await session.execute(`
      document.getElementById('app').insertAdjacentHTML('beforeend',
        '<div data-role="splitter-check" style="display:flex;height:120px">' +
        '<nav data-role="panel-sidebar" style="flex:none;width:var(--ql-pane-folders,240px)"></nav>' +
        '<div data-role="pane-splitter" data-pane="folders" tabindex="0" style="flex:none;width:8px"></div>' +
        '<section style="flex:1"></section></div>');
      return document.querySelector('[data-role="splitter-check"] [data-role="pane-splitter"]');`);
    await session.waitFor('return document.querySelector(\'[data-role="splitter-check"] [data-role="pane-splitter"]\').getAttribute("aria-valuenow") === "200";', 'splitter described');
    const stored = async () => (await agentCall(session, 'fakeState', {})).settings.appearance?.paneSizes?.folders;
    const storedAs = async (size) => {
      for (let i = 0; i < 600 && (await stored()) !== size; i++) await new Promise((r) => setTimeout(r, 100));
      assert.equal(await stored(), size);
    };
    await session.execute('arguments[0].focus(); return 1;', splitter);
    const right = { type: 'keyDown', value: '\uE014' };
    await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions: [right, { ...right, type: 'keyUp' }, right, { ...right, type: 'keyUp' }] }] });
    await session.command('DELETE', '/actions');
    await storedAs(232);
    await session.command('POST', '/actions', {
      actions: [{
        type: 'pointer', id: 'souris', parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', origin: splitter, x: 0, y: 0 },
          { type: 'pointerDown', button: 0 },
          { type: 'pointerMove', origin: 'pointer', x: -52, y: 0, duration: 100 },
          { type: 'pointerUp', button: 0 },
        ],
      }],
    });
    await session.command('DELETE', '/actions');
    await storedAs(180);
    const width = await session.execute('return document.querySelector(\'[data-role="splitter-check"] nav\').getBoundingClientRect().width;');
    assert.equal(width, 180);
    await session.execute('document.querySelector(\'[data-role="splitter-check"]\').remove(); return 1;');
  });
});
