// The folder pane's controller over a scripted transport: what it asks the agent, what it shows
// and what it refuses.
import { describe, expect, it } from 'vitest';
import type { MailTransport } from '../../agent/mail-types';
import type { ElementRef } from '../../core/contract';
import { readMbox, writeMbox } from '../format/mbox';
import { createFolderPaneController, type FolderNavigation, type PickedMailFile } from './controller';

type Calls = [string, ...unknown[]][];

function setup(options: { folders?: unknown[]; pop3?: boolean; fail?: Record<string, string>; shown?: string[] } = {}) {
  const calls: Calls = [];
  let folders: unknown[] = options.folders ?? [
    { path: 'INBOX', specialUse: 'inbox' }, { path: 'Sent', specialUse: 'sent' }, { path: 'Projets' }, { path: 'Projets/2026' },
    { path: 'Archive en ligne/2024', namespace: 'archive', parentPath: 'Archive en ligne' },
  ];
  const transferListeners: ((a: string, p: unknown) => void)[] = [];
  const answer = (name: string, value: unknown) => async (...args: unknown[]) => {
    calls.push([name, ...args]);
    if (options.fail?.[name]) throw new Error(options.fail[name]);
    return typeof value === 'function' ? (value as (...a: unknown[]) => unknown)(...args) : value;
  };
  const transport = {
    listFolders: answer('listFolders', () => folders.map((f) => ({ delimiter: '/', ...(f as object) }))),
    folderUnreadCounts: answer('folderUnreadCounts', { INBOX: 2, 'Projets/2026': 5 }),
    createFolder: answer('createFolder', (_a: unknown, name: unknown, parent: unknown) => ({ path: parent ? `${parent}/${name}` : name })),
    renameFolder: answer('renameFolder', (_a: unknown, from: unknown, name: unknown, parent: unknown) => {
      const to = parent ? `${parent}/${name}` : String(name);
      const moved = (p: string): string => (p === from || p.startsWith(`${from}/`) ? to + p.slice(String(from).length) : p);
      folders = folders.map((f) => ({ ...(f as object), path: moved((f as { path: string }).path) }));
      return { path: to };
    }),
    deleteFolder: answer('deleteFolder', (_a: unknown, path: unknown) => {
      folders = folders.filter((f) => !String((f as { path: string }).path).startsWith(String(path)));
    }),
    setFolderSubscription: answer('setFolderSubscription', (_a: unknown, path: unknown, on: unknown) => {
      folders = folders.map((f) => ((f as { path: string }).path === path ? { ...(f as object), subscribed: on } : f));
    }),
    cancelFolderTransfer: answer('cancelFolderTransfer', undefined),
    depositMessages: answer('depositMessages', (_a: unknown, _f: unknown, items: unknown[]) => ({ deposited: items.length, failed: 0 })),
    compactFolders: answer('compactFolders', { purged: 3, reclaimedBytes: 2048, failed: 0 }),
    moveMessage: answer('moveMessage', undefined),
  } as unknown as MailTransport;
  const nav: Calls = [];
  const navigation: FolderNavigation = {
    openFolder: (...a) => void nav.push(['openFolder', ...a]),
    selectAccount: (...a) => void nav.push(['selectAccount', ...a]),
    rowAccount: (rowId) => (rowId.startsWith('b:') ? 'b' : 'a'),
    moveRow: async (...a) => void nav.push(['moveRow', ...a]),
    refreshList: () => void nav.push(['refreshList']),
    leaveSearch: () => void nav.push(['leaveSearch']),
    searchSmart: (...a) => void nav.push(['searchSmart', ...a]),
  };
  const saved: unknown[] = [];
  const c = createFolderPaneController({
    accounts: () => [{ id: 'a', name: 'Cabinet', colour: 'blue', pop3: options.pop3 ?? false, overrides: [] }, { id: 'b', name: 'Hôpital', colour: 'green', pop3: false, overrides: [] }],
    shown: () => options.shown ?? ['a'],
    transport: () => transport,
    settings: { updateSettings: async (change) => void saved.push(change) },
    navigation,
    onTransfer: (l) => {
      transferListeners.push(l);
      return () => undefined;
    },
  });
  return { c, calls, nav, saved, transfer: (p: unknown) => transferListeners.forEach((l) => l('a', p)) };
}

const el = (attributes: Record<string, string> = {}, fields: Record<string, string> = {}): ElementRef => ({
  getAttribute: (n) => attributes[n] ?? null,
  closest: () => null,
  getFormFieldValue: (n) => fields[n],
  toggleAttribute: () => false,
});
const act = async (c: ReturnType<typeof setup>['c'], name: string, attributes?: Record<string, string>, fields?: Record<string, string>) => {
  await c.actions[name]!(el(attributes, fields), { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined });
};
const file = (name: string, text: string, size = text.length, path?: string): PickedMailFile => ({ name, size, ...(path ? { path } : {}), bytes: async () => new TextEncoder().encode(text) });

describe('the folder pane controller', () => {
  it('lists the folders with counts, opens a chosen folder and keeps favourites in the settings', async () => {
    const { c, nav, saved } = setup();
    await c.load();
    expect(c.getModel().rows.map((r) => [r.path, r.unreadCount + r.hiddenUnreadCount])).toEqual([['INBOX', 2], ['Sent', 0], ['Projets', 5], ['Archive en ligne/2024', 0]]);
    await act(c, 'folder.select', { 'data-folder-path': 'Projets/2026' });
    expect(nav).toEqual([['leaveSearch'], ['openFolder', 'a', 'Projets/2026']]);
    expect(c.getModel().rows.map((r) => r.path)).toContain('Projets/2026');
    // Collapsing the chain hides the selected folder without choosing another.
    await act(c, 'folder.toggleExpand', { 'data-folder-path': 'Projets' });
    expect([c.getModel().rows.map((r) => r.path).includes('Projets/2026'), c.getModel().selectedPath]).toEqual([false, 'Projets/2026']);
    await act(c, 'folder.toggleExpand', { 'data-folder-path': 'Projets' });
    await act(c, 'folder.toggleFavorite');
    expect(saved).toEqual([{ folders: { favorites: [{ accountId: 'a', path: 'Projets/2026' }], unifiedFavorites: ['inbox'], smartFavorites: [], recentMoves: [] } }]);
    expect(c.getModel().favourites.items.map((f) => [f.path, f.unread])).toEqual([['Projets/2026', 5]]);
    // Moving the favourite's parent keeps the favourite on the new path.
    await act(c, 'folder.select', { 'data-folder-path': 'Projets' });
    await act(c, 'folder.rename');
    await act(c, 'folder.submit', {}, { name: 'Dossiers', parentPath: 'Sent' });
    expect((saved.at(-1) as { folders: { favorites: unknown } }).folders.favorites).toEqual([{ accountId: 'a', path: 'Sent/Dossiers/2026' }]);
    expect(c.getModel().selectedPath).toBe('Sent/Dossiers');
  });

  it('checks names before asking the agent and tells a stopped transfer from the agent text', async () => {
    const { c, calls, transfer } = setup({ fail: { renameFolder: 'Transfert de dossier arrêté : 12 sur 40' } });
    await c.load();
    await act(c, 'folder.new');
    await act(c, 'folder.submit', {}, { name: 'Budget %', parentPath: '' });
    expect(c.getModel().management.editor!.error).toBe('invalid');
    await act(c, 'folder.submit', {}, { name: 'projets', parentPath: '' });
    expect(c.getModel().management.editor!.error).toBe('duplicate');
    expect(calls.filter(([m]) => m === 'createFolder')).toEqual([]);
    await act(c, 'folder.select', { 'data-folder-path': 'Projets' });
    await act(c, 'folder.rename');
    const moving = act(c, 'folder.submit', {}, { name: 'Projets', parentPath: 'Archive en ligne' });
    transfer({ done: 12, total: 40, doneBytes: 1024, totalBytes: 4096 });
    expect(c.getModel().management.editor!.transfer).toEqual({ done: 12, total: 40, doneBytes: 1024, totalBytes: 4096 });
    await act(c, 'folder.stopTransfer');
    await moving;
    expect(calls.find(([m]) => m === 'cancelFolderTransfer')).toEqual(['cancelFolderTransfer', 'a', 'Projets']);
    expect(c.getModel().management.editor).toMatchObject({ error: 'transferStopped', transfer: null, pending: false });
  });

  it('deletes after confirmation, dropping the favourites under it and opening the parent; follows subscriptions but never the inbox’s', async () => {
    const { c, calls, nav, saved } = setup();
    await c.load();
    await act(c, 'folder.select', { 'data-folder-path': 'Projets/2026' });
    await act(c, 'folder.toggleFavorite');
    await act(c, 'folder.delete');
    expect(c.getModel().management.confirmDelete).toEqual({ path: 'Projets/2026', name: '2026' });
    expect(calls.some(([m]) => m === 'deleteFolder')).toBe(false);
    await act(c, 'folder.confirmDelete');
    expect(calls.find(([m]) => m === 'deleteFolder')).toEqual(['deleteFolder', 'a', 'Projets/2026']);
    expect((saved.at(-1) as { folders: { favorites: unknown[] } }).folders.favorites).toEqual([]);
    expect(nav.at(-1)).toEqual(['openFolder', 'a', 'Projets']);
    await act(c, 'folder.subscriptions');
    await act(c, 'folder.toggleSubscription', { 'data-folder-path': 'INBOX' });
    await act(c, 'folder.toggleSubscription', { 'data-folder-path': 'Sent' });
    expect(calls.filter(([m]) => m === 'setFolderSubscription')).toEqual([['setFolderSubscription', 'a', 'Sent', false]]);
    expect(c.getModel().management.subscriptions!.folders.find((f) => f.path === 'Sent')!.subscribed).toBe(false);
    expect(c.getModel().rows.map((r) => r.path)).not.toContain('Sent');
  });

  it('refuses drops on itself, its subtree and placeholders, and a message dropped on another account’s favourite', async () => {
    const { c, nav } = setup({ folders: [{ path: 'INBOX', specialUse: 'inbox' }, { path: 'A' }, { path: 'A/B' }, { path: 'C/D' }, { path: 'Tous', specialUse: 'all' }] });
    await c.load();
    expect([c.canDropFolder('A', 'A'), c.canDropFolder('A', 'A/B'), c.canDropFolder('A', 'C'), c.canDropFolder('A', 'C/D'), c.canDropFolder('A/B', null), c.canDropFolder('A', null)])
      .toEqual([false, false, false, true, true, false]);
    expect([c.canDropMessage('Tous'), c.canDropMessage('A/B')]).toEqual([false, true]);
    await c.dropMessage('b:7', { accountId: 'a', path: 'A' });
    expect(c.getModel().favourites.notice).toBe('crossAccount');
    await c.dropMessage('a:7', { accountId: 'a', path: 'A/B' });
    expect(nav.at(-1)).toEqual(['moveRow', 'a:7', 'A/B']);
  });

  it('imports into the open folder in batches, listing too large and empty files', async () => {
    const { c, calls } = setup();
    await c.load();
    const mbox = writeMbox(Array.from({ length: 30 }, (_, i) => ({ raw: `From: a@b.fr\r\nSubject: n°${i}\r\n\r\ncorps é\r\n`, seen: i % 2 === 0, date: 0 })));
    await c.importFiles('import', [file('gros.mbox', '', 300 * 1024 * 1024), file('boite.mbox', mbox), file('vide.eml', 'pas un message'), file('un.eml', 'Subject: seul\r\n\r\nx')]);
    const deposits = calls.filter(([m]) => m === 'depositMessages') as [string, string, string, { raw: Uint8Array; seen: boolean }[]][];
    expect(deposits.map(([, , folder, items]) => [folder, items.length])).toEqual([['INBOX', 25], ['INBOX', 6]]);
    // The bytes go as read: "é" stays the two bytes of its UTF-8 form.
    expect(new TextDecoder().decode(deposits[0]![3][0]!.raw)).toContain('corps é');
    expect(c.getModel().management.importStatus).toEqual({ phase: 'done', done: 31, failed: 0, skipped: 1, tooLarge: ['gros.mbox'] });
  });

  it('maps a local-folders directory to folders created level by level and rejects unsafe paths', async () => {
    const { c, calls } = setup({ pop3: true });
    await c.load();
    const one = 'From: a@b.fr\r\nSubject: x\r\n\r\ny\r\n';
    await c.importFiles('local', [
      file('2026', one, one.length, 'Local Folders/Clients.sbd/Lyon.sbd/2026'), file('Inbox', one, one.length, 'Local Folders/Inbox'),
      file('Inbox.msf', one, one.length, 'Local Folders/Inbox.msf'), file('passwd', one, one.length, 'Local Folders/../passwd'), file('x', one, one.length, 'Local Folders/a%b.sbd/x'),
    ]);
    expect(calls.filter(([m]) => m === 'createFolder').map(([, , name, parent]) => [name, parent])).toEqual([['Clients', null], ['Lyon', 'Clients'], ['2026', 'Clients/Lyon']]);
    expect(calls.filter(([m]) => m === 'depositMessages').map(([, , folder]) => folder)).toEqual(['Clients/Lyon/2026', 'INBOX']);
    expect(c.getModel().management.importStatus).toMatchObject({ done: 2, skipped: 2 });
  });

  it('shows the quota meter of the shown account from the page’s quota reads', async () => {
    let hear: (id: string, q: unknown) => void = () => undefined;
    const c = createFolderPaneController({
      accounts: () => [], shown: () => ['a'], transport: () => ({} as MailTransport), navigation: {} as FolderNavigation,
      onQuota: (l) => ((hear = l), () => undefined),
    });
    await c.load();
    hear('b', { storage: { usedBytes: 99, limitBytes: 100 } });
    expect(c.getModel().quota).toBeNull();
    hear('a', { messages: { used: 850, limit: 1000 } });
    expect(c.getModel().quota).toMatchObject({ level: 'warning', percent: 85 });
  });

  it('exports the open folder oldest first as one mbox through the save-file service, counting messages it could not read', async () => {
    const savedFiles: { name: string; type: string; bytes: Uint8Array }[] = [];
    const raws: Record<string, string> = { m1: 'Subject: premier\r\n\r\nFrom here\r\n', m3: 'Subject: troisième é\r\n\r\nx\r\n' };
    const transport = {
      listFolders: async () => [{ path: 'INBOX', specialUse: 'inbox', delimiter: '/' }, { path: 'Comptes/2026', delimiter: '/' }],
      folderUnreadCounts: async () => ({}),
      listMessages: async () => [{ id: 'm3', date: '2026-03-01T00:00:00Z', seen: true }, { id: 'm2', date: '2026-02-01T00:00:00Z' }, { id: 'm1', date: '2026-01-01T00:00:00Z' }],
      getRawMessage: async (_a: string, id: string) => {
        if (!raws[id]) throw new Error('introuvable');
        return new TextEncoder().encode(raws[id]);
      },
    } as unknown as MailTransport;
    const c = createFolderPaneController({
      accounts: () => [], shown: () => ['a'], transport: () => transport, navigation: { leaveSearch: () => undefined, openFolder: () => undefined } as unknown as FolderNavigation,
      lastFolder: () => 'Comptes/2026', saveFile: async (f) => (savedFiles.push(f), true),
    });
    await c.load();
    await act(c, 'folder.export');
    expect(c.getModel().management.exportStatus).toEqual({ phase: 'done', done: 2, failed: 1, saved: true });
    expect([savedFiles[0]!.name, savedFiles[0]!.type]).toEqual(['2026.mbox', 'application/mbox']);
    const back = readMbox(savedFiles[0]!.bytes);
    expect(back.map((m) => [new TextDecoder().decode(Uint8Array.from(m.raw, (ch) => ch.charCodeAt(0))).split('\r\n').find((l) => l.startsWith('Subject')), m.seen])).toEqual([['Subject: premier', false], ['Subject: troisième é', true]]);
  });
});
