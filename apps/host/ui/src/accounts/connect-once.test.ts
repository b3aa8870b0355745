// @vitest-environment happy-dom
// The whole page over the fake agent's own process: an account made in the setup is connected
// once, however many parts of the page (the setup, the mail view showing it next, the migration
// and maker-account sections) ask for its connection; the mail view follows the page's own
// registry changes.
import { afterEach, describe, expect, it } from 'vitest';
import { createAgentClient } from '../agent/client';
import { startFakeAgent, type FakeAgent } from '../agent/fake-agent.testkit';
import { mountFrame, type MountedFrame } from '../frame/mount';
import { createAppLocaleStore } from '../i18n';
import { startFrameless } from '../layout';
import { markPlatform } from '../socle/platform';

const SEED = {
  page: {
    credentials: { 'jean@cabinet-durand.fr': 'le-bon-mot' },
    discovery: {
      'cabinet-durand.fr': { source: 'domain-autoconfig', endpoints: { imapHost: 'imap.cabinet-durand.fr', imapPort: 993, smtpHost: 'smtp.cabinet-durand.fr', smtpPort: 465 }, tlsMode: 'implicit-tls' },
    },
  },
};

let agent: FakeAgent | null = null;
let frame: MountedFrame | null = null;
let open = false;
afterEach(async () => {
  frame?.stop();
  frame = null;
  open = false;
  delete (window as unknown as Record<string, unknown>)['__QUILLANE__'];
  await agent?.stop();
  agent = null;
});

/** The shell's page bridge, carrying agent calls to the fake agent while the test runs. */
function installBridge(fake: FakeAgent): void {
  open = true;
  (window as unknown as Record<string, unknown>)['__QUILLANE__'] = {
    invoke: async (command: string, args?: { method?: string; params?: Record<string, unknown> }) => {
      if (!open) throw new Error('agent local arrêté');
      return command === 'agent_call' ? fake.call(args?.method ?? '', args?.params ?? {}) : null;
    },
    listen: async () => () => undefined,
  };
}

async function until(what: string, ok: () => boolean | Promise<boolean>): Promise<void> {
  for (let i = 0; i < 400; i++) {
    if (await ok()) return;
    await new Promise((r) => setTimeout(r, 10));
  }
  throw new Error(`never: ${what}`);
}

function fill(selector: string, value: string): void {
  const input = document.querySelector<HTMLInputElement>(selector)!;
  input.value = value;
  input.dispatchEvent(new Event('input', { bubbles: true }));
}
const submit = (selector: string): boolean => document.querySelector(selector)!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));

describe('a new account', () => {
  it('is connected once: by the setup, and the mail view showing it takes that connection', async () => {
    agent = startFakeAgent(SEED);
    installBridge(agent);
    document.body.innerHTML = '<div id="app"></div>';
    const app = document.getElementById('app')!;
    const platform = markPlatform(document);
    const client = createAgentClient(window);
    frame = mountFrame(app, {
      client,
      locale: createAppLocaleStore(),
      platform,
      frameless: () => startFrameless(document, app, window, platform),
      storage: localStorage,
      scope: window,
    });
    await frame.loaded;
    await until('the first-account prompt', () => document.querySelector('#acc-address-email') !== null);

    fill('#acc-address-email', 'jean@cabinet-durand.fr');
    submit('[data-form="mail.account.address"]');
    await until('the servers found', () => document.querySelector<HTMLInputElement>('#acc-field-imapHost')?.value === 'imap.cabinet-durand.fr');
    fill('#acc-field-displayName', 'Cabinet Durand');
    fill('#acc-field-password', 'le-bon-mot');
    submit('[data-form="add-imap-account"]');
    await until('the account saved', async () => ((await agent!.call('fakeState', {})) as { accounts: unknown[] }).accounts.length === 1);
    await until('the new mailbox shown', () => frame!.mailbox.getModel().inbox.phase === 'mail');
    await frame.mailbox.connectionsSettled();

    const id = frame.mailbox.accountLabels()[0]!.id;
    const log = await agent.callLog();
    expect(log.filter((c) => c.method === 'addAccount').map((c) => c.params['accountId'])).toEqual([id]);
    expect(log.map((c) => c.method).filter((m) => m === 'saveAccountRecord' || m === 'addAccount')).toEqual(['saveAccountRecord', 'addAccount']);
    // Asking again later (another selection of the mailbox) keeps that one connection.
    await frame.mailbox.selectMailbox();
    expect((await agent.callLog()).filter((c) => c.method === 'addAccount')).toHaveLength(1);

    // Removed by the page, the account leaves the mail view at once, which offers the setup again.
    await client.settings.removeAccount(id);
    await until('the setup offered again', () => frame!.mailbox.getModel().inbox.phase === 'setup');
    expect((await agent.callLog()).filter((c) => c.method === 'removeAccount').map((c) => c.params['accountId'])).toContain(id);
  });
});
