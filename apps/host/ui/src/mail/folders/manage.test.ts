import { describe, expect, it } from 'vitest';
import { dropFavourites, readFolderPrefs, renameFavourites, reorderFavourites, toggleFavourite, toggleRole, toggleSmart } from './favourites';
import { depositBatches, localFolderOf } from './import';
import { canEditFolder, checkFolderName, classifyTransferError, parentChoices } from './manage';
import { formatBytes, quotaMeter, readQuota } from './quota';
import { FolderRegistry, namespaceOf, readFolder, type Folder } from './registry';

const folder = (path: string, extra: Record<string, unknown> = {}): Folder => readFolder('a', { path, delimiter: '/', ...extra })!;

describe('the registry', () => {
  it('reads listings, finds special folders and namespaces, and carries descendants on rename and removal', () => {
    expect(['INBOX', 'Other Users/paul/x', 'Partagé/Équipe', 'Archive en ligne/2024', 'Projets'].map((p) =>
      namespaceOf(p, { personal: [''], otherUsers: ['Other Users/'], shared: ['Partagé/'], archive: ['Archive en ligne/', 'Archive'] }))).toEqual(['personal', 'otherUsers', 'shared', 'archive', 'personal']);
    const r = new FolderRegistry('a', [folder('INBOX'), folder('Envoyés'), folder('Mes envois', { specialUse: 'sent' }), folder('Projets'), folder('Projets/2026'), folder('Projets/2026/T1'), folder('Projetsbis')]);
    expect(r.get('Envoyés')!.specialUse).toBe('sent');
    expect(r.effectiveSpecial('sent', { sent: 'Mes envois' })!.path).toBe('Mes envois');
    expect(r.effectiveSpecial('sent', { sent: 'Disparu' })!.path).toBe('Envoyés');
    expect(() => r.require('Nulle part')).toThrow('Dossier introuvable : « Nulle part »');
    expect([...r.renameWithDescendants('Projets', 'Archives/Projets')]).toEqual([['Projets', 'Archives/Projets'], ['Projets/2026', 'Archives/Projets/2026'], ['Projets/2026/T1', 'Archives/Projets/2026/T1']]);
    expect(r.get('Archives/Projets/2026')).toMatchObject({ name: '2026', parentPath: 'Archives/Projets', id: 'a:Archives/Projets/2026' });
    expect(r.roots().map((f) => f.path).sort()).toEqual(['Archives/Projets', 'Envoyés', 'INBOX', 'Mes envois', 'Projetsbis']);
    expect(r.removeWithDescendants('Archives/Projets/2026')).toEqual(['Archives/Projets/2026', 'Archives/Projets/2026/T1']);
    expect(r.get('Projetsbis')).toBeDefined();
  });
});

describe('folder names, editing and parents', () => {
  const folders = [folder('INBOX'), folder('Budget'), folder('Clients'), folder('Clients/Lyon'), folder('Corbeille', { specialUse: 'trash' }), folder('Tous', { specialUse: 'all' }), folder('Points.bis', { delimiter: '.' })];
  it.each([
    ['Projets', null, 'ok'],
    ['budget', null, 'duplicate'],
    ['Lyon', 'Clients', 'duplicate'],
    ['Lyon', null, 'ok'],
    ['50 %', null, 'invalid'],
    ['a*b', null, 'invalid'],
    ['a/b', null, 'invalid'],
    ['a.b', null, 'invalid'],
    ['tab\there', null, 'invalid'],
    ['', null, 'invalid'],
    ['x'.repeat(129), null, 'invalid'],
  ] as const)('%s under %s: %s', (name, parent, expected) => {
    expect(checkFolderName(name, parent, folders)).toBe(expected);
  });

  it('keeps a folder its own name, refuses special folders and overrides, and offers parents on the same side', () => {
    expect(checkFolderName('Budget', null, folders, 'Budget')).toBe('ok');
    expect([canEditFolder(folders[1], []), canEditFolder(folders[4], []), canEditFolder(folders[2], ['Clients/Lyon']), canEditFolder(folder('X', { rights: { canDeleteMailbox: false } }), [])]).toEqual([true, false, false, false]);
    expect(parentChoices(folders, folders[2]!).map((c) => c.path)).toEqual([null, 'INBOX', 'Budget', 'Corbeille', 'Points.bis']);
    const archived = [...folders, folder('Archive en ligne/2024', { namespace: 'archive', bankTransfer: false, parentPath: 'Archive en ligne' })];
    expect(parentChoices(archived, folders[1]!).map((c) => c.path)).toEqual([null, 'INBOX', 'Clients', 'Clients/Lyon', 'Corbeille', 'Points.bis']);
    expect(parentChoices(archived, archived[archived.length - 1]!).map((c) => c.kind)).toEqual(['archive-root']);
  });

  it.each([
    ['Transfert de dossier refusé (unsupported)', true, 'transferUnsupported'],
    ['Erreur : Transfert de dossier refusé (special-folder)', true, 'transferSpecialFolder'],
    ['Transfert de dossier arrêté : 40 sur 90', true, 'transferStopped'],
    ['délai dépassé', true, 'transferFailed'],
    ['délai dépassé', false, 'failed'],
  ] as const)('%s', (text, transfer, expected) => {
    expect(classifyTransferError(text, transfer)).toBe(expected);
  });
});

describe('favourites', () => {
  it('refuses a 51st, follows renames, drops deleted ones and reorders', () => {
    const full = Array.from({ length: 50 }, (_, i) => ({ accountId: 'a', path: `F${i}` }));
    expect(toggleFavourite(full, { accountId: 'a', path: 'X' })).toEqual({ ok: false, reason: 'full' });
    expect(toggleFavourite(full, { accountId: 'a', path: 'F3' })).toMatchObject({ ok: true });
    const favs = [{ accountId: 'a', path: 'Projets/2026' }, { accountId: 'b', path: 'Projets/2026' }, { accountId: 'a', path: 'Projetsbis' }];
    expect(renameFavourites(favs, 'a', 'Projets', 'Clients/Projets', '/').map((f) => f.path)).toEqual(['Clients/Projets/2026', 'Projets/2026', 'Projetsbis']);
    expect(dropFavourites(favs, 'a', 'Projets', '/')).toEqual(favs.slice(1));
    expect(reorderFavourites(favs, favs[2]!, favs[0]!).map((f) => `${f.accountId}:${f.path}`)).toEqual(['a:Projetsbis', 'a:Projets/2026', 'b:Projets/2026']);
  });

  it('reads the settings group tolerantly and keeps roles and smart entries in their order', () => {
    expect(readFolderPrefs(undefined)).toEqual({ favorites: [], unifiedFavorites: ['inbox'], smartFavorites: [], recentMoves: [] });
    const p = readFolderPrefs({ favorites: [{ accountId: 'a', path: 'X' }, { accountId: 'a', path: 'X' }, { accountId: 'a', path: '' }, 'bad'], unifiedFavorites: ['trash', 'nope', 'sent'], smartFavorites: ['tag:a b', 'flagged', 'tag:compta'] });
    expect(p).toMatchObject({ favorites: [{ accountId: 'a', path: 'X' }], unifiedFavorites: ['sent', 'trash'], smartFavorites: ['flagged', 'tag:compta'] });
    expect(toggleRole(['inbox', 'trash'], 'drafts')).toEqual(['inbox', 'drafts', 'trash']);
    expect(toggleSmart(['tag:compta'], 'flagged', ['urgent', 'compta'])).toEqual(['flagged', 'tag:compta']);
    expect(toggleSmart(['tag:compta'], 'tag:urgent', ['urgent', 'compta'])).toEqual(['tag:urgent', 'tag:compta']);
  });
});

describe('quota', () => {
  it.each([
    [{ storage: { usedBytes: 800, limitBytes: 1000 } }, 'warning', 80],
    [{ storage: { usedBytes: 949, limitBytes: 1000 } }, 'warning', 95],
    [{ storage: { usedBytes: 950, limitBytes: 1000 } }, 'full', 95],
    [{ messages: { used: 1200, limit: 1000 } }, 'full', 100],
    [{ messages: { used: 10, limit: 1000 } }, 'ok', 1],
  ])('%j', (raw, level, percent) => {
    expect(quotaMeter(readQuota(raw)!)).toMatchObject({ level, percent });
  });
  it('reads nothing without a limit and writes sizes in steps of 1024', () => {
    expect([readQuota({ storage: { usedBytes: 5, limitBytes: 0 } }), readQuota(null), readQuota({ messages: { used: 'x', limit: 3 } })]).toEqual([null, null, null]);
    expect([0, 1023, 1536, 10 * 1024 * 1024, 9.96 * 1024 ** 3, 3 * 1024 ** 4, 2 * 1024 ** 5].map((n) => formatBytes(n).replace(/\u202f|\u00a0/g, ' '))).toEqual(['0 o', '1 023 o', '1,5 Ko', '10 Mo', '10,0 Go', '3,0 To', '2 048 To']);
  });
});

describe('imports', () => {
  it('cuts deposits at 25 messages or 8 MiB, a larger message going alone', () => {
    const mib = 1024 * 1024;
    const sizes = [...Array(30).fill(10), 5 * mib, 4 * mib, 9 * mib, 1];
    expect(depositBatches(sizes, (n) => n).map((b) => b.length)).toEqual([25, 6, 1, 1, 1]);
  });
  it.each([
    ['Local Folders/Inbox', { kind: 'folder', components: ['INBOX'] }],
    ['Local Folders/sent.mbox', { kind: 'folder', components: ['Sent'] }],
    ['Local Folders/Projets.sbd/2026.mbx', { kind: 'folder', components: ['Projets', '2026'] }],
    ['Local\\Projets.sbd\\Inbox', { kind: 'folder', components: ['Projets', 'Inbox'] }],
    ['Local Folders/Inbox.msf', { kind: 'ignored' }],
    ['Local Folders/.DS_Store', { kind: 'ignored' }],
    ['Local Folders/../etc/passwd', { kind: 'rejected' }],
    ['Local Folders/50 %.sbd/x', { kind: 'rejected' }],
    ['Local Folders/a*b', { kind: 'rejected' }],
    ['', { kind: 'rejected' }],
  ])('%s', (path, expected) => {
    expect(localFolderOf(path)).toEqual(expected);
  });
});
