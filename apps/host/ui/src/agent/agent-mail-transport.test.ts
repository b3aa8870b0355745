import { Buffer } from 'node:buffer';
import { describe, expect, it } from 'vitest';
import { AgentMailTransport } from './agent-mail-transport';
import type { AgentCall } from './call';
import type { AgentEventHandler } from './events';

interface Deferred {
  resolve(v: unknown): void;
  reject(e: unknown): void;
}

// An agent call recorder whose answers come from a table or are settled by the test.
function recorder(answers: Record<string, unknown> = {}) {
  const calls: [string, Record<string, unknown>][] = [];
  const waiting = new Map<string, Deferred>();
  const call: AgentCall = (method, params) => {
    calls.push([method, params]);
    if (method in answers) {
      const a = answers[method];
      return a instanceof Error ? Promise.reject(a) : Promise.resolve(a);
    }
    return new Promise((resolve, reject) => waiting.set(method, { resolve, reject }));
  };
  return { call, calls, waiting };
}

function withEvents(answers: Record<string, unknown> = {}) {
  const r = recorder(answers);
  let handler: AgentEventHandler = () => undefined;
  const transport = new AgentMailTransport(r.call, (h) => void (handler = h));
  return { ...r, transport, emit: (event: string, payload: Record<string, unknown> = {}) => handler({ event, payload }) };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('folder subscriptions', () => {
  it('files the listener under the answered id and delivers mail changes to it', async () => {
    const t = withEvents({ subscribe: { subscriptionId: 's1' }, unsubscribe: null });
    const got: unknown[] = [];
    const end = t.transport.subscribe('a', 'INBOX', (c) => got.push(c));
    await flush();
    t.emit('mail-change', { subscriptionId: 's1', event: { kind: 'new', uid: 5 } });
    t.emit('mail-change', { subscriptionId: 'other', event: 1 });
    expect(got).toEqual([{ kind: 'new', uid: 5 }]);
    end();
    end();
    await flush();
    t.emit('mail-change', { subscriptionId: 's1', event: 2 });
    expect(got).toHaveLength(1);
    expect(t.calls.filter(([m]) => m === 'unsubscribe')).toEqual([['unsubscribe', { subscriptionId: 's1' }]]);
  });

  it('ended before the answer: no listener is filed, unsubscribe still goes out once the id arrives', async () => {
    const t = withEvents({ unsubscribe: null });
    const got: unknown[] = [];
    const end = t.transport.subscribe('a', 'INBOX', (c) => got.push(c));
    end();
    t.waiting.get('subscribe')!.resolve({ subscriptionId: 's9' });
    await flush();
    t.emit('mail-change', { subscriptionId: 's9', event: 1 });
    expect(got).toEqual([]);
    expect(t.transport.listeners.size).toBe(0);
    expect(t.calls.map(([m]) => m)).toEqual(['subscribe', 'unsubscribe']);
  });

  it('a failed subscribe makes ending do nothing; a failed unsubscribe is swallowed', async () => {
    const failed = withEvents({ subscribe: new Error('non') });
    failed.transport.subscribe('a', 'INBOX', () => undefined)();
    await flush();
    expect(failed.calls.map(([m]) => m)).toEqual(['subscribe']);

    const t = withEvents({ subscribe: { subscriptionId: 's1' }, unsubscribe: new Error('parti') });
    t.transport.subscribe('a', 'INBOX', () => undefined)();
    await flush();
    expect(t.calls.map(([m]) => m)).toEqual(['subscribe', 'unsubscribe']);
  });
});

describe('event dispatch', () => {
  it('normalises each event for its listeners and ignores the others', () => {
    const t = withEvents();
    const log: unknown[] = [];
    t.transport.onAccountStatus((...a) => log.push(['status', ...a]));
    t.transport.onAccountsChanged(() => log.push(['accounts']));
    t.transport.onPendingActionsChange((...a) => log.push(['pending', ...a]));
    t.transport.onFirstSync((...a) => log.push(['first', ...a]));
    t.transport.onFolderTransfer((...a) => log.push(['transfer', ...a]));
    t.transport.onPairingRequest((...a) => log.push(['pairing', ...a]));
    t.transport.onSyncDomainsChanged((...a) => log.push(['domains', ...a]));
    t.transport.onPop3Relay((...a) => log.push(['pop3', ...a]));

    t.emit('account-status', { accountId: 'a', online: false });
    t.emit('accounts-changed');
    t.emit('pending-actions', { accountId: 'a' });
    t.emit('first-sync', { accountId: 'a', status: { state: 'done' } });
    t.emit('folder-transfer', { accountId: 'a', progress: { done: 1 } });
    for (const count of [3, 0, -2, 'x', 1.5]) t.emit('pairing-request', { count });
    t.emit('sync-domains-changed', { domains: [{ domain: 'settings' }, { other: 1 }] });
    t.emit('sync-domains-changed', { domains: [{ nom: 'x' }] });
    t.emit('pop3-relay', { accountId: 'a', status: 'cassé' });
    t.emit('pop3-relay', {
      accountId: 'a',
      status: { lastSuccessAt: 'hier', failure: { reason: 'mystère', at: '2026-12-18T10:00:00Z' } },
    });
    t.emit('hub-command', { id: '1' });
    expect(log).toEqual([
      ['status', 'a', false],
      ['accounts'],
      ['pending', 'a'],
      ['first', 'a', { state: 'done' }],
      ['transfer', 'a', { done: 1 }],
      ['pairing', 3],
      ['pairing', 0],
      ['pairing', 0],
      ['pairing', 0],
      ['pairing', 0],
      ['domains', ['settings']],
      ['pop3', 'a', { failure: { reason: 'failed', at: '2026-12-18T10:00:00Z' } }],
    ]);
  });

  it('a listener that throws does not keep the event from the others', () => {
    const t = withEvents();
    const got: string[] = [];
    t.transport.onAccountsChanged(() => {
      throw new Error('boum');
    });
    t.transport.onAccountsChanged(() => got.push('ok'));
    t.emit('accounts-changed');
    expect(got).toEqual(['ok']);
  });

  it('removing a listener stops its notifications', () => {
    const t = withEvents();
    let n = 0;
    const off = t.transport.onAccountsChanged(() => n++);
    t.emit('accounts-changed');
    off();
    t.emit('accounts-changed');
    expect(n).toBe(1);
  });
});

describe('conversions at the boundary', () => {
  it('decodes attachments and raw messages; encodes outgoing attachments and deposits', async () => {
    const t = withEvents({
      getAttachment: { dataBase64: Buffer.from('pièce').toString('base64') },
      getRawMessage: { dataBase64: 42 },
      sendMessage: { messageId: '<m1@x>' },
      depositMessages: { deposited: 2, failed: 0 },
    });
    expect(new TextDecoder().decode(await t.transport.getAttachment('a', 'm', 'p'))).toBe('pièce');
    expect(await t.transport.getRawMessage('a', 'm')).toEqual(new Uint8Array(0));

    await t.transport.sendMessage('a', { subject: 'Sans pièce' });
    await t.transport.sendMessage('a', {
      subject: 'Avec',
      attachments: [{ filename: 'a.txt', mimeType: 'text/plain', data: new TextEncoder().encode('abc') }],
    });
    await t.transport.depositMessages('a', 'INBOX', [
      { raw: new Uint8Array([1, 2, 3]), seen: true, flagged: false, tags: [] },
      { raw: 'Subject: x', seen: false, flagged: true, tags: ['$label1'] },
    ]);
    const params = t.calls.map(([, p]) => p);
    expect(params[2]).toEqual({ accountId: 'a', message: { subject: 'Sans pièce' } });
    expect(params[3]).toEqual({
      accountId: 'a',
      message: { subject: 'Avec', attachments: [{ filename: 'a.txt', mimeType: 'text/plain', dataBase64: 'YWJj' }] },
    });
    expect(params[4]).toEqual({
      accountId: 'a',
      folder: 'INBOX',
      messages: [
        { dataBase64: 'AQID', seen: true },
        { dataBase64: Buffer.from('Subject: x').toString('base64'), seen: false, flagged: true, tags: ['$label1'] },
      ],
    });
  });

  it.each([
    [{ handled: true }, 'answered'],
    [{ denied: true }, 'denied'],
    [{ handled: false }, 'not-handled'],
    [null, 'not-handled'],
  ])('meeting answer %j reads %s', async (answer, expected) => {
    const t = withEvents({ respondToMeeting: answer });
    expect(await t.transport.respondToMeeting('a', 'm', 'accept')).toBe(expected);
  });

  it('reads the small answers strictly', async () => {
    const t = withEvents({
      prefetchBodies: '3',
      setInboxFocusOverride: { applied: 'yes' },
      removeInboxFocusOverride: { removed: true },
      pop3RelayStatuses: null,
      firstSyncStatuses: null,
      searchMessages: [],
      outlookCategories: [{ displayName: ' Urgent ', color: 'preset2' }, { name: 'urgent' }, { displayName: '' }],
      listInboxFocusOverrides: [
        { id: '1', sender: 'b@exemple.fr', focus: 'Focused' },
        { id: '1', sender: 'c@exemple.fr', focus: 'other' },
        { id: '2', sender: 'pas une adresse', focus: 'other' },
        { id: '3', sender: 'A <a@exemple.fr>', focus: 'OTHER' },
      ],
      recipientMailTips: [
        { address: 'A@X.FR', mailboxFull: false, automaticReply: '  Absent \n\n jusqu’au 3  ' },
        { address: 'b@x.fr' },
        { address: 'c@x.fr', mailboxFull: true, automaticReply: '   ' },
      ],
    });
    expect(await t.transport.prefetchBodies('a', ['1'])).toBe(0);
    expect(await t.transport.setInboxFocusOverride('a', 's@x.fr', 'other')).toBe(false);
    expect(await t.transport.removeInboxFocusOverride('a', 'o')).toBe(true);
    expect(await t.transport.pop3RelayStatuses()).toEqual({});
    expect(await t.transport.firstSyncStatuses()).toEqual({});
    await t.transport.searchMessages('a', { text: 'x' }, { limit: 5, other: 1 } as { limit: number });
    expect(t.calls.find(([m]) => m === 'searchMessages')![1]).toEqual({ accountId: 'a', criteria: { text: 'x' }, limit: 5 });
    expect(await t.transport.outlookCategories('a')).toEqual([{ name: 'Urgent', color: 'brown' }]);
    expect(await t.transport.inboxFocusOverrides('a')).toEqual([
      { id: '3', sender: 'A <a@exemple.fr>', focus: 'other' },
      { id: '1', sender: 'b@exemple.fr', focus: 'focused' },
    ]);
    expect(await t.transport.recipientMailTips('a', ['a@x.fr'])).toEqual([
      { address: 'a@x.fr', mailboxFull: false, automaticReply: 'Absent jusqu’au 3' },
      { address: 'c@x.fr', mailboxFull: true, automaticReply: null },
    ]);
  });

  it('raw deposit is refused with its own text', async () => {
    const t = withEvents();
    await expect(t.transport.depositMessage()).rejects.toThrow('Dépôt de message brut non pris en charge par l\'agent local.');
  });
});

describe('tag keywords', () => {
  it('never sends a keyword that fails the rules, by either flag method', async () => {
    const t = withEvents({ setMessageFlags: null, setMessagesFlags: { failed: [] } });
    const tags = { urgent: true, 'a b': true, $LABEL2: false, junk: true, '$Forwarded': true, 'x(': false };
    await t.transport.setMessageFlags('a', 'm', { seen: true, tags });
    await t.transport.setMessagesFlags('a', ['m'], { tags });
    expect(t.calls.map(([, p]) => p['flags'])).toEqual([
      { seen: true, tags: { urgent: true, $label2: false } },
      { tags: { urgent: true, $label2: false } },
    ]);
  });
});
