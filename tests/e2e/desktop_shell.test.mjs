// The page's desktop integration in the real quillane-desktop with the fake agent: mailto: links
// from the command line and from a second start open one after the other around a composition,
// the unread count reaches the desktop's launcher-entry signal, three new messages give one
// notification and a muted one none, and a link clicked in a message body reaches the reading
// pane's action.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { runProgram, startDesktop, stopProcess } from './harness.mjs';

const BINARY = process.env.QUILLANE_DESKTOP;
const SERVER = process.env.WEBVIEW_NOTIFY_SERVER;
const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const ACCOUNT = 'account_cabinet';

describe('desktop integration', () => {
  let desktop;
  let session;
  let server;
  let monitor;
  let shown = '';
  let signals = '';
  let log;
  let env;

  const calls = (method) =>
    readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l)).filter((c) => c.method === method);
  const agent = async (method, params) => {
    const r = await session.invoke('agent_call', { method, params });
    if ('err' in r) throw new Error(r.err);
    return r.ok;
  };
  const until = async (check, what, limitMs = 60000) => {
    const end = Date.now() + limitMs;
    while (Date.now() < end) {
      try {
        if (await check()) return;
      } catch {
        // A log line still being written, or the page between two draws: asked again.
      }
      await sleep(100);
    }
    throw new Error(`waited in vain for ${what}`);
  };

  before(async () => {
    server = spawn(SERVER, [], { stdio: ['ignore', 'pipe', 'inherit'] });
    server.stdout.on('data', (d) => (shown += d));
    await until(() => shown.includes('ready'), 'the notification service');
    monitor = spawn('dbus-monitor', ['--session', "type='signal',interface='com.canonical.Unity.LauncherEntry'"], { stdio: ['ignore', 'pipe', 'ignore'] });
    monitor.stdout.on('data', (d) => (signals += d));
    desktop = await startDesktop();
    log = join(desktop.home, 'calls.jsonl');
    const script = structuredClone(SEED);
    script.page.callLog = log;
    script.page.settings = { conversations: { muted: ['<fil-ignore@cabinet.invalid>'] } };
    const inbox = script.page.messages[ACCOUNT];
    // 150 unread in the inbox (the two seeded ones among them), unread elsewhere not counted.
    for (let i = 0; i < 148; i++) inbox.push({ id: `u-${i}`, uid: 100 + i, folder: 'INBOX', messageId: `<u-${i}@cabinet.invalid>`, subject: `Non lu ${i}`, from: 'x@cabinet.invalid', date: '2026-12-01T08:00:00Z', seen: false, body: { text: 'x' } });
    inbox.push({ id: 'a-1', uid: 900, folder: 'Archive', messageId: '<a-1@cabinet.invalid>', subject: 'Archivé', from: 'x@cabinet.invalid', date: '2026-12-01T08:00:00Z', seen: false, body: { text: 'x' } });
    for (const m of inbox.slice(0, 2)) m.seen = false;
    inbox[0].body = { text: '', html: '<p>Voir <a href="https://resultats.labo.invalid/dossier?id=42">le dossier</a>.</p>' };
    env = { QUILLANE_AGENT_ENTRY: process.env.QUILLANE_FAKE_AGENT, QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT_JSON: JSON.stringify(script) };
    session = await desktop.session(BINARY, { args: ['mailto:secretariat@cabinet.invalid?subject=Premier'], env });
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
    if (monitor) await stopProcess(monitor);
    if (server) await stopProcess(server);
  });

  const subjectShown = () => session.execute('return document.querySelector("form[data-form=compose] [name=subject]")?.value ?? null;');

  test('a mailto: argument opens a composition; a second start while composing opens after it closes', async () => {
    await until(async () => (await subjectShown()) === 'Premier', 'the first link composed');
    assert.equal(await session.execute('return document.querySelector("form[data-form=compose] [name=to]").value;'), 'secretariat@cabinet.invalid');
    const second = await runProgram(BINARY, ['mailto:accueil@cabinet.invalid?subject=Second'], { ...desktop.env, ...env });
    assert.equal(second.code, 0);
    await sleep(1000);
    assert.equal(await subjectShown(), 'Premier');
    await session.execute('document.querySelector("form[data-form=compose]").closest("[data-component]")?.querySelector("[data-action=\'compose.discard\']")?.click() ?? document.querySelector("[data-action=\'compose.discard\']").click();');
    await until(async () => (await subjectShown()) === 'Second', 'the second link composed after the first closed');
  });

  test('150 unread inbox messages show 150 on the application icon', async () => {
    await until(() => /int64 150/.test(signals), 'the launcher-entry count 150');
    const last = signals.slice(signals.lastIndexOf('member=Update'));
    assert.match(last, /string "application:\/\/eu\.quillane\.desktop\.desktop"/);
    assert.match(last, /string "count-visible"\s+variant\s+boolean true/);
    assert.equal(await session.execute('return document.querySelector("[data-panel=mail] .app-nav-badge")?.textContent ?? null;'), '150');
  });

  test('three new messages within 1.5 s give one notification, a muted one none and is marked read', async () => {
    // The agent tells every subscription of the inbox: the list's and the notifications' (placed
    // once the account's folders have been read) are both there first.
    let subscriptions = [];
    await until(async () => {
      const state = await agent('fakeState', {});
      subscriptions = Object.entries(state.subscriptions).filter(([, s]) => s.accountId === ACCOUNT && s.folder === 'INBOX').map(([id]) => id);
      return subscriptions.length >= 2;
    }, 'the inbox watched by the list and the notifications');
    const before = shown;
    const added = (id, extra = {}) => subscriptions.map((subscriptionId) => ({ event: 'mail-change', payload: { subscriptionId, accountId: ACCOUNT, event: { type: 'message-added', message: { id, subject: `Nouveau ${id}`, from: 'Dr Bernard <bernard@hopital.invalid>', seen: false, ...extra } } } }));
    // Written by the agent at once: on a loaded machine calls one by one could fall outside the 1.5 s.
    await agent('fakeEmit', { events: [...added('n-1'), ...added('n-2'), ...added('n-muet', { messageId: '<reponse@cabinet.invalid>', references: ['<fil-ignore@cabinet.invalid>'] }), ...added('n-3')] });
    await until(() => /notify [^\n]*\n/.test(shown.slice(before.length)), 'a notification');
    await sleep(2500);
    const notes = shown.slice(before.length).split('\n').filter((l) => l.startsWith('notify '));
    assert.deepEqual(notes, ['notify 3 nouveaux messages|Dans Cabinet du Dr Martin']);
    await until(() => calls('setMessageFlags').some((c) => c.params.messageId === 'n-muet'), 'the muted one marked read');
    const seen = calls('setMessageFlags').filter((c) => c.params.messageId === 'n-muet');
    assert.deepEqual(seen.map((c) => c.params.flags), [{ seen: true }]);
  });

  test('a link of the message body, clicked or taken with Enter, reaches the reading pane as message.link.inBody', async () => {
    await session.execute(`window.__liens = [];
      document.addEventListener('click', (e) => {
        const b = e.target.closest && e.target.closest('[data-action="message.link.inBody"]');
        if (b) window.__liens.push({ id: b.getAttribute('data-message-id'), url: b.getAttribute('data-url'), y: b.getAttribute('data-scroll-y') });
      }, true);
      document.querySelector('[data-component=message-row][data-message-id="m-1"]').click();`);
    await until(() => session.execute('return !!document.querySelector("iframe[data-role=message-html-body]")?.contentDocument?.querySelector("a[data-quillane-link]");'), 'the body frame with its link');
    // The frame as the reading pane draws it when links may be followed; the second link's
    // address carries a URL that is not the message's.
    const marker = (url) => 'about:blank#quillane-link=' + encodeURIComponent(url);
    const own = 'https://resultats.labo.invalid/dossier?id=42';
    // A redraw of the pane puts its own frame back: the clickable one is set again when gone.
    const prepare = () => until(async () => {
      const ready = await session.execute(`const f = document.querySelector('iframe[data-role=message-html-body]');
        if (f.contentDocument && f.contentDocument.getElementById('a') && f.contentDocument.getElementById('b') && f.hasAttribute('data-links-clickable')) return true;
        if (f.getAttribute('srcdoc').includes('id="a"') && f.hasAttribute('data-links-clickable')) return false;
        f.setAttribute('data-links-clickable', '');
        f.setAttribute('srcdoc', '<p><a id="a" data-quillane-link title="' + arguments[0] + '" href="' + arguments[1] + '" target="_self">dossier</a> <a id="b" data-quillane-link title="' + arguments[0] + '" href="' + arguments[2] + '" target="_self">autre</a></p>');
        return false;`, own, marker(own), marker('https://piege.invalid/'));
      return ready === true;
    }, 'the clickable links');
    const inFrame = (body) => session.execute(`const d = document.querySelector('iframe[data-role=message-html-body]').contentDocument; ${body}`);
    const reported = () => session.execute('return window.__liens.length;');
    await prepare();
    await inFrame('d.getElementById("b").click();');
    await sleep(1500);
    assert.deepEqual(await session.execute('return window.__liens;'), []);
    // A click or key is tried again only once a redraw has put the pane's own frame back (its
    // source without the test's links), never while its report may still be on the way: on a
    // loaded machine the followed link's load can take seconds, and a second try would count twice.
    const takeUntilReported = async (count, act) => {
      for (let attempt = 0; attempt < 5 && (await reported()) < count; attempt++) {
        await prepare();
        await act();
        await until(async () => (await reported()) >= count || !(await session.execute(
          'return document.querySelector("iframe[data-role=message-html-body]")?.getAttribute("srcdoc")?.includes(\'id="a"\') === true;')),
        `report ${count} or the test's frame redrawn away`);
      }
    };
    await takeUntilReported(1, () => inFrame('d.getElementById("a").click();'));
    assert.equal(await reported(), 1, 'the clicked link reported');
    // Keys reach the link once the frame holds the focus, which a loaded machine may give late.
    await takeUntilReported(2, async () => {
      await inFrame('document.querySelector("iframe[data-role=message-html-body]").focus(); d.getElementById("a").focus();');
      await until(() => inFrame('return d.activeElement === d.getElementById("a") && document.activeElement.tagName === "IFRAME";'), 'the link focused');
      await session.press('\uE007');
    });
    assert.equal(await reported(), 2, 'the link taken with Enter reported');
    const link = { id: 'm-1', url: own, y: '0' };
    assert.deepEqual(await session.execute('return window.__liens;'), [link, link]);
  });
});
