import { describe, expect, expectTypeOf, it } from 'vitest';
import { AgentMailTransport } from '../agent-mail-transport';
import type { AgentCall } from '../call';
import { AGENT_EVENTS, AGENT_METHODS, mismatch, sample, type AgentAnswer, type AgentParams, type Shape } from './index';

describe('method catalogue', () => {
  it('every method takes one object and its smallest answer fits its own shape', () => {
    for (const [name, { params, answer }] of Object.entries(AGENT_METHODS)) {
      expect(params.kind === 'object' || params.kind === 'any', name).toBe(true);
      expect(mismatch(answer as Shape, sample(answer as Shape)), name).toBeNull();
      expect(mismatch(params as Shape, sample(params as Shape)), name).toBeNull();
    }
    for (const [name, payload] of Object.entries(AGENT_EVENTS)) expect(mismatch(payload, sample(payload)), name).toBeNull();
  });

  it('reports the first mismatch by its path and allows unlisted members', () => {
    const shape = AGENT_METHODS.listPendingActions.answer;
    expect(mismatch(shape, [{ id: 'p', kind: 'send', subject: 's', attempts: 1, extra: true }])).toBeNull();
    expect(mismatch(shape, [{ id: 'p', kind: 'send', subject: 's', attempts: '1' }])).toBe('[0].attempts');
    expect(mismatch(AGENT_METHODS.tarnekInstallationIssuer.answer, { etat: 'accepte' })).toBe('(racine)');
    expect(mismatch(AGENT_METHODS.tarnekInstallationIssuer.answer, { emetteur: 'https://id.exemple.invalid' })).toBeNull();
  });

  it.each([
    ['discoverMailSettings', null, null],
    ['discoverMailSettings', { source: 'autoconfig' }, '.endpoints'],
    ['discoverEwsEndpoint', { source: 'autodiscover', ewsUrl: 'https://ex.invalid/EWS/Exchange.asmx', microsoft365: false }, null],
    ['calendarCalDavSync', { createdLocally: 1, updatedLocally: 0, deletedLocally: 0, pushedToServer: 2, failed: 0, fullListingOnly: true }, null],
    ['calendarCalDavDiscover', [{ url: 'https://dav.invalid/cal/', displayName: 'Cabinet', color: '#3b6fd6', readOnly: 'non' }], '[0].readOnly'],
    ['applyServerRules', { ok: false }, '(racine)'],
    ['oauthProviders', ['google', 3], '[1]'],
    ['mailboxQuota', { storage: { usedBytes: 10, limitBytes: null } }, null],
  ] as const)('%s answering %j: mismatch %s', (method, answer, path) => {
    expect(mismatch(AGENT_METHODS[method].answer as Shape, answer)).toBe(path);
  });

  it('a stand-in without state answers no hub', () => {
    expect(sample(AGENT_METHODS.hubDetect.answer)).toEqual({ raison: '' });
  });

  it('types calls from the table', () => {
    expectTypeOf<AgentParams<'moveMessage'>>().toEqualTypeOf<{ accountId: string; messageId: string; destFolder: string }>();
    expectTypeOf<AgentParams<'searchMessages'>>().toEqualTypeOf<{ accountId: string; criteria: unknown; limit?: number }>();
    expectTypeOf<AgentAnswer<'setSecret'>>().toEqualTypeOf<{ ref: string }>();
    expectTypeOf<AgentAnswer<'smtpSizeLimit'>>().toEqualTypeOf<number | null>();
  });

  it('the agent mail transport sends the parameters the catalogue lists', async () => {
    const sent: [string, unknown][] = [];
    const call: AgentCall = async (method, params) => {
      sent.push([method, params]);
      return null;
    };
    const t = new AgentMailTransport(call);
    const bytes = new Uint8Array([1, 2]);
    await Promise.allSettled([
      t.listFolders('a'),
      t.listMessages('a', 'INBOX', { limit: 50 }),
      t.folderUnreadCounts('a'),
      t.searchFolderUnreadCounts('a', [{ id: 's', criteria: {} }]),
      t.smtpSizeLimit('a'),
      t.recipientMailTips('a', ['x@y.invalid']),
      t.outlookCategories('a'),
      t.setInboxFocusOverride('a', 'x@y.invalid', 'other'),
      t.inboxFocusOverrides('a'),
      t.removeInboxFocusOverride('a', 'o'),
      t.respondToMeeting('a', 'm', 'accept'),
      t.mailboxQuota('a'),
      t.runRulesOnFolder('a', 'INBOX'),
      t.compactFolders('a'),
      t.markFolderRead('a', 'INBOX'),
      t.checkMail('a'),
      t.syncOpenedFolder('a', 'INBOX'),
      t.setWorkOffline(true),
      t.getMessage('a', 'm'),
      t.getAttachment('a', 'm', 'p'),
      t.getRawMessage('a', 'm'),
      t.sendMessage('a', { attachments: [{ filename: 'f', mimeType: 'text/plain', data: bytes }] }),
      t.sendRaw('a', { to: ['x@y.invalid'], messageId: '<m>', raw: 'Subject: x' }),
      t.setMessageFlags('a', 'm', { seen: true }),
      t.setMessagesFlags('a', ['m'], { seen: true }),
      t.deleteMessage('a', 'm'),
      t.moveMessage('a', 'm', 'Archive'),
      t.moveMessages('a', ['m'], 'Archive'),
      t.copyMessage('a', 'm', 'Archive'),
      t.depositMessages('a', 'INBOX', [{ raw: bytes, seen: true }]),
      t.createFolder('a', 'Projets', null),
      t.renameFolder('a', 'Projets', 'Dossiers', null),
      t.cancelFolderTransfer('a', 'Projets'),
      t.deleteFolder('a', 'Projets'),
      t.setFolderSubscription('a', 'Projets', false),
      t.searchMessages('a', {}, { limit: 10 }),
      t.prefetchBodies('a', ['m']),
      t.findSimilarMessages('a', 'm', { limit: 5 }),
      t.pop3RelayStatuses(),
      t.firstSyncStatuses(),
      t.firstSyncResume('a'),
      t.listPendingActions('a'),
      t.retryPendingActions('a'),
      t.discardPendingAction('a', 'p'),
    ]);
    t.subscribe('a', 'INBOX', () => undefined);
    expect(sent.length).toBe(45);
    for (const [method, params] of sent) {
      const entry = (AGENT_METHODS as Record<string, { params: Shape }>)[method];
      expect(entry, method).toBeDefined();
      expect(mismatch(entry!.params, params), method).toBeNull();
    }
  });
});
