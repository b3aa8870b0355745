import { describe, expect, test } from 'vitest';
import { createInMemoryMail } from '../agent/demo-seed';
import { chooseTarget, openMailboxKey, type AccountLike } from './mailbox';
import { createMailboxController, type MailboxModel } from './mailbox-controller';

const memory = (initial: Record<string, string> = {}) => {
  const data = new Map(Object.entries(initial));
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
};

describe('mailbox choice', () => {
  const acc = (id: string, unified = true): AccountLike => ({ account: { id }, includeInUnifiedInbox: unified });
  test.each([
    ['a gone account opens the last registered one', 'gone', [acc('a'), acc('b')], { kind: 'account', id: 'b' }],
    ['unified with one participant opens it alone', '*unified*', [acc('a'), acc('b', false)], { kind: 'account', id: 'a' }],
    ['unified with two participants', '*unified*', [acc('a'), acc('b')], { kind: 'unified', ids: ['a', 'b'] }],
    ['no account is the placeholder', '*unified*', [], { kind: 'placeholder' }],
    ['a registered id', 'a', [acc('a'), acc('b')], { kind: 'account', id: 'a' }],
  ])('%s', (_, chosen, accounts, target) => {
    expect(chooseTarget(chosen, accounts)).toEqual(target);
  });

  test('the key names the role, the participants and the accounts awaiting credentials', () => {
    expect(openMailboxKey({ kind: 'unified', ids: ['a', 'b'] }, 'sent', [])).toBe('*unified*:sent:a,b');
    expect(openMailboxKey({ kind: 'account', id: 'a' }, 'inbox', ['c'])).toBe('a|à-ouvrir:c');
  });
});

describe('mailbox controller', () => {
  const noAccounts = { loadAccounts: async () => undefined, reloadAccounts: async () => ({ added: [], removed: [] }), listAccounts: () => [] };

  test('without an agent the inbox is the demonstration mailbox with its four messages', async () => {
    const c = createMailboxController({ call: undefined, inMemory: createInMemoryMail(false), mail: undefined, accounts: noAccounts, storage: memory() });
    await c.load();
    const m: MailboxModel = c.getModel();
    expect(m.inbox.phase).toBe('mail');
    if (m.inbox.phase !== 'mail') return;
    expect(m.inbox.title).toBe('Compte de démonstration');
    expect(m.inbox.messages).toHaveLength(4);
    expect(m.unread).toBe(m.inbox.messages.filter((x) => x.seen !== true).length);
  });

  test('a failed account load fills the local-agent banner and offers account setup', async () => {
    const calls: string[] = [];
    const c = createMailboxController({
      call: async (method) => void calls.push(method),
      inMemory: createInMemoryMail(true),
      mail: undefined,
      accounts: { ...noAccounts, loadAccounts: async () => { throw new Error('agent local arrêté'); } },
      storage: memory(),
    });
    await c.load();
    expect(c.getModel().banners.localAgentError).toBe('agent local arrêté');
    expect(c.getModel().inbox.phase).toBe('setup');
    // Nothing to connect; only the first-synchronisation statuses are asked for.
    expect(calls).toEqual(['firstSyncStatuses']);
  });

  test('an account awaiting its password shows the awaiting block, not the placeholder', async () => {
    const calls: string[] = [];
    const entry = { account: { id: 'x', email: 'x@y.invalid', endpoints: {}, tls: {}, auth: { kind: 'password', passwordSecretRef: 'quillane:awaiting-credentials' } } };
    const c = createMailboxController({
      call: async (method) => void calls.push(method),
      inMemory: createInMemoryMail(true),
      mail: undefined,
      accounts: { ...noAccounts, listAccounts: () => [entry] as never },
      storage: memory(),
    });
    await c.load();
    expect(c.getModel().inbox.phase).toBe('awaiting-credentials');
    expect(calls).not.toContain('addAccount');
  });
});
