// @vitest-environment happy-dom
// The folder pane's markup as a new user reads it: the favourite bar with the unified entries,
// the mailboxes, the search folders, the quota meter and the statuses, in French.
import { describe, expect, it } from 'vitest';
import { createAppLocaleStore } from '../../i18n';
import type { MailTransport } from '../../agent/mail-types';
import { createSearchController } from '../search/controller';
import { createFolderPaneController, type FolderNavigation } from './controller';
import { folderPaneView } from './pane';

describe('the folder pane view', () => {
  it('shows the bar, mailboxes, search folders, quota and import results in French', async () => {
    let hear: (id: string, q: unknown) => void = () => undefined;
    const transport = {
      listFolders: async () => [{ path: 'INBOX', specialUse: 'inbox' }, { path: 'Suivi', delimiter: '/' }],
      folderUnreadCounts: async () => ({ INBOX: 3 }),
      searchFolderUnreadCounts: async () => ({ search_1: 4 }),
    } as unknown as MailTransport;
    const folders = createFolderPaneController({
      accounts: () => [{ id: 'a', name: 'Cabinet', colour: '#3b6fd6', pop3: false, overrides: [] }, { id: 'b', name: 'Hôpital', colour: 'green', pop3: false, overrides: [] }],
      shown: () => ['a'], transport: () => transport, navigation: {} as FolderNavigation, onQuota: (l) => ((hear = l), () => undefined),
    });
    folders.applySettings({ folders: { favorites: [{ accountId: 'a', path: 'INBOX' }], unifiedFavorites: ['inbox', 'trash'], smartFavorites: ['flagged'] } });
    await folders.load();
    hear('a', { storage: { usedBytes: 960 * 1024 * 1024, limitBytes: 1024 * 1024 * 1024 } });
    const search = createSearchController({ shown: () => ['a'], transport: () => transport, queryContext: () => ({ ownAddresses: [], tags: [], folders: [] }), listing: { showResults: () => undefined, loaded: () => [] } });
    search.applySettings({ search: { saved: [{ id: 'search_1', name: 'Labo', criteria: { from: 'labo' }, createdAt: '2026-12-01T00:00:00Z', pinned: true }] } });
    await search.load();
    const locale = createAppLocaleStore();
    const root = document.createElement('div');
    root.innerHTML = folderPaneView({ locale: 'fr', t: locale.t, plural: locale.plural }, folders.getModel(), search.getModel()).html;
    const text = (selector: string): string[] => [...root.querySelectorAll(selector)].map((n) => n.textContent!.replace(/\s+/g, ' ').trim());
    expect(text('[data-component=favorite-bar] li')).toEqual(['Boîte de réception unifiée', 'Toutes les corbeilles', 'Messages suivis', 'Boîte de réception3']);
    expect(text('[data-role=mail-accounts] li')).toEqual(['Cabinet⚙', 'Hôpital']);
    expect(root.querySelector('.ql-account.is-current [data-action="mail.account.settings"]')!.getAttribute('title')).toBe('Réglages de cette boîte');
    expect(root.querySelector('.ql-account.is-current .ql-account-dot')!.getAttribute('data-inline-style')).toBe('{"background-color":"#3b6fd6"}');
    expect(text('[data-role=search-folders] li')).toEqual(['Labo4']);
    expect(text('[data-role=folder-quota] p')).toEqual(['Espace utilisé : 960 Mo sur 1,0 Go · 94 %']);
    expect(root.querySelector('[data-role=folder-quota]')!.getAttribute('data-level')).toBe('warning');
    expect(text('[data-action="folder.toggleFavorite"]')).toEqual(['Retirer des favoris']);
  });

  it('names the account of each favourite in the unified view', async () => {
    const transport = { listFolders: async () => [], folderUnreadCounts: async () => ({}) } as unknown as MailTransport;
    const folders = createFolderPaneController({
      accounts: () => [{ id: 'a', name: 'Cabinet', colour: 'blue', pop3: false, overrides: [] }, { id: 'b', name: 'Hôpital', colour: 'green', pop3: false, overrides: [] }],
      shown: () => ['a', 'b'], transport: () => transport, navigation: {} as FolderNavigation,
    });
    folders.applySettings({ folders: { favorites: [{ accountId: 'a', path: 'Projets/2026' }, { accountId: 'b', path: 'Gardes' }], unifiedFavorites: [] } });
    await folders.load();
    const locale = createAppLocaleStore();
    const search = createSearchController({ shown: () => ['a', 'b'], transport: () => transport, queryContext: () => ({ ownAddresses: [], tags: [], folders: [] }), listing: { showResults: () => undefined, loaded: () => [] } });
    const root = document.createElement('div');
    root.innerHTML = folderPaneView({ locale: 'fr', t: locale.t, plural: locale.plural }, folders.getModel(), search.getModel()).html;
    expect([...root.querySelectorAll('[data-component=favorite] button')].map((b) => [b.firstChild!.textContent!.trim(), b.querySelector('[data-role=favorite-account]')?.textContent])).toEqual([['2026', 'Cabinet'], ['Gardes', 'Hôpital']]);
  });
});
