// Archive paths, batch calls per account with their fallbacks and reasons, and undo by Message-ID.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { FolderRecord, MessageSummary } from '../../agent/mail-types';
import { archiveRoot, archiveTarget, createArchiveFolders, readArchiveLayout } from './archive';
import { NO_REASON, failureReport, moveInBulk, setFlagsInBulk, type BulkPort } from './bulk';
import { emptyBatch, runUndo, type UndoPort } from './undo';

const folder = (path: string, specialUse: string | null = null, delimiter = '/', parentPath: string | null = null): FolderRecord =>
  ({ id: `a:${path}`, accountId: 'a', path, name: path.split(delimiter).pop()!, delimiter, parentPath, specialUse, subscribed: true });

describe('archive paths', () => {
  const root = archiveRoot([folder('INBOX', 'inbox'), folder('Archives', 'archive')])!;
  const dashed = archiveRoot([folder('Archives', 'archive', '-')])!;
  const gmail = archiveRoot([folder('[Gmail]'), folder('[Gmail]/Tous les messages', 'all', '/', '[Gmail]')])!;
  const march = '2026-03-14T10:00:00';
  test.each([
    ['single', root, { granularity: 'single', keepStructure: false }, 'INBOX', { path: 'Archives', chain: [] }],
    ['yearly', root, { granularity: 'yearly', keepStructure: false }, 'INBOX', { path: 'Archives/2026', chain: ['Archives/2026'] }],
    ['monthly', root, { granularity: 'monthly', keepStructure: false }, 'INBOX', { path: 'Archives/2026/2026-03', chain: ['Archives/2026', 'Archives/2026/2026-03'] }],
    ['monthly with the delimiter "-"', dashed, { granularity: 'monthly', keepStructure: false }, 'INBOX', { path: 'Archives-2026-03', chain: ['Archives-2026', 'Archives-2026-03'] }],
    ['keeping the structure below the inbox', root, { granularity: 'yearly', keepStructure: true }, 'INBOX/Labo/Bilans', { path: 'Archives/2026/Labo/Bilans', chain: ['Archives/2026', 'Archives/2026/Labo', 'Archives/2026/Labo/Bilans'] }],
    ['keeping the structure of another folder', root, { granularity: 'single', keepStructure: true }, 'Projets', { path: 'Archives/Projets', chain: ['Archives/Projets'] }],
    ['a folder under the archive root keeps no structure', root, { granularity: 'single', keepStructure: true }, 'Archives/2025', { path: 'Archives', chain: [] }],
    ['a message in the all-mail root stays', gmail, { granularity: 'yearly', keepStructure: false }, '[Gmail]/Tous les messages', null],
    ['an all-mail root under "[Gmail]" takes the message', gmail, { granularity: 'single', keepStructure: false }, 'INBOX', { path: '[Gmail]/Tous les messages', chain: [] }],
    ['a path over 1024 characters goes to the root', root, { granularity: 'single', keepStructure: true }, `INBOX/${'x'.repeat(1030)}`, { path: 'Archives', chain: [] }],
  ] as const)('%s', (_, r, layout, source, expected) => {
    expect(archiveTarget({ root: r, layout, source, inbox: 'INBOX', date: march })).toEqual(expected);
  });

  test('no archive folder and no all-mail folder under "[Gmail]" means no archiving; the layout reads defaults', () => {
    expect(archiveRoot([folder('INBOX', 'inbox'), folder('Tous', 'all')])).toBeNull();
    expect(readArchiveLayout({ archive: { granularity: 'weekly', keepStructure: 'yes' } })).toEqual({ granularity: 'single', keepStructure: false });
  });

  test('creation: folders are created in order, one chain at a time; one deleted since is created again', async () => {
    let listed = ['Archives'];
    const created: string[] = [];
    const ensure = createArchiveFolders({
      listFolders: async () => listed.map((p) => folder(p)),
      createFolder: async (_a, name, parent) => {
        const path = `${parent}/${name}`;
        created.push(path);
        listed = [...listed, path];
      },
    });
    const chain = ['Archives/2026', 'Archives/2026/2026-03'];
    const [one, two] = await Promise.all([ensure('a', chain, '/'), ensure('a', chain, '/')]);
    expect([one, two, created]).toEqual([true, true, chain]);
    listed = ['Archives', 'Archives/2026'];
    expect(await ensure('a', chain, '/')).toBe(true);
    expect(created).toEqual([...chain, 'Archives/2026/2026-03']);
  });

  test('a failed creation answers false (the message then goes to the root)', async () => {
    const ensure = createArchiveFolders({ listFolders: async () => [], createFolder: async () => { throw new Error('refusé'); } });
    expect(await ensure('a', ['Archives/2026'], '/')).toBe(false);
  });
});

describe('batch calls', () => {
  const calls: string[] = [];
  const port = (failed: Record<string, string[]> = {}, withBatch = true): BulkPort => ({
    setMessageFlags: async (a, id) => {
      calls.push(`flag ${a} ${id}`);
      if (failed[a]?.includes(id)) throw new Error(`message introuvable : ${id}`);
    },
    moveMessage: async (a, id, to) => void calls.push(`move ${a} ${id} ${to}`),
    ...(withBatch ? {
      setMessagesFlags: async (a: string, ids: string[]) => {
        calls.push(`flags ${a} ${ids.join(',')}`);
        return { failed: failed[a] ?? [] };
      },
      moveMessages: async (a: string, ids: string[], to: string) => {
        calls.push(`moves ${a} ${ids.join(',')} ${to}`);
        return { failed: failed[a] ?? [] };
      },
    } : {}),
  });
  beforeEach(() => void (calls.length = 0));
  const targets = [{ accountId: 'a', messageId: '1' }, { accountId: 'b', messageId: '2' }, { accountId: 'a', messageId: '3' }];

  test('one call per account; a partial failed list is counted with its reason', async () => {
    const out = await setFlagsInBulk(port({ a: ['3'] }), targets, { seen: true });
    expect(calls).toEqual(['flags a 1,3', 'flags b 2']);
    expect([out.total, out.failed, out.reasons]).toEqual([3, 1, ['lu/drapeau en lot : 1/2 refusé(s) par le serveur']]);
    const moved = await moveInBulk(port({ b: ['2'] }), targets, 'Archives');
    expect(moved.reasons).toEqual(['déplacement en lot : 1/1 refusé(s) par le serveur']);
    expect(moved.refused).toEqual([{ accountId: 'b', messageId: '2' }]);
  });

  test('without the batch methods each message of an account is sent alone, in order', async () => {
    const out = await setFlagsInBulk(port({ a: ['1'] }, false), targets, { seen: true });
    expect([calls.filter((c) => c.startsWith('flag a')), calls.filter((c) => c.startsWith('flag b'))]).toEqual([['flag a 1', 'flag a 3'], ['flag b 2']]);
    expect(out.reasons).toEqual(['message introuvable : 1']);
    await moveInBulk(port({}, false), targets.slice(0, 1), 'Trash');
    expect(calls.at(-1)).toBe('move a 1 Trash');
  });

  test('the failure report keeps 5 reasons of 200 characters, or says none was given', () => {
    const report = failureReport({ total: 9, failed: 7, reasons: ['x'.repeat(300), 'b', 'c', 'd', 'e', 'f'] });
    expect([report.total, report.reasons.length, report.reasons[0]!.length]).toEqual([9, 5, 200]);
    expect(failureReport({ total: 2, failed: 2, reasons: [] }).reasons).toEqual([NO_REASON]);
  });
});

describe('undo', () => {
  afterEach(() => vi.useRealTimers());
  // A folder store whose moves give the message a new id, as a server's do.
  function store(initial: Record<string, MessageSummary[]>) {
    const folders = structuredClone(initial);
    let next = 100;
    const moves: string[] = [];
    const port: UndoPort = {
      listMessages: async (_a, f, o) => (folders[f] ?? []).filter((m) => !o?.messageId || m.messageId === o.messageId),
      moveMessage: async (_a, id, to) => {
        for (const list of Object.values(folders)) {
          const i = list.findIndex((m) => m.id === id);
          if (i < 0) continue;
          const [m] = list.splice(i, 1);
          (folders[to] ??= []).push({ ...m!, id: `n${next++}` });
          moves.push(`${id}→${to}`);
          return;
        }
        throw new Error('absent');
      },
      setMessageFlags: async () => undefined,
      deleteMessage: async () => undefined,
    };
    return { folders, moves, port };
  }
  const msg = (id: string, messageId: string): MessageSummary => ({ id, messageId, subject: '', from: '', to: [], date: '2026-01-01T00:00:00Z' });

  test('a message already in the destination before the move is never taken back', async () => {
    // "old" was in the trash before; "mine" was moved there (it became n1).
    const { moves, port, folders } = store({ INBOX: [], Trash: [msg('old', '<same@x>'), msg('n1', '<same@x>')] });
    const batch = { ...emptyBatch('trash'), moves: [{ accountId: 'a', messageId: '<same@x>', from: 'INBOX', to: 'Trash', present: ['old'] }] };
    expect(await runUndo(batch, { port, sleep: async () => undefined })).toEqual({ movesFailed: false, statesFailed: false });
    expect(moves).toEqual(['n1→INBOX']);
    expect(folders['Trash']!.map((m) => m.id)).toEqual(['old']);
  });

  test('two moves of the same Message-ID take back two different messages', async () => {
    const { moves, port } = store({ INBOX: [], Junk: [msg('j1', '<d@x>'), msg('j2', '<d@x>')] });
    const move = { accountId: 'a', messageId: '<d@x>', from: 'INBOX', to: 'Junk', present: [] };
    await runUndo({ ...emptyBatch('junk'), moves: [move, move] }, { port, sleep: async () => undefined });
    expect(moves).toEqual(['j1→INBOX', 'j2→INBOX']);
  });

  test('a message not found is looked for 5 times, 1 s apart, and reported', async () => {
    const { port } = store({ INBOX: [], Trash: [] });
    const waits: number[] = [];
    const listing = vi.spyOn(port, 'listMessages');
    const out = await runUndo({ ...emptyBatch('trash'), moves: [{ accountId: 'a', messageId: '<gone@x>', from: 'INBOX', to: 'Trash', present: [] }] }, { port, sleep: async (ms) => void waits.push(ms) });
    expect([out.movesFailed, listing.mock.calls.length, waits]).toEqual([true, 5, [1000, 1000, 1000, 1000]]);
  });
});
