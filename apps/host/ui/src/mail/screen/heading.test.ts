// The list header's folder name: special folders by their French name whatever the server calls
// them, other folders by their own name, the unified view by its role.
import { expect, test } from 'vitest';
import { createAppLocaleStore } from '../../i18n';
import { folderHeading, type KnownFolder } from './heading';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: (k: string, p?: Record<string, string | number>) => locale.t(k, p), plural: (k: string, n: number) => locale.plural(k, n) };
const KNOWN: Record<string, KnownFolder> = {
  'Sent Items': { name: 'Sent Items', specialUse: 'sent' },
  'Projets/2026': { name: '2026', specialUse: null },
};

test.each([
  ['the inbox', { unified: false, folder: 'INBOX' }, 'Boîte de réception'],
  ['a special folder by its use', { unified: false, folder: 'Sent Items' }, 'Envoyés'],
  ['a folder by its name', { unified: false, folder: 'Projets/2026' }, '2026'],
  ['a folder the pane does not know by its path', { unified: false, folder: 'Ailleurs/Dossier' }, 'Ailleurs/Dossier'],
  ['the unified inbox', { unified: true, folder: 'INBOX', role: 'inbox' }, 'Boîte de réception unifiée'],
  ['a unified role', { unified: true, folder: 'Sent', role: 'sent' }, 'Tous les envoyés'],
])('%s', (_, shown, expected) => {
  expect(folderHeading(texts, shown, (path) => KNOWN[path] ?? null)).toBe(expected);
});
