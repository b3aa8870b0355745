import { describe, expect, test } from 'vitest';
import { firstSyncText, readFirstSync } from './first-sync';
import { LAST_VIEW_KEY, readLastView, unifiedRole, writeLastView } from './last-view';
import { badgeText, listedPanels, panelDefinition, UnknownAppPanelError } from './panels';
import { createShellModel } from './shell-model';
import { createAppLocaleStore } from '../i18n';

const memory = (initial: Record<string, string> = {}) => {
  const data = new Map(Object.entries(initial));
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
};
const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: locale.t, plural: locale.plural };

describe('panel registry', () => {
  test('the rail lists the panels in order with settings last; validation only by the setting', () => {
    expect(listedPanels({ crValidation: false }).map((p) => p.id)).toEqual(['mail', 'contacts', 'agenda', 'tasks', 'notes', 'feeds', 'addons', 'settings']);
    expect(listedPanels({ crValidation: true }).map((p) => p.id)).toEqual(['mail', 'contacts', 'agenda', 'tasks', 'notes', 'feeds', 'addons', 'validation', 'settings']);
  });

  test('an unknown panel raises its French error', () => {
    expect(() => panelDefinition('courriel')).toThrow(UnknownAppPanelError);
    expect(() => panelDefinition('courriel')).toThrow(
      'Panneau inconnu : "courriel". Les panneaux doivent être enregistrés au montage de l\'application (voir createApp()).',
    );
  });

  test.each([
    [0, ''],
    [-3, ''],
    [Number.NaN, ''],
    [7, '7'],
    [999, '999'],
    [1000, '999+'],
  ])('badge %s reads "%s"', (count, text) => {
    expect(badgeText(count, 'fr')).toBe(text);
  });
});

describe('shell model', () => {
  test('switching panel closes help and notifies; the unread count keeps whole positive numbers', () => {
    const shell = createShellModel();
    const seen: string[] = [];
    shell.subscribe((s) => seen.push(`${s.active}:${s.help.open}:${s.mailUnread}`));
    shell.toggleHelp();
    shell.setActivePanel('contacts');
    shell.setMailUnread(3.7);
    shell.setMailUnread(3);
    shell.setMailUnread('12');
    expect(seen).toEqual(['mail:true:0', 'contacts:false:0', 'contacts:false:3', 'contacts:false:0']);
    expect(() => shell.setActivePanel('nope')).toThrow(UnknownAppPanelError);
  });

  test('the rail marks the active panel, badges the mail and names the count in words', () => {
    const shell = createShellModel();
    shell.setMailUnread(1000);
    const nav = shell.renderNav(texts).html;
    expect(nav).toContain('data-component="app-nav" aria-label="Navigation principale"');
    expect(nav).toMatch(/data-panel="mail" aria-current="page"/);
    expect(nav).toContain('>999+<');
    expect(nav).toContain('1\u202f000 messages non lus');
    expect(nav).toMatch(/data-panel="settings" data-nav-bottom/);
    expect(shell.renderPanel(texts, 'notes').html).toContain('Notes arrive dans une prochaine version de QUILLANE.');
  });
});

describe('last view record', () => {
  test.each([
    ['absent', undefined, { folders: {} }],
    ['unreadable', '{', { folders: {} }],
    ['an array', '[1]', { folders: {} }],
    ['with a bad folder', '{"accountId":"a","folders":{"a":"INBOX","b":3}}', { accountId: 'a', folders: { a: 'INBOX' } }],
  ])('%s', (_, stored, view) => {
    expect(readLastView(memory(stored === undefined ? {} : { [LAST_VIEW_KEY]: stored }))).toEqual(view);
  });

  test('a write merges one folder and never a folder of the placeholder; failures are ignored', () => {
    const s = memory({ [LAST_VIEW_KEY]: '{"accountId":"a","folders":{"a":"INBOX","b":"Sent"}}' });
    writeLastView(s, { folder: { accountId: 'a', path: 'Archive' } });
    writeLastView(s, { folder: { accountId: 'demo', path: 'Junk' } });
    expect(readLastView(s)).toEqual({ accountId: 'a', folders: { a: 'Archive', b: 'Sent' } });
    const broken = { getItem: () => null, setItem: () => { throw new Error('full'); } };
    expect(() => writeLastView(broken, { accountId: 'x' })).not.toThrow();
  });

  test.each([
    ['sent', 'sent'],
    ['tag:urgent', 'tag:urgent'],
    ['tag:', 'inbox'],
    ['spam', 'inbox'],
    [3, 'inbox'],
  ])('unified role %s reads %s', (value, role) => {
    expect(unifiedRole(value)).toBe(role);
  });
});

describe('first synchronisation', () => {
  test.each([
    [{ state: 'running', foldersDone: 2, foldersTotal: 6, messagesReceived: 0 }, 'Première synchronisation de Cabinet : 2 sur 6 dossiers'],
    [{ state: 'running', foldersDone: 2, foldersTotal: 6, messagesReceived: 40 }, 'Première synchronisation de Cabinet : 2 sur 6 dossiers, 40 messages reçus'],
    [{ state: 'retrying', reason: 'auth-failed', nextRetryAt: new Date(2026, 11, 19, 9, 5).toISOString() }, 'Synchronisation de Cabinet interrompue (identifiants refusés) — nouvel essai à 09:05'],
    [{ state: 'stopped', reason: 'quota', since: new Date(2026, 11, 19, 17, 30).toISOString() }, 'Synchronisation de Cabinet arrêtée depuis 17:30 (cause inconnue) — cliquer pour reprendre'],
    [{ state: 'done' }, ''],
  ])('%j', (raw, text) => {
    const status = readFirstSync(raw);
    expect(status).not.toBeNull();
    expect(firstSyncText(texts, 'Cabinet', status!)).toBe(text);
  });

  test('an unknown state is no status', () => {
    expect(readFirstSync({ state: 'paused' })).toBeNull();
  });
});
