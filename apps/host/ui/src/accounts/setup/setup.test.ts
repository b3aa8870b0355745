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
import { createAccountSetup, THUNDERBIRD_PENDING_AFTER_MS, WIZARD_CLOSED_TEXT, type AccountSetup } from './controller';
import type { AccountSetupDeps } from './deps';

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

async function start(extraSeed: Record<string, unknown> = {}, extra: Partial<AccountSetupDeps> = {}) {
  agent = startFakeAgent({ page: { ...SEED.page, ...extraSeed } });
  const call = agent.call;
  const settings = createSettingsService(call);
  await settings.loadAccounts();
  // What the setup handed to the secret store, to look into what a secret holds.
  const stored = new Map<string, string>();
  const store = agentSecretStore(call);
  const secrets = { ...store, setSecret: async (value: string) => {
    const ref = await store.setSecret(value);
    stored.set(ref, value);
    return ref;
  } };
  const added: string[] = [];
  const reloaded: string[] = [];
  const setup = createAccountSetup({
    call,
    secrets,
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
    ...extra,
  });
  const state = async () => (await call('fakeState', {})) as { secrets: string[]; accounts: { account: { id: string; auth: Record<string, string> } }[]; connected: string[] };
  const log = async () => ((await call('fakeCallLog', {})) as { method: string; params: Record<string, unknown> }[]);
  const act = (name: string, el: ElementRef = form({})) => setup.actions[name]!(el, ev);
  return { setup, settings, added, reloaded, state, log, act, call, stored };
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
    const quick = await start({}, { pickFile: async () => chosen(0) });
    const seenQuick = statuses(quick.setup);
    await quick.act('settings.account.add-thunderbird');
    expect(seenQuick).toEqual(['ready']);
    await agent!.stop();
    vi.useFakeTimers();
    const slow = await start({}, { pickFile: async () => chosen(THUNDERBIRD_PENDING_AFTER_MS * 3) });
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
    const { act, setup } = await start({}, { pickFile: async () => chosen(THUNDERBIRD_PENDING_AFTER_MS * 3) });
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
    const { act, setup } = await start({}, { pickFile: async () => chosen(0) });
    await act('settings.account.add-thunderbird');
    await act('settings.account.thunderbird.use', form({}, { 'data-thunderbird-key': key }));
    expect(wizardOf(setup).kind).toBe('imap');
    const v = wizardOf(setup).values;
    expect({ protocol: v['protocol'], imapPort: v['imapPort'], smtpPort: v['smtpPort'], tlsMode: v['tlsMode'], username: v['username'] }).toEqual(expected);
  });
});

describe('MSSanté', () => {
  const FORM = { displayName: 'Dr Durand', email: 'jean.durand@cabinet.mssante-region.fr', operatorName: '', imapHost: 'imap.mssante-region.fr', imapPort: '993', smtpHost: 'smtp.mssante-region.fr', smtpPort: '465', tlsMode: 'implicit-tls', authMode: 'password', rpps: ' 12345678901 ', adeli: '', username: '' };
  const file = (bytes: number, name = 'cabinet.p12') => new File([new Uint8Array(bytes).fill(7)], name, { type: 'application/x-pkcs12' });

  it('a certificate above 64 KiB is refused; a small one is stored with its passphrase in one secret that the account holds', async () => {
    let next = file(64 * 1024 + 1);
    const { act, setup, settings, stored, state } = await start({}, { pickFile: async () => next });
    await act('settings.account.add-mssante');
    await act('settings.account.mssante.client-certificate.pick');
    expect(wizardOf(setup).errors).toEqual([{ field: 'clientCertificate', messageKey: 'mssante.form.clientCertificate.invalid', invalid: true }]);
    next = file(3);
    await act('settings.account.mssante.client-certificate.pick');
    expect(wizardOf(setup)).toMatchObject({ errors: [], clientCertificateName: 'cabinet.p12' });
    await act('add-mssante-account', form({ ...FORM, password: 'mot-de-passe-mss', clientCertificatePassphrase: 'phrase secrète' }));
    const [entry] = settings.listAccounts();
    const account = entry!.account as unknown as { tls: Record<string, string>; identitePro: Record<string, string> };
    expect(account.tls).toMatchObject({ mode: 'implicit-tls', trustAnchors: 'igc-sante', rejectUnauthorized: true });
    expect(JSON.parse(stored.get(account.tls['clientCertificateSecretRef']!)!)).toEqual({ pfx: 'BwcH', passphrase: 'phrase secrète' });
    expect(account.identitePro).toEqual({ rpps: '12345678901' });
    expect((await state()).secrets.sort()).toEqual([account.tls['clientCertificateSecretRef'], (entry!.account['auth'] as Record<string, string>)['passwordSecretRef']].sort());
  });

  it('clearing a tested certificate deletes its secret', async () => {
    const { act, setup, state } = await start({ credentials: { 'jean.durand@cabinet.mssante-region.fr': 'mot-de-passe-mss' } }, { pickFile: async () => file(3) });
    await act('settings.account.add-mssante');
    await act('settings.account.mssante.client-certificate.pick');
    await act('test-connection', form({ ...FORM, password: 'mot-de-passe-mss', clientCertificatePassphrase: 'p' }));
    const cert = wizardOf(setup).clientCertificateSecretRef!;
    expect((await state()).secrets).toContain(cert);
    await act('settings.account.mssante.client-certificate.clear');
    expect(wizardOf(setup).clientCertificateSecretRef).toBeUndefined();
    expect((await state()).secrets).not.toContain(cert);
  });

  it('an operator that accepts only Pro Santé Connect refuses the password method before storing anything', async () => {
    const { act, setup, log } = await start();
    await act('settings.account.add-mssante');
    await act('add-mssante-account', form({ ...FORM, email: 'jean.durand@medecin.mssante.fr', password: 'x' }));
    expect(wizardOf(setup).errors).toEqual([{ field: 'authMode', messageKey: 'mssante.form.operator.pscOnly', invalid: true }]);
    expect((await log()).map((c) => c.method)).not.toContain('setSecret');
  });

  const PSC = { ...FORM, email: 'jean.durand@medecin.mssante.fr', imapHost: 'imap.mssante.fr', imapPort: '143', smtpHost: 'smtp.mssante.fr', smtpPort: '587', tlsMode: 'starttls', authMode: 'pro-sante-connect' };
  const pscStart = async (seed: Record<string, unknown>) => {
    const rig = await start({ oauthProviders: ['pro-sante-connect'], oauth: { 'pro-sante-connect': PSC.email }, ...seed });
    await rig.act('settings.account.add-mssante');
    await vi.waitFor(() => expect(rig.setup.getModel().oauthProviders).toContain('pro-sante-connect'));
    return rig;
  };

  it('Pro Santé Connect: a server that offers only passwords is refused before any sign-in', async () => {
    const { act, setup, log } = await pscStart({});
    await act('add-mssante-account', form(PSC));
    expect(wizardOf(setup).errors).toEqual([{ field: 'authMode', messageKey: 'mssante.form.authMode.tokenNotOffered', invalid: true }]);
    expect((await log()).map((c) => c.method)).not.toContain('oauthSignIn');
  });

  it('Pro Santé Connect: the sign-in gives an account on its token, with the return page', async () => {
    const { act, settings, log, state } = await pscStart({ mechanisms: { 'imap.mssante.fr': ['PLAIN', 'XOAUTH2'] } });
    await act('add-mssante-account', form(PSC));
    const [entry] = settings.listAccounts();
    expect(entry!.account).toMatchObject({ type: 'mssante', email: PSC.email, auth: { kind: 'pro-sante-connect' }, tls: { mode: 'starttls', trustAnchors: 'igc-sante' } });
    const [signIn] = (await log()).filter((c) => c.method === 'oauthSignIn').map((c) => c.params);
    expect(signIn).toMatchObject({ provider: 'pro-sante-connect', loginHint: PSC.email, returnPage: { title: 'settings.accounts.oauth.returnPage.title', message: 'settings.accounts.oauth.returnPage.message' } });
    await expectHygiene(state);
  });

  it('Pro Santé Connect: a wizard closed during the sign-in creates nothing and deletes the token', async () => {
    const { act, setup, settings, state, log } = await pscStart({
      mechanisms: { 'imap.mssante.fr': ['OAUTHBEARER'] },
      once: { oauthSignIn: [{ delayMs: 300, result: { tokenSecretRef: 'jeton-tardif', email: PSC.email } }] },
    });
    const signIn = act('add-mssante-account', form(PSC));
    await vi.waitFor(async () => expect((await log()).map((c) => c.method)).toContain('oauthSignIn'));
    await act('settings.account.add.cancel');
    await signIn;
    expect(setup.getModel().wizard).toBeNull();
    expect(settings.listAccounts()).toEqual([]);
    expect((await log()).filter((c) => c.method === 'deleteSecret').map((c) => c.params)).toEqual([{ ref: 'jeton-tardif' }]);
    expect((await state()).accounts).toEqual([]);
    expect(WIZARD_CLOSED_TEXT).toBe('Assistant refermé pendant la connexion.');
  });
});

describe('OAuth sign-in options', () => {
  it.each<[string, 'google' | 'microsoft', Record<string, string | boolean>, Record<string, unknown>, Record<string, unknown>]>([
    ['plain Google', 'google', {}, { purpose: undefined, meetingResponse: undefined }, { provider: 'gmail', protocol: undefined }],
    ['Google as a migration source', 'google', { tolvarenSource: true }, { purpose: 'tolvaren-source' }, { protocol: undefined }],
    ['Google ignores Graph', 'google', { exchangeGraph: true }, { purpose: undefined }, { protocol: undefined }],
    ['plain Microsoft', 'microsoft', {}, { purpose: undefined }, { provider: 'outlook', protocol: undefined }],
    ['Microsoft Graph', 'microsoft', { exchangeGraph: true }, { purpose: 'exchange' }, { protocol: 'exchange' }],
    ['a Microsoft migration source needs Graph', 'microsoft', { tolvarenSource: true }, { purpose: 'exchange-tolvaren-source' }, { protocol: 'exchange' }],
    ['calendar replies imply Graph', 'microsoft', { meetingResponse: true }, { purpose: 'exchange', meetingResponse: true }, { protocol: 'exchange', meetingResponse: true }],
    ['a shared mailbox', 'microsoft', { sharedMailbox: true, sharedMailboxAddress: 'accueil@entreprise.fr' }, { purpose: 'exchange-shared' }, { protocol: 'exchange', sharedMailbox: true, email: 'accueil@entreprise.fr', displayName: 'accueil@entreprise.fr', auth: { kind: 'oauth2', username: 'moi@entreprise.fr' } }],
  ])('%s', async (_what, provider, options, asked, account) => {
    const { act, settings, log } = await start({ oauth: { microsoft: 'moi@entreprise.fr', google: 'moi@entreprise.fr' }, oauthProviders: ['google', 'microsoft'] });
    await act('settings.account.add-oauth', form({}, { 'data-oauth-provider': provider }));
    await act('settings.account.oauth.sign-in', form({ email: 'moi@entreprise.fr', ...options }));
    const [signIn] = (await log()).filter((c) => c.method === 'oauthSignIn').map((c) => c.params);
    expect({ purpose: signIn!['purpose'], meetingResponse: signIn!['meetingResponse'] }).toMatchObject(asked);
    const [entry] = settings.listAccounts();
    const a = entry!.account;
    expect(Object.fromEntries(Object.keys(account).map((k) => [k, a[k]]))).toMatchObject(account);
  });

  it('a shared mailbox with a migration source is refused before any sign-in', async () => {
    const { act, setup, log } = await start();
    await act('settings.account.add-oauth', form({}, { 'data-oauth-provider': 'microsoft' }));
    await act('settings.account.oauth.sign-in', form({ email: 'moi@entreprise.fr', sharedMailbox: true, sharedMailboxAddress: 'accueil@entreprise.fr', tolvarenSource: true }));
    expect(wizardOf(setup).errors.map((e) => e.messageKey)).toEqual(['settings.accounts.oauth.sharedMailbox.error.tolvaren']);
    expect((await log()).map((c) => c.method)).not.toContain('oauthSignIn');
  });

  it('a sign-in without an address fails and deletes its token', async () => {
    const { act, setup, settings, state } = await start({ oauth: { microsoft: '' } });
    await act('settings.account.add-oauth', form({}, { 'data-oauth-provider': 'microsoft' }));
    await act('settings.account.oauth.sign-in', form({ email: '' }));
    expect(wizardOf(setup).oauthStatus).toBe('failed');
    expect(settings.listAccounts()).toEqual([]);
    expect((await state()).secrets).toEqual([]);
  });
});

describe('the first-account prompt', () => {
  it('is the link variant when the maker account is used elsewhere; "Ajouter plutôt" makes it plain; the link button hides it and starts a device link', async () => {
    const opened: string[] = [];
    let linked = 0;
    const { act, setup } = await start({}, { knownElsewhere: async () => true, openSettingsSection: (s) => void opened.push(s), startDeviceLink: () => void (linked += 1) });
    setup.setNeedsFirstAccount(true);
    await vi.waitFor(() => expect(setup.getModel().prompt).toEqual({ shown: true, link: true }));
    await act('mail.account.setup.addInstead');
    expect(setup.getModel().prompt).toEqual({ shown: true, link: false });
    await act('mail.account.setup.link');
    expect(setup.getModel().prompt.shown).toBe(false);
    expect([opened, linked]).toEqual([['brelloc'], 1]);
    // Hidden for as long as this mail screen stays mounted.
    setup.setNeedsFirstAccount(true);
    expect(setup.getModel().prompt.shown).toBe(false);
  });

  it('dismissed, it stays hidden; a closed wizard does not bring it back', async () => {
    const { act, setup } = await start();
    setup.setNeedsFirstAccount(true);
    expect(setup.getModel().prompt).toEqual({ shown: true, link: false });
    await act('mail.account.setup.dismiss');
    await act('settings.account.add-imap');
    await act('settings.account.add.cancel');
    expect(setup.getModel().prompt.shown).toBe(false);
  });
});
