// Exchange calendar replies over the fake agent's own process: the wrong Microsoft account changes
// nothing and releases the new token; the right one swaps the token and releases the old one.
import { afterEach, describe, expect, it } from 'vitest';
import { createOAuthSignIn } from '../../agent/adapters/oauth';
import { startFakeAgent, type FakeAgent } from '../../agent/fake-agent.testkit';
import { agentSecretStore, releaseSecret } from '../../agent/secrets';
import { createSettingsService } from '../../settings/service';
import { meetingResponseOffered, requestMeetingResponse, withdrawMeetingResponse, type MeetingDeps } from './meeting';

let agent: FakeAgent | null = null;
afterEach(async () => {
  await agent?.stop();
  agent = null;
});

const graph = {
  account: {
    id: 'graph',
    type: 'imap',
    displayName: 'Moi',
    email: 'moi@entreprise.fr',
    provider: 'outlook',
    protocol: 'exchange',
    endpoints: { imapHost: 'outlook.office365.com', imapPort: 993, smtpHost: 'smtp-mail.outlook.com', smtpPort: 587 },
    tls: { mode: 'starttls', minVersion: 'TLS1.2', rejectUnauthorized: true },
    auth: { kind: 'oauth2', username: 'moi@entreprise.fr', tokenSecretRef: 'jeton-ancien' },
  },
  identity: {},
  includeInUnifiedInbox: true,
  specialFolderOverrides: {},
  order: 0,
};

async function rig(signedInAs: string) {
  agent = startFakeAgent({ page: { accounts: [graph], secrets: { 'jeton-ancien': 't' }, oauth: { microsoft: signedInAs }, oauthProviders: ['microsoft'] } });
  const call = agent.call;
  const settings = createSettingsService(call);
  await settings.loadAccounts();
  const secrets = agentSecretStore(call);
  const deps: MeetingDeps = {
    call,
    oauth: createOAuthSignIn(call),
    current: (id) => settings.listAccounts().find((e) => e.account.id === id),
    replace: (a) => settings.replaceAccount(a),
    release: async (ref) => void (await releaseSecret(secrets, ref, async () => ({ accounts: settings.listAccounts() as never, settings: await settings.getSettings() }))),
    returnPage: () => ({ title: 'Retour à QUILLANE', message: 'Vous pouvez fermer cet onglet et revenir à QUILLANE.' }),
  };
  const state = async () => (await call('fakeState', {})) as { secrets: string[]; accounts: { account: Record<string, unknown> }[] };
  return { deps, settings, state };
}

describe('Exchange calendar replies', () => {
  it('is offered on an Exchange Online account of the Microsoft preset', async () => {
    const r = await rig('moi@entreprise.fr');
    expect(meetingResponseOffered(r.settings.listAccounts()[0]!, ['microsoft'])).toBe(true);
    expect(meetingResponseOffered(r.settings.listAccounts()[0]!, ['google'])).toBe(false);
  });

  it('signing in with another Microsoft account changes nothing and deletes the new token', async () => {
    const r = await rig('autre@entreprise.fr');
    await expect(requestMeetingResponse(r.deps, 'graph')).rejects.toMatchObject({ name: 'MeetingResponseWrongAccountError', message: 'Connexion avec un autre compte Microsoft que celui de la boîte.' });
    const s = await r.state();
    expect(s.secrets).toEqual(['jeton-ancien']);
    expect(s.accounts[0]!.account['meetingResponse']).toBeUndefined();
  });

  it('the right account swaps the token; withdrawing swaps it again', async () => {
    const r = await rig('MOI@entreprise.fr');
    await requestMeetingResponse(r.deps, 'graph');
    let s = await r.state();
    const token = (s.accounts[0]!.account['auth'] as Record<string, string>)['tokenSecretRef'];
    expect(s.accounts[0]!.account['meetingResponse']).toBe(true);
    expect(s.secrets).toEqual([token]);
    await withdrawMeetingResponse(r.deps, 'graph');
    s = await r.state();
    const after = (s.accounts[0]!.account['auth'] as Record<string, string>)['tokenSecretRef'];
    expect(s.accounts[0]!.account['meetingResponse']).toBeUndefined();
    expect(s.secrets).toEqual([after]);
    expect(after).not.toBe(token);
  });
});
