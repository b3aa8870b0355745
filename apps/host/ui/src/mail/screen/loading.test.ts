// @vitest-environment happy-dom
// Listing a folder: the first page, the touched-ids exception, the paged walk of the whole folder,
// the merge with what changed meanwhile, and the mailbox controller's loads (stale answers dropped,
// failures by cause) over a scripted transport.
import { describe, expect, test } from 'vitest';
import type { InMemoryMail } from '../../agent/demo-seed';
import type { MailTransport, MessageSummary } from '../../agent/mail-types';
import { createMailboxController } from '../mailbox-controller';
import { FIRST_PAGE, PAGE, REPLACED, fetchWholeFolder, firstListing, mergeWholeFolder, refreshedListing, type Listed } from './loading';

const at = (n: number): string => new Date(Date.UTC(2026, 0, 1) + n * 60_000).toISOString();
/** Messages n..1 of an account, newest first (id "a-n" dated minute n). */
const folder = (accountId: string, count: number, extra: Partial<MessageSummary> = {}): Listed[] =>
  Array.from({ length: count }, (_, i) => ({ id: `${accountId}-${count - i}`, subject: '', from: '', to: [], date: at(count - i), accountId, ...extra }));
const page = (list: readonly Listed[]) => list.map(({ accountId: _, ...m }) => m);
const ids = (list: readonly { id: string }[]) => list.map((m) => m.id);

describe('the first listing', () => {
  const whole = folder('a', 520);
  const first = page(whole.slice(0, FIRST_PAGE));
  test.each([
    ['a short folder is complete', [{ accountId: 'a', messages: page(folder('a', 3)) }], null, null, [], 3],
    ['a full page is partial', [{ accountId: 'a', messages: first }], null, null, ['a'], FIRST_PAGE],
    ['touched ids over a complete listing of the folder append its older messages', [{ accountId: 'a', messages: first }], { folderKey: 'k', complete: true, messages: whole }, ['a-510'], [], 520],
    ['… unless one of them was touched', [{ accountId: 'a', messages: first }], { folderKey: 'k', complete: true, messages: whole }, ['a-3'], ['a'], FIRST_PAGE],
    ['… or the previous listing was partial', [{ accountId: 'a', messages: first }], { folderKey: 'k', complete: false, messages: whole }, ['a-510'], ['a'], FIRST_PAGE],
    ['… or of another folder', [{ accountId: 'a', messages: first }], { folderKey: 'other', complete: true, messages: whole }, ['a-510'], ['a'], FIRST_PAGE],
    ['without touched ids the previous listing is not used', [{ accountId: 'a', messages: first }], { folderKey: 'k', complete: true, messages: whole }, null, ['a'], FIRST_PAGE],
  ] as const)('%s', (_, pages, previous, touched, partial, count) => {
    const out = firstListing(pages, 'k', previous, touched ? new Set(touched) : null);
    expect(out.partial).toEqual(partial);
    expect(out.messages).toHaveLength(count);
  });

  test('the unified inbox marks each summary with its account and sorts by date across accounts', () => {
    const out = firstListing([{ accountId: 'a', messages: page(folder('a', 2)) }, { accountId: 'b', messages: page(folder('b', 3)) }], 'k', null, null);
    expect(out.messages.map((m) => `${m.accountId}:${m.id}`)).toEqual(['b:b-3', 'a:a-2', 'b:b-2', 'a:a-1', 'b:b-1']);
  });

  test('a refresh replaces what its page covers and keeps the older known messages of a full page', () => {
    const known = folder('a', 600);
    const fresh = page(folder('a', 601).slice(0, FIRST_PAGE)).map((m) => (m.id === 'a-601' ? m : { ...m, seen: true }));
    const out = refreshedListing([{ accountId: 'a', messages: fresh }], known);
    expect(out).toHaveLength(601);
    expect(out[1]!.seen).toBe(true);
    expect(out.at(-1)!.id).toBe('a-1');
  });
});

describe('the whole folder in pages', () => {
  const walk = async (all: readonly MessageSummary[], pageOf?: (cursor: string | undefined) => readonly MessageSummary[]) => {
    const asked: (string | undefined)[] = [];
    const out = await fetchWholeFolder(async ({ limit, cursor }) => {
      asked.push(cursor);
      if (pageOf) return pageOf(cursor);
      const from = cursor === undefined ? 0 : all.findIndex((m) => m.id === cursor) + 1;
      return all.slice(from, from + limit);
    }, () => true);
    return { out, asked };
  };

  test('pages of 300 follow the last id until a short page', async () => {
    const all = page(folder('a', 700));
    const { out, asked } = await walk(all);
    expect(asked).toEqual([undefined, 'a-401', 'a-101']);
    expect(ids(out)).toEqual(ids(all));
  });

  test('an exact multiple ends on the empty page; a page with nothing new ends the walk', async () => {
    expect((await walk(page(folder('a', 2 * PAGE)))).asked).toHaveLength(3);
    const same = page(folder('a', PAGE));
    expect((await walk(same, () => same)).asked).toHaveLength(2);
  });

  test('a newer load replaces the walk', async () => {
    let current = true;
    const walking = fetchWholeFolder(async () => {
      current = false;
      return page(folder('a', PAGE));
    }, () => current);
    await expect(walking).rejects.toThrow(REPLACED);
  });
});

describe('merging the whole folder', () => {
  test('current versions stay, messages gone since stay out, messages only in the current list stay', () => {
    const partial = folder('a', 3).slice(0, 2); // a-3, a-2
    const current = [{ ...partial[0]!, seen: true }, { id: 'a-9', subject: '', from: '', to: [], date: at(9), accountId: 'a' }]; // a-2 left, a-9 came
    const full = folder('a', 3); // a-3, a-2, a-1
    const out = mergeWholeFolder(partial, current, full);
    expect(ids(out)).toEqual(['a-9', 'a-3', 'a-1']);
    expect(out[1]!.seen).toBe(true);
  });
});

// A transport whose listMessages answers are held until the test releases them.
function heldTransport(): { transport: MailTransport; asked: { folder: string; options: unknown; release(list: MessageSummary[] | Error): void }[] } {
  const asked: { folder: string; options: unknown; release(list: MessageSummary[] | Error): void }[] = [];
  const transport = {
    listMessages: (_a: string, folderPath: string, options?: unknown) =>
      new Promise<MessageSummary[]>((resolve, reject) => asked.push({ folder: folderPath, options, release: (l) => (l instanceof Error ? reject(l) : resolve(l)) })),
  } as unknown as MailTransport;
  return { transport, asked };
}

function demoMailbox(transport: MailTransport) {
  const inMemory = { account: { account: { id: 'demo', displayName: 'Démo' } }, transport } as unknown as InMemoryMail;
  const store = new Map<string, string>();
  const storage = { getItem: (k: string) => store.get(k) ?? null, setItem: (k: string, v: string) => void store.set(k, v), removeItem: (k: string) => void store.delete(k) };
  return createMailboxController({ call: undefined, inMemory, mail: undefined, accounts: { loadAccounts: async () => undefined, reloadAccounts: async () => ({ added: [], removed: [] }), listAccounts: () => [] }, storage });
}
const flush = async (): Promise<void> => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

describe('the mailbox controller loads', () => {
  test('an answer of an older load is dropped; a full first page brings the whole folder merged', async () => {
    const { transport, asked } = heldTransport();
    const mailbox = demoMailbox(transport);
    const loading = mailbox.load();
    await flush();
    asked[0]!.release(page(folder('demo', 2)));
    await loading;
    const older = mailbox.reload();
    const newer = mailbox.reload();
    await flush();
    expect(asked.map((a) => a.options)).toEqual([{ limit: 500 }, { limit: 500 }, { limit: 500 }]);
    const big = folder('demo', 650);
    asked[2]!.release(page(big.slice(0, FIRST_PAGE)));
    asked[1]!.release(page(folder('demo', 1)));
    await Promise.all([older, newer]);
    const inbox = () => mailbox.getModel().inbox as { messages: readonly Listed[] };
    expect(inbox().messages).toHaveLength(FIRST_PAGE);
    // The background walk: 300, then after the last id.
    await flush();
    asked[3]!.release(page(big.slice(0, PAGE)));
    await flush();
    expect(asked[4]!.options).toEqual({ limit: PAGE, cursor: `demo-${650 - PAGE + 1}` });
    asked[4]!.release(page(big.slice(PAGE, 2 * PAGE)));
    await flush();
    asked[5]!.release(page(big.slice(2 * PAGE)));
    await mailbox.wholeFolder();
    expect(inbox().messages).toHaveLength(650);
    expect(mailbox.getModel().inbox.phase).toBe('mail');
  });

  test.each([
    ['another folder that cannot be listed shows an empty list with the error', 'folder', 0, 'dossier absent'],
    ['a reload of the same folder that fails keeps the list', 'reload', 2, undefined],
  ] as const)('%s', async (_, cause, count, error) => {
    const { transport, asked } = heldTransport();
    const mailbox = demoMailbox(transport);
    const loading = mailbox.load();
    await flush();
    asked[0]!.release(page(folder('demo', 2)));
    await loading;
    const next = cause === 'folder' ? mailbox.openFolder('demo', 'Archive') : mailbox.reload();
    await flush();
    asked[1]!.release(new Error('dossier absent'));
    await next;
    const inbox = mailbox.getModel().inbox as { messages: readonly Listed[]; error?: string };
    expect([inbox.messages.length, inbox.error]).toEqual([count, error]);
    if (cause === 'folder') expect(asked[1]!.folder).toBe('Archive');
  });
});
