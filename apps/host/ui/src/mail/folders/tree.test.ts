// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { createAppLocaleStore } from '../../i18n';
import { folderTreeView } from './view';
import { ancestorPaths, buildTree, specialUseOf, type TreeFolder, type TreeInput } from './tree';

const folder = (path: string, extra: Partial<TreeFolder> = {}): TreeFolder => {
  const at = path.lastIndexOf('/');
  return {
    id: `a:${path}`, accountId: 'a', path, name: at < 0 ? path : path.slice(at + 1), delimiter: '/',
    parentPath: at < 0 ? null : path.slice(0, at), specialUse: specialUseOf(path, at < 0 ? path : path.slice(at + 1), []), ...extra,
  };
};
const input = (folders: TreeFolder[], over: Partial<TreeInput> = {}): TreeInput => ({
  folders, unread: {}, selectedPath: null, expanded: new Set(), expandAll: true, hideUnsubscribed: false, locale: 'fr', ...over,
});
const shape = (rows: ReturnType<typeof buildTree>): string[] => rows.map((r) => `${'  '.repeat(r.depth)}${r.labelKey ?? r.label}${r.placeholder ? ' (vide)' : ''}`);

describe('special use of a listed folder', () => {
  it.each([
    ['inbox', 'inbox', [], 'inbox'],
    ['Sent', 'Sent', ['\\Trash'], 'trash'],
    ['Éléments envoyés', 'Éléments envoyés', [], 'sent'],
    ['INBOX/Courrier indésirable', 'Courrier indésirable', [], 'junk'],
    ['Projets', 'Projets', ['\\HasChildren'], null],
  ] as const)('%s', (path, name, attributes, use) => {
    expect(specialUseOf(path, name, attributes)).toBe(use);
  });
});

describe('building the tree', () => {
  it('sorts special folders first in their order, then names in the locale order; labels only the first of each use', () => {
    const rows = buildTree(input([folder('Trash'), folder('école'), folder('Zèbre'), folder('Sent'), folder('INBOX'), folder('Drafts'), folder('Archives'), folder('Archives/Sent')]));
    expect(shape(rows)).toEqual([
      'folders.special.inbox', 'folders.special.drafts', 'folders.special.sent', 'folders.special.archive', '  Sent', 'folders.special.trash', 'école', 'Zèbre',
    ]);
  });

  it('lifts the inbox children to the top level and fills missing parents, merging a placeholder into its twin', () => {
    const rows = buildTree(input([folder('INBOX'), folder('INBOX/Patients'), folder('Travail/Travail'), folder('Travail/Travail/2026'), folder('Clients/Lyon')]));
    expect(shape(rows)).toEqual(['folders.special.inbox', 'Clients (vide)', '  Lyon', 'Patients', 'Travail (vide)', '  Travail', '    2026']);
    expect(rows.find((r) => r.placeholder)!.id).toBe('placeholder:a:Clients');
  });

  it('collapsed rows carry their subtree unread sum; the selected folder opens its chain', () => {
    const folders = [folder('Projets'), folder('Projets/A'), folder('Projets/A/B'), folder('Autres'), folder('Autres/C')];
    const unread = { 'Projets/A': 2, 'Projets/A/B': 3, 'Autres/C': 4, Projets: 1 };
    const rows = buildTree(input(folders, { expandAll: false, unread, selectedPath: 'Projets/A/B' }));
    expect(rows.map((r) => [r.path, r.expanded, r.unreadCount, r.hiddenUnreadCount, r.selected])).toEqual([
      ['Autres', false, 0, 4, false],
      ['Projets', true, 1, 0, false],
      ['Projets/A', true, 2, 0, false],
      ['Projets/A/B', false, 3, 0, true],
    ]);
    expect(ancestorPaths('Projets/A/B', '/')).toEqual(['Projets', 'Projets/A']);
    expect(ancestorPaths('Projets', '')).toEqual([]);
  });

  it('hides unsubscribed folders unless selected or above a shown one; marks read-only folders', () => {
    const ro = { canInsert: false, canDeleteMessages: false, canSetFlags: false };
    const folders = [folder('Vieux', { subscribed: false }), folder('Vieux/Suivi'), folder('Caché', { subscribed: false }), folder('Choisi', { subscribed: false }), folder('Partagé', { rights: ro })];
    const rows = buildTree(input(folders, { hideUnsubscribed: true, selectedPath: 'Choisi' }));
    expect(rows.map((r) => `${r.path}${r.subscribed ? '' : ' ~'}${r.readOnly ? ' ro' : ''}`)).toEqual(['Choisi ~', 'Partagé ro', 'Vieux ~', 'Vieux/Suivi']);
  });
});

describe('the folder tree view', () => {
  const locale = createAppLocaleStore();
  const texts = { locale: 'fr', t: locale.t, plural: locale.plural };
  it('names special folders in French, counts a collapsed subtree, and keeps placeholders unselectable', () => {
    const rows = buildTree(input([folder('INBOX'), folder('Projets/A')], { expandAll: false, unread: { INBOX: 2, 'Projets/A': 3 } }));
    const root = document.createElement('div');
    root.innerHTML = folderTreeView(texts, rows).html;
    const items = [...root.querySelectorAll('[data-component="folder-row"]')];
    expect(items.map((i) => i.querySelector('.ql-folder-label')!.textContent)).toEqual(['Boîte de réception', 'Projets']);
    expect(items[0]!.classList.contains('is-inbox')).toBe(true);
    expect(items[1]!.querySelector('[data-action="folder.select"]')).toBeNull();
    const count = items[1]!.querySelector('[data-role="folder-unread"]')!;
    expect([count.textContent, count.getAttribute('title')]).toEqual(['3', 'dont 3 non lus dans les sous-dossiers']);
    root.innerHTML = folderTreeView(texts, []).html;
    expect(root.textContent).toBe('Aucun dossier.');
  });
});
