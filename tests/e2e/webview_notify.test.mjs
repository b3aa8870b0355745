// Notifications from the page reach the desktop's notification service, also when it answers
// late; the own origin holds the permission.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, before, test } from 'node:test';
import { startDesktop, stopProcess } from './harness.mjs';

const APP = process.env.WEBVIEW_TEST_APP;
const SERVER = process.env.WEBVIEW_NOTIFY_SERVER;

let desktop;
let server;
let shown = '';

// Until the service's output holds `pattern` (whole lines: output may come in pieces).
async function untilShown(pattern, limitMs = 60000) {
  for (const end = Date.now() + limitMs; !pattern.test(shown) && Date.now() < end;) await new Promise((ok) => setTimeout(ok, 25));
}

before(async () => {
  // A busy desktop: the service answers each call two seconds late, and the notification still shows.
  server = spawn(SERVER, [], { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, NOTIFY_SERVER_ANSWER_MS: '2000' } });
  server.stdout.on('data', (d) => (shown += d));
  await untilShown(/ready\n/);
  assert.ok(shown.includes('ready'), 'notification service on the bus');
  desktop = await startDesktop();
});

after(async () => {
  if (desktop) await desktop.cleanup();
  if (server) await stopProcess(server);
});

test('a page notification is shown through the notification service', async () => {
  const s = await desktop.session(APP);
  await s.waitFor('return !!window.essai;', 'test page');
  // The own origin holds the permission from the start; nothing has to be asked.
  const r = await s.executeAsync(`
    const permission = Notification.permission;
    new Notification('Nouveau message', { body: 'De : Dr Émile' });
    return permission;`);
  assert.deepEqual(r, { ok: 'granted' });
  await untilShown(/notify [^\n]*\n/);
  assert.match(shown, /notify Nouveau message\|De : Dr Émile\n/);
});
