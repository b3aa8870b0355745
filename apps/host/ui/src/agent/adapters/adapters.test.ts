import { describe, expect, it } from 'vitest';
import type { AgentCall } from '../call';
import { mismatch, AGENT_METHODS } from '../catalogue/index';
import { readHubAnswer, readLocalAppPairing } from '../normalise';
import { addAccountParams } from './account-connection';
import { createConnectionTester, ImapConnectionTesterNotImplementedError } from './connection-tests';
import { createOAuthSignIn } from './oauth';
import { applyServerRules, createGrantsStore, createSessionStore } from './stores';

function recorder(answer: (method: string) => unknown) {
  const calls: [string, Record<string, unknown>][] = [];
  const call: AgentCall = async (method, params) => {
    calls.push([method, params]);
    const a = answer(method);
    if (a instanceof Error) throw a;
    return a;
  };
  return { call, calls };
}

const base = {
  id: 'account_1',
  email: 'dr.martin@cabinet.invalid',
  endpoints: { imapHost: 'imap.cabinet.invalid', imapPort: 993, smtpHost: 'smtp.cabinet.invalid', smtpPort: 465 },
  tls: { mode: 'implicit-tls', minVersion: 'TLS1.2', rejectUnauthorized: true },
};

describe('addAccount parameters', () => {
  it.each([
    ['password', { ...base, type: 'imap', auth: { kind: 'password', passwordSecretRef: 'ref-1' } }, { username: base.email, passwordSecretRef: 'ref-1' }],
    ['oauth2', { ...base, type: 'imap', protocol: 'exchange', sharedMailbox: true, auth: { kind: 'oauth2', username: 'moi@x.invalid', tokenSecretRef: 't' } }, { username: 'moi@x.invalid', tokenSecretRef: 't', protocol: 'exchange', graphSharedMailbox: base.email }],
    ['ews', { ...base, type: 'imap', protocol: 'ews', ewsUrl: 'https://ex.invalid/EWS/Exchange.asmx', sharedMailbox: true, auth: { kind: 'password', username: 'moi', passwordSecretRef: 'p' } }, { username: 'moi', passwordSecretRef: 'p', protocol: 'ews', ewsUrl: 'https://ex.invalid/EWS/Exchange.asmx', ewsSharedMailbox: base.email }],
    ['pop3', { ...base, type: 'imap', protocol: 'pop3', pop3DeleteAfterFetch: true, auth: { kind: 'password', passwordSecretRef: 'p' } }, { username: base.email, passwordSecretRef: 'p', protocol: 'pop3', pop3DeleteAfterFetch: true }],
    ['mssante', { ...base, type: 'mssante', auth: { kind: 'pro-sante-connect', tokenSecretRef: 'psc' } }, { username: base.email, tokenSecretRef: 'psc' }],
  ])('%s', (_name, account, expected) => {
    const params = addAccountParams(account);
    expect(params).toEqual({
      accountId: 'account_1',
      fromAddress: base.email,
      endpoints: base.endpoints,
      tls: account.type === 'mssante' ? { ...base.tls, trustAnchors: 'igc-sante' } : base.tls,
      ...expected,
    });
    expect(mismatch(AGENT_METHODS.addAccount.params, params)).toBeNull();
  });
});

describe('connection tests', () => {
  it('IMAP and SMTP tests of one credentials object share one call; POP3 reads imap', async () => {
    const r = recorder(() => ({ imap: { ok: true }, smtp: { ok: false, errorKind: 'auth-failed' } }));
    const tester = createConnectionTester(r.call);
    const credentials = { kind: 'password', passwordSecretRef: 'ref-1' };
    const request = { credentials, endpoints: base.endpoints, tls: base.tls };
    const [imap, smtp] = await Promise.all([tester.testImap(request), tester.testSmtp({ ...request, endpoints: { other: 1 } })]);
    expect([imap, smtp]).toEqual([{ ok: true, errorKind: null }, { ok: false, errorKind: 'auth-failed' }]);
    expect(r.calls).toEqual([['testConnection', { passwordSecretRef: 'ref-1', endpoints: base.endpoints, tls: base.tls }]]);
    expect(await tester.testPop3(request)).toEqual({ ok: true, errorKind: null });
    expect(r.calls[1]![1]['protocol']).toBe('pop3');
    // Both answers taken: testing again with the same credentials asks the agent again.
    await tester.testImap({ ...request, endpoints: { ...base.endpoints, imapPort: 143 } });
    expect(r.calls.length).toBe(3);
    expect((r.calls[2]![1]['endpoints'] as { imapPort: number }).imapPort).toBe(143);
    for (const [m, p] of r.calls) expect(mismatch(AGENT_METHODS.testConnection.params, p), m).toBeNull();
  });

  it('without an agent the IMAP and SMTP tests fail with their named error', async () => {
    const tester = createConnectionTester(undefined);
    await expect(tester.testImap({ credentials: { kind: 'password' }, endpoints: {}, tls: {} })).rejects.toBeInstanceOf(ImapConnectionTesterNotImplementedError);
  });
});

describe('OAuth sign-in', () => {
  it('offers the listed or registered providers in their order, and merges the registration when the agent does not list it', async () => {
    const r = recorder((m) => (m === 'oauthProviders' ? ['pro-sante-connect', 'yahoo', 3] : { tokenSecretRef: 'tok', email: 'a@b.invalid' }));
    const oauth = createOAuthSignIn(r.call, { google: { clientId: 'g-1', scopes: ['mail'] }, microsoft: { clientId: '' } });
    expect(await oauth.providers()).toEqual(['google', 'pro-sante-connect']);
    expect(await oauth.signIn('google', { loginHint: 'a@b.invalid' })).toEqual({ tokenSecretRef: 'tok', email: 'a@b.invalid' });
    await oauth.signIn('pro-sante-connect', { purpose: 'mailbox' });
    const signIns = r.calls.filter(([m]) => m === 'oauthSignIn').map(([, p]) => p);
    expect(signIns).toEqual([
      { provider: 'google', clientId: 'g-1', scopes: ['mail'], loginHint: 'a@b.invalid' },
      { provider: 'pro-sante-connect', purpose: 'mailbox' },
    ]);
    await expect(oauth.signIn('microsoft', {})).rejects.toThrow('Aucune application OAuth inscrite pour "microsoft".');
  });

  it('a failed provider listing offers only the registered ones', async () => {
    const r = recorder(() => new Error('agent local arrêté'));
    expect(await createOAuthSignIn(r.call, {}).providers()).toEqual([]);
  });
});

describe('small stores and readers', () => {
  it('session store: a null answer reads as no session; in-page holder keeps one', async () => {
    expect(await createSessionStore(recorder(() => null).call).load()).toBeNull();
    const local = createSessionStore(undefined);
    await local.save({ identity: { email: 'x' } });
    expect(await local.load()).toEqual({ identity: { email: 'x' } });
    await local.clear();
    expect(await local.load()).toBeNull();
  });

  it('grants store starts empty in the page', async () => {
    const g = createGrantsStore(undefined);
    expect(await g.load()).toEqual({});
    await g.save({ a: ['net'] });
    expect(await g.load()).toEqual({ a: ['net'] });
  });

  it('server rules: a failed call reads as "failed"', async () => {
    expect(await applyServerRules(recorder(() => new Error('x')).call, 'a')).toEqual({ ok: false, reason: 'failed' });
    expect(await applyServerRules(recorder(() => ({ ok: true, report: { n: 1 } })).call, 'a')).toEqual({ ok: true, report: { n: 1 } });
  });

  it.each([
    [null, { ok: false, refusal: 'réponse de l agent illisible' }],
    [{ ok: 'yes' }, { ok: false, refusal: 'réponse de l agent illisible' }],
    [{ ok: false }, { ok: false, refusal: 'refus sans raison' }],
    [{ ok: false, erreur: 'code expiré' }, { ok: false, refusal: 'code expiré' }],
    [{ ok: true, tokenSecretRef: 'hub-1' }, { ok: true, tokenSecretRef: 'hub-1', answer: { ok: true, tokenSecretRef: 'hub-1' } }],
  ])('hub answer %j', (value, expected) => {
    expect(readHubAnswer(value)).toEqual(expected);
  });

  it.each([
    [{ baseUrl: 'http://127.0.0.1:7845', token: 't' }, true],
    [{ baseUrl: 'http://127.0.0.1', token: 't' }, true],
    [{ baseUrl: 'http://127.0.0.1:7845', token: '' }, false],
    [{ baseUrl: 'https://127.0.0.1:7845', token: 't' }, false],
    [{ baseUrl: 'http://192.168.1.2:7845', token: 't' }, false],
    [{ baseUrl: 'http://127.0.0.1:99999', token: 't' }, false],
    [{ baseUrl: 'http://127.0.0.1.evil.invalid', token: 't' }, false],
  ])('local application pairing %j accepted: %s', (value, accepted) => {
    expect(readLocalAppPairing(value) !== null).toBe(accepted);
  });
});

describe('account connections', () => {
  it('share one addAccount per account, retry after a failure, and forget with removeAccount', async () => {
    const { AccountConnections } = await import('./account-connection');
    let fail = true;
    const r = recorder((m) => (m === 'addAccount' && fail ? new Error('host-unreachable') : { online: m === 'addAccount' }));
    const connections = new AccountConnections(r.call);
    const account = { ...base, type: 'imap', auth: { kind: 'password', passwordSecretRef: 'p' } };
    const [a, b] = [connections.connect(account), connections.connect(account)];
    expect(a).toBe(b);
    await expect(a).rejects.toThrow('host-unreachable');
    fail = false;
    const c = connections.connect(account);
    expect(await c).toBe(true);
    expect(connections.isCurrent('account_1', c)).toBe(true);
    expect(connections.connect(account)).toBe(c);
    connections.forget('account_1');
    await new Promise((res) => setTimeout(res, 0));
    expect(r.calls.map(([m]) => m)).toEqual(['addAccount', 'addAccount', 'removeAccount']);
    expect(connections.isCurrent('account_1', c)).toBe(false);
  });
});
