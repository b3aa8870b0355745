// @vitest-environment happy-dom
// The list's commands over a folder store: deleting (trash or for good, with the confirmations),
// the undo offer, mark all read with and without filters, advancing after an archive, failures
// reported to the agent.
import { afterEach, describe, expect, test } from 'vitest';
import type { InMemoryMail } from '../../agent/demo-seed';
import type { FolderRecord, MailTransport, MessageFlags, MessageSummary } from '../../agent/mail-types';
import type { ElementRef, EventRef } from '../../core/contract';
import type { SettingsRecord } from '../../settings/record';
import { createListController, listingOf } from '../list-controller';
import { createMailboxController } from '../mailbox-controller';
import { createScreenController } from './controller';
import type { OpenMessageRef, ReadingPanePart } from './slots';

const FOLDERS = ['INBOX:inbox', 'Archives:archive', 'Junk:junk', 'Trash:trash'].map((x): FolderRecord => {
  const [path, specialUse] = x.split(':') as [string, string];
  return { id: `demo:${path}`, accountId: 'demo', path, name: path, delimiter: '/', parentPath: null, specialUse, subscribed: true };
});

// A folder store whose moves give new ids, logging every call.
function folderStore(messages: Record<string, MessageSummary[]>, options: { failed?: string[]; rights?: Record<string, boolean>; checkMail?: () => Promise<unknown> } = {}) {
  const folders = structuredClone(messages);
  const calls: string[] = [];
  let next = 1;
  const find = (id: string) => Object.entries(folders).flatMap(([f, list]) => list.map((m) => ({ f, m, list }))).find((x) => x.m.id === id);
  const move = (id: string, to: string): void => {
    const at = find(id);
    if (!at) throw new Error(`message introuvable : ${id}`);
    at.list.splice(at.list.indexOf(at.m), 1);
    (folders[to] ??= []).unshift({ ...at.m, id: `moved-${next++}`, folder: to });
  };
  const transport = {
    listFolders: async () => FOLDERS.map((f) => (options.rights && f.path === 'INBOX' ? { ...f, rights: options.rights } : f)),
    listMessages: async (_a: string, f: string, o: { messageId?: string } = {}) => {
      calls.push(`list ${f}${o.messageId ? ` ${o.messageId}` : ''}`);
      return (folders[f] ?? []).filter((m) => !o.messageId || m.messageId === o.messageId).map((m) => ({ ...m, folder: f }));
    },
    setMessageFlags: async (_a: string, id: string, flags: MessageFlags) => {
      calls.push(`flag ${id} ${JSON.stringify(flags)}`);
      Object.assign(find(id)!.m, flags.seen !== undefined ? { seen: flags.seen } : {}, flags.flagged !== undefined ? { flagged: flags.flagged } : {});
    },
    setMessagesFlags: async (_a: string, ids: string[], flags: MessageFlags) => {
      calls.push(`flags ${ids.join(',')} ${JSON.stringify(flags)}`);
      return { failed: ids.filter((id) => options.failed?.includes(id)) };
    },
    moveMessages: async (_a: string, ids: string[], to: string) => {
      calls.push(`moves ${ids.join(',')} ${to}`);
      for (const id of ids) move(id, to);
      return { failed: [] };
    },
    moveMessage: async (_a: string, id: string, to: string) => {
      calls.push(`move ${id} ${to}`);
      move(id, to);
    },
    deleteMessage: async (_a: string, id: string) => {
      calls.push(`delete ${id}`);
      const at = find(id)!;
      at.list.splice(at.list.indexOf(at.m), 1);
    },
    markFolderRead: async (_a: string, f: string) => void calls.push(`markFolderRead ${f}`),
    checkMail: async () => (options.checkMail ? options.checkMail() : { online: true }),
    prefetchBodies: async (_a: string, ids: string[]) => {
      calls.push(`prefetch ${ids.join(',')}`);
      return 0;
    },
  } as unknown as MailTransport;
  return { transport, calls, folders };
}

const msg = (id: string, minute: number, extra: Partial<MessageSummary> = {}): MessageSummary =>
  ({ id, messageId: `<${id}@x>`, subject: id, from: 'a@b.fr', to: [], date: new Date(Date.UTC(2026, 2, 14, 10, minute)).toISOString(), seen: true, ...extra });

const el = (attrs: Record<string, string>): ElementRef => ({ getAttribute: (n) => attrs[n] ?? null, closest: () => null, getFormFieldValue: () => undefined, toggleAttribute: () => false });
const ev: EventRef = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };

let stops: (() => void)[] = [];
afterEach(() => {
  for (const s of stops.splice(0)) s();
});

async function screen(messages: Record<string, MessageSummary[]>, options: { failed?: string[]; folder?: string; settings?: Record<string, unknown>; rights?: Record<string, boolean>; checkMail?: () => Promise<unknown>; setWorkOffline?: (offline: boolean) => Promise<void> } = {}) {
  const store = folderStore(messages, options);
  const inMemory = { account: { account: { id: 'demo', displayName: 'Démo' } }, transport: store.transport } as unknown as InMemoryMail;
  const kept = new Map<string, string>();
  const storage = { getItem: (k: string) => kept.get(k) ?? null, setItem: (k: string, v: string) => void kept.set(k, v), removeItem: (k: string) => void kept.delete(k) };
  const mailbox = createMailboxController({ call: undefined, inMemory, mail: undefined, accounts: { loadAccounts: async () => undefined, reloadAccounts: async () => ({ added: [], removed: [] }), listAccounts: () => [] }, storage });
  let open: OpenMessageRef | null = null;
  const opened: string[] = [];
  const list = createListController({ locale: () => 'fr', onOpen: (rowId) => {
    open = { rowId, accountId: 'demo', messageId: rowId };
    opened.push(rowId);
    controller.opened(rowId, rowId);
  } });
  stops.push(mailbox.subscribe((m) => {
    if (m.inbox.phase === 'mail') list.setListing(listingOf(m.inbox, []));
  }));
  // Like the reading pane, it knows its message only while the listing holds it.
  const reading = {
    current: () => (open && list.rows().some((r) => r.id === open!.rowId) ? open : null),
    close: () => void (open = null),
    open: (rowId: string, _m: string, mayMarkRead?: boolean) => {
      open = { rowId, accountId: 'demo', messageId: rowId };
      opened.push(`${rowId}${mayMarkRead === false ? ' (unread kept)' : ''}`);
    },
  } as unknown as ReadingPanePart;
  const failures: unknown[] = [];
  let settings: SettingsRecord = (options.settings ?? {}) as SettingsRecord;
  const controller = createScreenController({
    mailbox, list, transportOf: () => store.transport, reading: () => reading,
    call: (async (method: string, params: unknown) => {
      if (method === 'clientFailure') failures.push(params);
      return null;
    }) as never,
    settings: {
      getSettings: async () => settings,
      updateSettings: async (change) => (settings = { ...settings, ...(typeof change === 'function' ? change(settings) : change) } as SettingsRecord),
    },
    sleep: async () => undefined,
    after: () => () => undefined,
    ...(options.setWorkOffline ? { setWorkOffline: options.setWorkOffline } : {}),
  });
  stops.push(controller.stop);
  await mailbox.load();
  if (options.folder) await mailbox.openFolder('demo', options.folder);
  controller.applySettings(settings);
  await controller.load();
  const run = async (name: string, attrs: Record<string, string> = {}): Promise<void> => {
    await (controller.actions[name] ?? list.actions[name])!(el(attrs), ev);
    await controller.idle();
  };
  const ids = () => list.rows().map((r) => r.id);
  return { ...store, mailbox, list, controller, run, ids, failures, opened, open: () => open, settings: () => settings };
}

describe('deleting', () => {
  test('a row outside the trash goes there at once; the offer takes it back, and only it', async () => {
    // "a" was already in the trash under the same Message-ID before.
    const s = await screen({ INBOX: [msg('a', 2), msg('b', 1)], Trash: [msg('old-a', 0, { messageId: '<a@x>' })] });
    await s.run('message.delete', { 'data-message-id': 'a' });
    expect(s.ids()).toEqual(['b']);
    expect(s.controller.getModel().undo).toMatchObject({ kind: 'trash', count: 1 });
    await s.run('messageList.undo');
    expect(s.folders['Trash']!.map((m) => m.id)).toEqual(['old-a']);
    expect(s.folders['INBOX']!.map((m) => m.subject).sort()).toEqual(['a', 'b']);
    expect(s.controller.getModel().undo).toBeNull();
  });

  test.each([
    ['in the trash: for good, after "Supprimer définitivement"', 'Trash', {}, { count: 2, rows: 2, trash: false }],
    ['elsewhere with data-ask: moving to the trash is asked', 'INBOX', { 'data-ask': 'true' }, { count: 2, rows: 2, trash: true }],
    ['elsewhere without data-ask: no question', 'INBOX', {}, null],
  ] as const)('checked rows %s', async (_, where, attrs, question) => {
    const s = await screen({ [where]: [msg('a', 2), msg('b', 1)] }, { folder: where });
    await s.run('messageList.toggleCheckAll');
    await s.run('messageList.bulk', { 'data-operation': 'delete', ...attrs });
    expect(s.list.getModel().list.options.deleteConfirmation ?? null).toEqual(question);
    if (question) await s.run('message.confirmDelete');
    expect(s.ids()).toEqual([]);
    expect(s.calls.filter((c) => c.startsWith('delete')).length).toBe(where === 'Trash' ? 2 : 0);
  });

  test('a message without a Message-ID moved to the trash gives no undo offer', async () => {
    const s = await screen({ INBOX: [msg('a', 1, { messageId: undefined })] });
    await s.run('message.delete', { 'data-message-id': 'a' });
    expect([s.ids(), s.controller.getModel().undo]).toEqual([[], null]);
  });
});

describe('mark all read', () => {
  const unread = { INBOX: [msg('a', 3, { seen: false }), msg('b', 2, { seen: false, flagged: true }), msg('c', 1)] };
  test.each([
    ['everything shown: one call for the folder', 'all', ['markFolderRead INBOX']],
    ['the unread filter on: the shown unread ones, one by one', 'unread', ['flag a {"seen":true}', 'flag b {"seen":true}']],
    ['the flagged filter on: only the shown unread one', 'flagged', ['flag b {"seen":true}']],
  ] as const)('%s', async (_, filter, expected) => {
    const s = await screen(unread);
    await s.list.actions['messageList.filter']!(el({ 'data-filter': filter }), ev);
    s.calls.length = 0;
    await s.run('messageList.markAllRead');
    expect(s.calls.filter((c) => !c.startsWith('list'))).toEqual(expected);
  });
});

describe('row operations', () => {
  test('archiving the open last row with auto-advance "next" opens the row before it', async () => {
    const s = await screen({ INBOX: [msg('a', 2), msg('b', 1)] });
    s.list.select('b');
    await s.run('message.archive', { 'data-message-id': 'b' });
    expect(s.calls).toContain('moves b Archives');
    expect(s.open()?.rowId).toBe('a');
    expect(s.controller.getModel().undo).toMatchObject({ kind: 'archive' });
  });

  test('junk moves to the junk folder and trains the model on that side', async () => {
    const s = await screen({ INBOX: [msg('a', 1)] });
    await s.run('message.junk', { 'data-message-id': 'a' });
    expect(s.calls).toContain('moves a Junk');
    expect((s.settings()['junk'] as { model: { junkMessages: number } }).model.junkMessages).toBe(1);
  });

  test('a bulk flag refused in part sets the error and reports the reason to the agent', async () => {
    const s = await screen({ INBOX: [msg('a', 2), msg('b', 1)] }, { failed: ['b'] });
    await s.run('messageList.toggleCheckAll');
    await s.run('messageList.bulk', { 'data-operation': 'flag' });
    expect(s.calls).toContain('flags a,b {"flagged":true}');
    expect(s.list.getModel().list.options.selection.error).toBe(true);
    expect(s.failures).toEqual([{ total: 2, reasons: ['lu/drapeau en lot : 1/2 refusé(s) par le serveur'] }]);
  });
});

describe('bodies and the last opened message', () => {
  test('the first rows without a snippet are prefetched once; the last opened message reopens without marking it read', async () => {
    const s = await screen({ INBOX: [msg('a', 3, { snippet: 'déjà là' }), msg('b', 2), msg('c', 1)] }, { settings: { views: { messageId: 'b' } } });
    await Promise.resolve();
    await Promise.resolve();
    s.controller.reopenLast();
    await new Promise((r) => setTimeout(r, 0));
    expect(s.calls.filter((c) => c.startsWith('prefetch'))).toEqual(['prefetch b,c']);
    expect(s.opened).toEqual(['b (unread kept)']);
    expect(s.list.selectedId()).toBe('b');
    await s.mailbox.reload();
    await new Promise((r) => setTimeout(r, 0));
    expect(s.calls.filter((c) => c.startsWith('prefetch'))).toEqual(['prefetch b,c']);
  });
});

describe('capabilities from the open folder\'s rights', () => {
  const unread = { INBOX: [msg('a', 1, { seen: false })] };
  test.each([
    ['unknown rights offer everything', undefined, { archive: true, junk: 'junk', tag: true, markAll: true, tagFilter: true }],
    ['no deleting: no archive, junk or move', { canDeleteMessages: false }, { archive: false, junk: null, tag: true, markAll: true, tagFilter: true }],
    ['no flags and no seen: no tags, no mark all read', { canSetFlags: false, canSetSeen: false }, { archive: true, junk: 'junk', tag: false, markAll: false, tagFilter: false }],
  ] as const)('%s', async (_, rights, expected) => {
    const s = await screen(unread, rights ? { rights } : {});
    const o = s.list.getModel().list.options;
    expect({ archive: o.selection.canArchive, junk: o.selection.junk, tag: o.selection.canTag, markAll: Boolean(o.markAllRead), tagFilter: o.tagFilter !== undefined }).toEqual(expected);
  });
});

describe('revealing a message', () => {
  test('by id or Message-ID in the open folder, and in another folder once it is listed', async () => {
    const s = await screen({ INBOX: [msg('a', 2), msg('b', 1)], Archives: [msg('z', 0)] });
    expect(await s.controller.reveal(null, '<b@x>')).toBe(true);
    expect(s.list.selectedId()).toBe('b');
    expect(await s.controller.reveal(null, 'absent')).toBe(false);
    expect(await s.controller.reveal('Archives', 'z')).toBe(true);
    expect([s.mailbox.folderOf('demo'), s.list.selectedId()]).toEqual(['Archives', 'z']);
  });
});

describe('folder commands', () => {
  test('a folder holding only trash offers to empty it, asks, then deletes every message for good', async () => {
    const s = await screen({ Trash: [msg('a', 2), msg('b', 1)] }, { folder: 'Trash' });
    expect(s.list.getModel().list.options.emptyFolder).toEqual({ use: 'trash', pending: false, error: false });
    await s.run('messageList.emptyFolder');
    expect(s.list.getModel().list.options.deleteConfirmation).toEqual({ count: 2, rows: 2, trash: false });
    await s.run('message.confirmDelete');
    expect([s.calls.filter((c) => c.startsWith('delete')), s.ids()]).toEqual([['delete a', 'delete b'], []]);
  });

  test.each([
    ['every account answered online', async () => ({ online: true }), null],
    ['an account answered offline', async () => ({ online: false }), 'offline'],
    ['a call failed', async () => { throw new Error('refusé'); }, 'failed'],
  ] as const)('check mail: %s', async (_, checkMail, outcome) => {
    const s = await screen({ INBOX: [msg('a', 1)] }, { checkMail });
    await s.run('messageList.checkMail');
    expect(s.list.getModel().list.options.checkMail).toEqual({ pending: false, outcome });
  });

  test('work offline flips on success and is saved; a failure keeps the state and says so', async () => {
    let fail = false;
    const s = await screen({ INBOX: [msg('a', 1)] }, { setWorkOffline: async () => { if (fail) throw new Error('non'); } });
    await s.run('messageList.workOffline');
    expect(s.list.getModel().list.options.workOffline).toEqual({ active: true, pending: false, error: false });
    await new Promise((r) => setTimeout(r, 0));
    expect((s.settings()['network'] as { workOffline?: boolean }).workOffline).toBe(true);
    fail = true;
    await s.run('messageList.workOffline');
    expect(s.list.getModel().list.options.workOffline).toEqual({ active: true, pending: false, error: true });
  });
});

describe('the reading pane', () => {
  test('a message sent to the trash from the bulk bar closes the pane that showed it', async () => {
    const s = await screen({ INBOX: [msg('a', 2), msg('b', 1)] });
    s.list.select('a');
    await s.run('messageList.toggleCheckAll');
    await s.run('messageList.bulk', { 'data-operation': 'delete' });
    expect([s.open(), s.list.selectedId()]).toEqual([null, null]);
  });
});
