// The setup wizard over the fake agent's own process: from an address to a saved account, the
// password rule of the connection test, creation undone on failure, cancel, and secret hygiene.
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { connectAccount } from '../../agent/adapters/account-connection';
import { createConnectionTester } from '../../agent/adapters/connection-tests';
import { createOAuthSignIn } from '../../agent/adapters/oauth';
import { startFakeAgent, type FakeAgent } from '../../agent/fake-agent.testkit';
import { agentSecretStore } from '../../agent/secrets';
import type { ElementRef } from '../../core/contract';
import { createSettingsService } from '../../settings/service';
import { switchProtocol } from '../wizard/state';
import { createAccountSetup, THUNDERBIRD_PENDING_AFTER_MS, type AccountSetup } from './controller';

const SEED = {
  page: {
    credentials: { 'jean@cabinet-durand.fr': 'bon-mot-de-passe', 'moi@entreprise.fr': 'x' },
    discovery: {
      'cabinet-durand.fr': { source: 'domain-autoconfig', endpoints: { imapHost: 'imap.cabinet-durand.fr', imapPort: 993, smtpHost: 'smtp.cabinet-durand.fr', smtpPort: 465 }, tlsMode: 'implicit-tls' },
    },
    oauth: { microsoft: 'moi@entreprise.fr' },
    oauthProviders: ['microsoft'],
  },
};

let agent: FakeAgent | null = null;
afterEach(async () => {
  await agent?.stop();
  agent = null;
});

function form(fields: Record<string, string | boolean>, attrs: Record<string, string> = {}): ElementRef {
  const el: ElementRef = {
    getAttribute: (n) => attrs[n] ?? null,
    closest: () => el,
    getFormFieldValue: (n) => fields[n],
    toggleAttribute: () => false,
  };
  return el;
}
const ev = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };

async function start(extraSeed: Record<string, unknown> = {}, pickFile?: (accept: string) => Promise<File | null>) {
  agent = startFakeAgent({ page: { ...SEED.page, ...extraSeed } });
  const call = agent.call;
  const settings = createSettingsService(call);
  await settings.loadAccounts();
  const added: string[] = [];
  const reloaded: string[] = [];
  const setup = createAccountSetup({
    call,
    secrets: agentSecretStore(call),
    settings,
    tester: createConnectionTester(call),
    oauth: createOAuthSignIn(call),
    locale: () => 'fr',
    t: (k) => k,
    connect: (account) => connectAccount(call, account as never),
    disconnect: async (id) => void (await call('removeAccount', { accountId: id }).catch(() => undefined)),
    onAccountAdded: (a) => void added.push(a.id),
    openSettingsSection: () => undefined,
    reloadRules: async (id) => void reloaded.push(id),
    pickFile,
  });
  const state = async () => (await call('fakeState', {})) as { secrets: string[]; accounts: { account: { id: string; auth: Record<string, string> } }[]; connected: string[] };
  const log = async () => ((await call('fakeCallLog', {})) as { method: string; params: Record<string, unknown> }[]);
  const act = (name: string, el: ElementRef = form({})) => setup.actions[name]!(el, ev);
  return { setup, settings, added, reloaded, state, log, act, call };
}

/** Every issued secret is held by a stored account; nothing else is left. */
async function expectHygiene(state: () => Promise<{ secrets: string[]; accounts: { account: { auth: Record<string, string> } }[] }>) {
  const s = await state();
  const held = new Set(s.accounts.flatMap((r) => [r.account.auth['passwordSecretRef'], r.account.auth['tokenSecretRef']]));
  expect(s.secrets.filter((r) => !held.has(r))).toEqual([]);
}

const IMAP = { displayName: 'Cabinet Durand', email: 'jean@cabinet-durand.fr', imapHost: 'imap.cabinet-durand.fr', imapPort: '993', smtpHost: 'smtp.cabinet-durand.fr', smtpPort: '465', tlsMode: 'implicit-tls', username: '' };

const wizardOf = (setup: AccountSetup) => setup.getModel().wizard!;

describe('starting from an address', () => {
  it('a provider preset fills the form without any search', async () => {
    const { act, setup, log } = await start();
    await act('mail.account.address', form({ email: '  jean.martin@gmail.com ' }));
    expect(wizardOf(setup)).toMatchObject({ kind: 'imap', provider: 'gmail', discovery: 'provider', values: { imapHost: 'imap.gmail.com', imapPort: '993', smtpPort: '465', email: 'jean.martin@gmail.com' } });
    expect((await log()).map((c) => c.method)).not.toContain('discoverMailSettings');
  });

  it.each([
    ['jean@cabinet-durand.fr', 'domain-autoconfig', 'imap.cabinet-durand.fr'],
    ['jean@inconnu-du-faux-agent.fr', 'not-found', ''],
    ['jean@localhost', 'invalid-email', ''],
    ['jean@123.45', 'invalid-email', ''],
  ])('%s gives %s', async (email, status, host) => {
    const { act, setup } = await start();
    await act('mail.account.address', form({ email }));
    expect(wizardOf(setup).discovery).toBe(status);
    expect(wizardOf(setup).values['imapHost']).toBe(host);
  });
});

describe('port follow', () => {
  it.each([
    ['993', 'implicit-tls', 'pop3', '995'],
    ['143', 'starttls', 'pop3', '110'],
    ['143', 'implicit-tls', 'pop3', '110'],
    ['', 'starttls', 'pop3', '110'],
    ['', 'implicit-tls', 'imap', '993'],
    ['1993', 'implicit-tls', 'pop3', '1993'],
    ['995', 'implicit-tls', 'imap', '993'],
    ['110', 'starttls', 'imap', '143'],
  ] as const)('port %j (%s) to %s → %s', (port, tlsMode, to, expected) => {
    const from = to === 'pop3' ? 'imap' : 'pop3';
    const out = switchProtocol({ imapPort: port, tlsMode, protocol: from, pop3LeaveOnServer: 'false' }, to);
    expect(out['imapPort']).toBe(expected);
    expect('pop3LeaveOnServer' in out).toBe(to === 'pop3');
  });
});

describe('connection test and creation', () => {
  it('an empty password without an earlier test fails without calling the agent', async () => {
    const { act, setup, log } = await start();
    await act('settings.account.add-imap');
    await act('test-connection', form({ ...IMAP, password: '' }));
    expect(wizardOf(setup).connectionTestMessageKey).toBe('imap.error.authFailed');
    expect((await log()).map((c) => c.method)).not.toContain('testConnection');
  });

  it('a wrong then a right password, then the account is saved before it is connected', async () => {
    const { act, setup, state, log, added, reloaded, settings } = await start();
    await act('settings.account.add-imap');
    await act('test-connection', form({ ...IMAP, password: 'mauvais' }));
    expect(wizardOf(setup).connectionTestMessageKey).toBe('imap.error.authFailed');
    const first = wizardOf(setup).passwordSecretRef!;
    await act('test-connection', form({ ...IMAP, password: 'bon-mot-de-passe' }));
    expect(wizardOf(setup).connectionTestMessageKey).toBe('imap.test.success');
    const kept = wizardOf(setup).passwordSecretRef!;
    expect((await state()).secrets).toEqual([kept]);
    expect(kept).not.toBe(first);
    // The tested password is used again when the field is left empty.
    await act('add-imap-account', form({ ...IMAP, password: '' }));
    expect(setup.getModel().wizard).toBeNull();
    const [entry] = settings.listAccounts();
    expect(entry!.account).toMatchObject({ type: 'imap', email: 'jean@cabinet-durand.fr', auth: { kind: 'password', passwordSecretRef: kept }, tls: { mode: 'implicit-tls', minVersion: 'TLS1.2', rejectUnauthorized: true } });
    expect(added).toEqual([entry!.account.id]);
    expect(reloaded).toEqual([entry!.account.id]);
    const methods = (await log()).map((c) => c.method).filter((m) => m === 'saveAccountRecord' || m === 'addAccount');
    expect(methods).toEqual(['saveAccountRecord', 'addAccount']);
    await expectHygiene(state);
    // Typed passwords reach the agent only inside setSecret (which the log masks).
    const text = JSON.stringify(await log());
    expect(text).not.toContain('bon-mot-de-passe');
    expect(text).not.toContain('mauvais');
  });

  it('a failed connection undoes the creation: record removed, new secret deleted, values kept', async () => {
    const { act, setup, state, settings } = await start({ once: { addAccount: [{ error: { message: 'agent occupé' } }] } });
    await act('settings.account.add-imap');
    await act('add-imap-account', form({ ...IMAP, password: 'bon-mot-de-passe' }));
    const w = wizardOf(setup);
    expect(w.errors).toEqual([{ field: 'email', messageKey: 'imap.form.error.generic', invalid: true }]);
    expect(w.values['imapHost']).toBe('imap.cabinet-durand.fr');
    expect(settings.listAccounts()).toEqual([]);
    expect(await state()).toMatchObject({ accounts: [], secrets: [] });
  });

  it('required fields are listed and nothing is stored', async () => {
    const { act, setup, log } = await start();
    await act('settings.account.add-imap');
    await act('add-imap-account', form({ ...IMAP, displayName: '', smtpHost: ' ', imapPort: 'abc', password: '' }));
    expect(wizardOf(setup).errors.map((e) => [e.field, e.invalid])).toEqual([
      ['displayName', false],
      ['smtpHost', false],
      ['password', false],
      ['imapPort', true],
    ]);
    expect((await log()).map((c) => c.method)).not.toContain('setSecret');
  });

  it('cancel deletes the tested password', async () => {
    const { act, setup, state } = await start();
    await act('settings.account.add-imap');
    await act('test-connection', form({ ...IMAP, password: 'mauvais' }));
    expect((await state()).secrets).toHaveLength(1);
    await act('settings.account.add.cancel');
    expect(setup.getModel().wizard).toBeNull();
    expect((await state()).secrets).toEqual([]);
  });

  it('a test whose wizard was closed meanwhile shows nothing and deletes its secret', async () => {
    const { act, setup, state } = await start({ once: { testConnection: [{ delayMs: 300, result: { imap: { ok: true }, smtp: { ok: true } } }] } });
    await act('settings.account.add-imap');
    const test = act('test-connection', form({ ...IMAP, password: 'bon-mot-de-passe' }));
    await new Promise((r) => setTimeout(r, 100));
    await act('settings.account.add.cancel');
    await test;
    expect(setup.getModel().wizard).toBeNull();
    expect((await state()).secrets).toEqual([]);
  });
});

describe('OAuth and EWS', () => {
  it('Microsoft with Graph gives an Exchange Online account on the signed-in address', async () => {
    const { act, settings, state } = await start();
    await act('settings.account.add-oauth', form({}, { 'data-oauth-provider': 'microsoft' }));
    await act('settings.account.oauth.sign-in', form({ email: 'moi@entreprise.fr', exchangeGraph: true }));
    const [entry] = settings.listAccounts();
    expect(entry!.account).toMatchObject({ email: 'moi@entreprise.fr', protocol: 'exchange', auth: { kind: 'oauth2', username: 'moi@entreprise.fr' } });
    await expectHygiene(state);
  });

  it('a shared mailbox equal to the sign-in address is refused before any sign-in', async () => {
    const { act, setup, log } = await start();
    await act('settings.account.add-oauth', form({}, { 'data-oauth-provider': 'microsoft' }));
    await act('settings.account.oauth.sign-in', form({ email: 'moi@entreprise.fr', sharedMailbox: true, sharedMailboxAddress: 'MOI@entreprise.fr' }));
    expect(wizardOf(setup).errors[0]!.messageKey).toBe('settings.accounts.oauth.sharedMailbox.error.same');
    expect((await log()).map((c) => c.method)).not.toContain('oauthSignIn');
  });

  it('an EWS URL over http is a field error of the test', async () => {
    const { act, setup } = await start();
    await act('settings.account.add-ews');
    await act('test-connection', form({ displayName: 'X', email: 'a@b.fr', ewsUrl: 'http://mail.b.fr/EWS/Exchange.asmx', password: 'p' }));
    expect(wizardOf(setup).errors).toEqual([{ field: 'ewsUrl', messageKey: 'ews.form.ewsUrl.error.notHttps', invalid: true }]);
  });
});

describe('the Thunderbird import', () => {
  const prefs = readFileSync(resolve(dirname(fileURLToPath(import.meta.url)), '../../../../../../tests/accounts/thunderbird/prefs.js'), 'utf8');
  /** A chosen file whose text arrives after `ms` (0: at once). */
  const chosen = (ms: number) => ({ size: prefs.length, text: () => new Promise<string>((r) => setTimeout(() => r(prefs), ms)) }) as unknown as File;
  const statuses = (setup: AccountSetup) => {
    const seen: string[] = [];
    setup.subscribe(() => {
      const status = setup.getModel().thunderbird?.status ?? 'none';
      if (seen.at(-1) !== status) seen.push(status);
    });
    return seen;
  };
  afterEach(() => void vi.useRealTimers());

  it('a file read at once goes straight to its accounts; a slow one shows the reading notice first', async () => {
    const quick = await start({}, async () => chosen(0));
    const seenQuick = statuses(quick.setup);
    await quick.act('settings.account.add-thunderbird');
    expect(seenQuick).toEqual(['ready']);
    await agent!.stop();
    vi.useFakeTimers();
    const slow = await start({}, async () => chosen(THUNDERBIRD_PENDING_AFTER_MS * 3));
    const seenSlow = statuses(slow.setup);
    const run = slow.act('settings.account.add-thunderbird');
    await vi.advanceTimersByTimeAsync(THUNDERBIRD_PENDING_AFTER_MS);
    expect(seenSlow).toEqual(['pending']);
    await vi.advanceTimersByTimeAsync(THUNDERBIRD_PENDING_AFTER_MS * 2);
    await run;
    expect(seenSlow).toEqual(['pending', 'ready']);
  });

  it('an import closed while its file is read shows nothing', async () => {
    vi.useFakeTimers();
    const { act, setup } = await start({}, async () => chosen(THUNDERBIRD_PENDING_AFTER_MS * 3));
    const seen = statuses(setup);
    const run = act('settings.account.add-thunderbird');
    await vi.advanceTimersByTimeAsync(THUNDERBIRD_PENDING_AFTER_MS / 2);
    await act('settings.account.thunderbird.close');
    await vi.advanceTimersByTimeAsync(THUNDERBIRD_PENDING_AFTER_MS * 3);
    await run;
    expect(seen).toEqual(['none']);
    expect(setup.getModel().thunderbird).toBeNull();
  });

  it.each([
    ['account1', { protocol: undefined, imapPort: '993', smtpPort: '465', tlsMode: 'implicit-tls', username: 'secretariat' }],
    ['account3', { protocol: 'pop3', imapPort: '110', smtpPort: '587', tlsMode: 'starttls', username: 'martin.pop' }],
  ])('taking over %s opens the IMAP wizard with its values', async (key, expected) => {
    const { act, setup } = await start({}, async () => chosen(0));
    await act('settings.account.add-thunderbird');
    await act('settings.account.thunderbird.use', form({}, { 'data-thunderbird-key': key }));
    expect(wizardOf(setup).kind).toBe('imap');
    const v = wizardOf(setup).values;
    expect({ protocol: v['protocol'], imapPort: v['imapPort'], smtpPort: v['smtpPort'], tlsMode: v['tlsMode'], username: v['username'] }).toEqual(expected);
  });
});
