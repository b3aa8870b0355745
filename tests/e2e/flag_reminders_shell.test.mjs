// Flag reminders in the real quillane-desktop with the fake agent: a flagged message of an EWS
// account whose reminder fell due since the last pass is announced once on the desktop's
// notification service, and the pass time is stored for the account.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent, stopProcess } from './harness.mjs';
import { cabinetScript } from './panel-session.mjs';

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
});
