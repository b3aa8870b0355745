// Flag reminders in the real quillane-desktop with the fake agent: a flagged message of an EWS
// account whose reminder fell due since the last pass is announced once on the desktop's
// notification service, and the pass time is stored for the account; one due for two hours is
// listed but not announced. The pending list above the messages, by keyboard: a reminder opened,
// one repeated an hour later, one ignored.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent, stopProcess } from './harness.mjs';
import { KEY, pressKeys, tabTo } from './keyboard.mjs';
import { cabinetScript, callsOf, shot } from './panel-session.mjs';

describe('flag reminders', () => {
  let desktop;
  let session;
  let server;
  let shown = '';
  const until = async (check, what, limitMs = 60000) => {
    const end = Date.now() + limitMs;
    while (Date.now() < end) {
      try {
        if (await check()) return;
      } catch {
        // The page between two draws: asked again.
      }
      await sleep(100);
    }
    throw new Error(`waited in vain for ${what}`);
  };

  before(async () => {
    server = spawn(process.env.WEBVIEW_NOTIFY_SERVER, [], { stdio: ['ignore', 'pipe', 'inherit'] });
    server.stdout.on('data', (d) => (shown += d));
    await until(() => shown.includes('ready'), 'the notification service');
    desktop = await startDesktop();
    const script = cabinetScript();
    script.page.accounts[0].account.protocol = 'ews';
    const now = Date.now();
    // The last pass was ten minutes ago; the reminder fell due two minutes ago.
    script.page.settings = { notifications: { flagRemindersNotifiedUntil: new Date(now - 600_000).toISOString() } };
    Object.assign(script.page.messages.account_cabinet[1], { flagged: true, flagReminderTime: new Date(now - 120_000).toISOString().slice(0, 16) + ':00Z', flagDue: new Date(now).toISOString().slice(0, 10) });
    // Due for two hours, without a due day: listed, never announced (more than an hour back).
    Object.assign(script.page.messages.account_cabinet[0], { flagged: true, flagReminderTime: new Date(now - 7_200_000).toISOString().slice(0, 16) + ':00Z' });
    session = await startWithFakeAgent(desktop, script);
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
    if (server) await stopProcess(server);
  });

  test('the reminder due since the last pass is announced once and the pass is stored', async () => {
    await until(() => /notify [^\n]*\n/.test(shown), 'the notice');
    const saved = async () => {
      const r = await session.invoke('agent_call', { method: 'fakeState', params: {} });
      return r.ok.settings?.notifications?.flagRemindersNotifiedUntilByAccount?.account_cabinet;
    };
    await until(async () => typeof (await saved()) === 'string', 'the pass stored');
    // The next passes (every 30 s) find nothing new to announce.
    await sleep(1000);
    assert.deepEqual(shown.split('\n').filter((l) => l.startsWith('notify ')), ['notify Rappels de suivi|Planning des gardes de janvier']);
  });

  test('the pending list opens a reminder’s message, repeats one an hour later and ignores the other', async () => {
    const keys = (...k) => pressKeys(session, ...k);
    const item = (id) => `[data-role=flag-reminder][data-message-id="${id}"]`;
    // Tab or Shift+Tab, whichever way the control lies from the focus.
    const reach = async (selector) => {
      const before = await session.execute('const el = document.querySelector(arguments[0]); const at = document.activeElement; return !!el && at !== document.body && (at.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_PRECEDING) !== 0;', selector);
      await tabTo(session, selector, before);
    };
    await session.waitFor('return document.querySelectorAll("[data-role=follow-up-reminders] [data-role=flag-reminder]").length === 2;', 'the two pending reminders');
    assert.deepEqual(await session.execute('return [...document.querySelectorAll("[data-role=flag-reminder]")].map((r) => r.getAttribute("data-message-id"));'), ['m-1', 'm-2']);
    assert.match(await session.execute(`return document.querySelector('${item('m-2')} [data-role=flag-reminder-due]').textContent;`), /^Échéance : aujourd’hui$/);
    await shot(session, 'flag-reminders-pending.png');

    await reach(`${item('m-1')} [data-action="flagReminder.open"]`);
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-component=reading-pane][data-message-id=m-1]") !== null;', 'the message opened');

    await reach(`${item('m-2')} [data-role=flag-reminder-snooze] > summary`);
    await keys(KEY.ENTER);
    await reach(`${item('m-2')} [data-action="flagReminder.snooze"][data-minutes="60"]`);
    assert.equal(await session.execute('return document.activeElement.textContent;'), 'Dans 1 heure');
    const before = Date.now();
    await keys(KEY.ENTER);
    await session.waitFor(`return document.querySelector('${item('m-2')}') === null;`, 'the repeated reminder gone');
    const repeat = (await callsOf(session, 'setMessageFlags')).find((c) => c.messageId === 'm-2');
    const at = Date.parse(repeat.flags.flagReminder);
    assert.match(repeat.flags.flagReminder, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:00Z$/);
    assert.ok(at >= before + 3_600_000 - 60_000 && at <= Date.now() + 3_660_000, `an hour later: ${repeat.flags.flagReminder}`);

    await reach(`${item('m-1')} [data-action="flagReminder.dismiss"]`);
    await keys(KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=follow-up-reminders]") === null;', 'the list empty');
    assert.deepEqual((await callsOf(session, 'setMessageFlags')).filter((c) => c.messageId === 'm-1').at(-1), { accountId: 'account_cabinet', messageId: 'm-1', flags: { flagReminder: null } });
  });
});
