import { describe, expect, it } from 'vitest';
import { appearanceAttributes } from './appearance';
import { mergeSettings } from './merge';
import { readStoredRecord } from './migrate';
import { density, paneSizes, pausePresetEnd, previewLines, readingDock, spellCheckLanguage, stepTextZoom, textZoom, undoSendSeconds, updateChannel, offlineRetentionDays, calDavAccounts, addonAccounts, addonChosenAccount } from './normalise';
import { applyPolicy, cappedIdleMinutes } from './policy';
import { defaultSettings } from './record';
import { setSettingByName } from './settable';

describe('merging a patch', () => {
  it('merges each group shallowly; undefined removes; organization only from the record', () => {
    const record = {
      appearance: { theme: 'dark', density: 'compact', paneSizes: { folders: 200 } },
      security: { appLock: { idleMinutes: 5 } },
      organization: { organizationId: 'org-1' },
    };
    const merged = mergeSettings(record, {
      appearance: { theme: 'light', paneSizes: { messageListWidth: 500 } },
      security: { appLock: undefined },
      calendar: { weekStart: 0 },
      organization: { organizationId: 'pirate' },
    });
    expect(merged).toEqual({
      appearance: { theme: 'light', density: 'compact', paneSizes: { messageListWidth: 500 } },
      security: {},
      calendar: { weekStart: 0 },
      organization: { organizationId: 'org-1' },
    });
    expect(record.appearance.theme).toBe('dark');
  });

  it('refuses a language outside the 25', () => {
    expect(() => mergeSettings({}, { language: { locale: 'tlh' } })).toThrow('Langue non prise en charge : "tlh".');
    expect(mergeSettings({}, { language: { locale: 'uk' } })).toEqual({ language: { locale: 'uk' } });
  });
});

describe('reading the stored record', () => {
  it('fills defaults, turns report validation on when the stored health group lacks it, applies the link default once', () => {
    const { record, changed } = readStoredRecord({ appearance: { theme: 'dark' }, security: { clickLinksInMessage: false } });
    expect(changed).toBe(true);
    expect(record['appearance']).toEqual({ ...defaultSettings()['appearance'], theme: 'dark' });
    expect(record['health']!['crValidation']).toBe(true);
    expect(record['security']!['clickLinksInMessage']).toBe(true);
    expect(record['security']!['clickLinksInMessageDefaultApplied']).toBe(true);

    const again = readStoredRecord(record);
    expect(again.changed).toBe(false);
    expect(readStoredRecord({ ...record, health: { crValidation: false } }).record['health']!['crValidation']).toBe(false);
  });

  it('reads an absent or malformed record as the defaults migrated, and keeps the organisation record', () => {
    for (const stored of [null, 'x', [1]]) {
      const { record, changed } = readStoredRecord(stored);
      expect(changed).toBe(true);
      expect(record['language']).toEqual({ locale: 'fr' });
    }
    const organization = { organizationId: 'o', policy: { requireEncryption: true } };
    expect(readStoredRecord({ organization }).record['organization']).toEqual(organization);
  });
});

describe('organisation policy', () => {
  const lock = (idleMinutes: number) => ({ security: { appLock: { verifier: {}, idleMinutes } } });
  const policy = (p: Record<string, unknown>) => ({ organization: { policy: p } });

  it('forces the security fields and lists them as locked', () => {
    const r = applyPolicy({
      security: { blockRemoteContent: false, clickLinksInMessage: true },
      ...policy({ blockRemoteContent: true, requireEncryption: true, clickLinksInMessage: false, warnExternalRecipients: true }),
    });
    expect(r.effective['security']).toEqual({ blockRemoteContent: true, requireEncryption: true, clickLinksInMessage: false, warnExternalRecipients: true });
    expect(r.locked).toEqual(['security.blockRemoteContent', 'security.requireEncryption', 'security.clickLinksInMessage', 'security.warnExternalRecipients']);
    expect(r.appLockRequired).toBe(false);
  });

  it.each([
    [20, 30, 15],
    [20, 5, 5],
    [0, 30, 1],
    [60, 60, 60],
  ])('maxIdleMinutes %i turns a %i-minute lock into %i', (max, own, expected) => {
    const r = applyPolicy({ ...lock(own), ...policy({ appLock: { required: true, maxIdleMinutes: max } }) });
    expect((r.effective['security']!['appLock'] as { idleMinutes: number }).idleMinutes).toBe(expected);
    expect(r.appLockRequired).toBe(true);
    expect(r.locked).toEqual(['security.appLock']);
  });

  it('caps to the largest allowed value not above the maximum', () => {
    expect([0, 1, 4, 5, 29, 30, 59, 60, 1000].map(cappedIdleMinutes)).toEqual([1, 1, 1, 5, 15, 30, 30, 60, 60]);
  });

  it('an empty list of allowed add-ons disables every installed one', () => {
    const r = applyPolicy({ addons: { disabled: ['old'] }, ...policy({ addonsAllowed: [] }) }, ['facture', 'digest']);
    expect(new Set(r.effective['addons']!['disabled'] as string[])).toEqual(new Set(['old', 'facture', 'digest']));
    expect(applyPolicy({ ...policy({ addonsAllowed: ['digest'] }) }, ['facture', 'digest']).effective['addons']!['disabled']).toEqual(['facture']);
  });

  it('without a policy nothing is locked', () => {
    expect(applyPolicy(defaultSettings())).toEqual({ effective: defaultSettings(), locked: [], appLockRequired: false });
  });
});

describe('setting by name', () => {
  async function set(name: string, value: unknown) {
    const patches: unknown[] = [];
    const opened: string[] = [];
    const outcome = await setSettingByName(name, value, { update: async (p) => patches.push(p), openSettingsSection: (g) => opened.push(g) });
    return { outcome, patches, opened };
  }

  it.each([
    ['security.clickLinksInMessage', true, 'prepare', []],
    ['security.clickLinksInMessage', false, 'applied', [{ security: { clickLinksInMessage: false } }]],
    ['security.blockRemoteContent', 'false', 'prepare', []],
    ['appearance.senderImages', 'true', 'applied', [{ appearance: { senderImages: true } }]],
    ['appearance.senderImages', '1', 'invalid', []],
    ['appearance.textZoom', '125', 'applied', [{ appearance: { textZoom: 125 } }]],
    ['appearance.textZoom', 120, 'invalid', []],
    ['reading.markAsReadDelaySeconds', '120', 'applied', [{ reading: { markAsReadDelaySeconds: 120 } }]],
    ['reading.markAsReadDelaySeconds', 0, 'invalid', []],
    ['reading.markAsReadDelaySeconds', 2.5, 'invalid', []],
    ['calendar.weekStart', '-1', 'invalid', []],
    ['language.locale', 'de', 'applied', [{ language: { locale: 'de' } }]],
    ['appearance.theme', 'sepia', 'invalid', []],
    ['appearance.unknown', true, 'invalid', []],
    ['constructor', true, 'invalid', []],
  ])('%s = %j answers %s', async (name, value, outcome, patches) => {
    const r = await set(name, value);
    expect(r.outcome).toBe(outcome);
    expect(r.patches).toEqual(patches);
    expect(r.opened).toEqual(outcome === 'prepare' ? [name.split('.')[0]] : []);
  });
});

describe('readers of single settings', () => {
  it('fall back on invalid values', () => {
    expect([density('x'), density('compact'), previewLines(3), previewLines(0), textZoom(95), textZoom(175)]).toEqual(['comfortable', 'compact', 1, 0, 100, 175]);
    expect([undoSendSeconds(7), offlineRetentionDays(31), updateChannel('Beta'), updateChannel('beta')]).toEqual([10, 0, 'stable', 'beta']);
    expect(readingDock({ side: 'left', state: 'max' })).toEqual({ side: 'bottom', state: 'max' });
    expect(paneSizes({ folders: 100, readingDockHeight: 5000, messageListWidth: '300', messageListHeight: 333.6 })).toEqual({
      folders: 160,
      readingDockHeight: 4000,
      messageListHeight: 334,
    });
    expect(calDavAccounts({ url: 'x' })).toEqual([{ url: 'x' }]);
    expect(calDavAccounts(undefined)).toEqual([]);
    const r = { addons: { accounts: { a: 'acc1', b: ['acc2', 'acc3'] } } };
    expect([addonAccounts(r, 'a'), addonChosenAccount(r, 'b', 'acc3'), addonChosenAccount(r, 'b', 'acc9'), addonChosenAccount(r, 'c', 'acc9')]).toEqual([
      ['acc1'],
      'acc3',
      'acc2',
      'acc9',
    ]);
  });

  it('spell-check language', () => {
    expect(spellCheckLanguage({ language: { locale: 'de', spellCheck: false } })).toBeNull();
    expect(spellCheckLanguage({ language: { locale: 'de', spellCheckLocale: 'it' } })).toBe('it');
    expect(spellCheckLanguage({ language: { locale: 'de', spellCheckLocale: 'xx' } })).toBe('de');
  });

  it('text zoom steps stop at the ends; 0 resets', () => {
    expect([stepTextZoom(100, 1), stepTextZoom(200, 1), stepTextZoom(80, -1), stepTextZoom(150, 0), stepTextZoom(95, -1)]).toEqual([110, 200, 80, 100, 90]);
  });

  it('pause presets', () => {
    const now = new Date(2026, 11, 18, 22, 30);
    expect(pausePresetEnd('oneHour', now)!.getTime() - now.getTime()).toBe(3_600_000);
    expect(pausePresetEnd('twoHours', now)!.getTime() - now.getTime()).toBe(7_200_000);
    expect(pausePresetEnd('tomorrow', now)).toEqual(new Date(2026, 11, 19, 8, 0));
    expect(pausePresetEnd('forever', now)).toBeUndefined();
  });
});

describe('appearance on the document element', () => {
  it('answers the attributes and the pane properties to set or remove', () => {
    const { attributes, properties } = appearanceAttributes(
      { appearance: { theme: 'dark', density: 'spacious', textZoom: 125, readingPane: 'bottom', previewLines: 2, senderImages: false, readingDock: { side: 'right', state: 'open' }, paneSizes: { folders: 1000 } } },
      'linux',
    );
    expect(attributes).toEqual({
      'data-ql-os': 'linux',
      'data-theme': 'dark',
      'data-density': 'spacious',
      'data-text-zoom': '125',
      'data-reading-pane': 'bottom',
      'data-preview-lines': '2',
      'data-sender-images': 'false',
      'data-reading-dock-side': 'right',
      'data-reading-dock-state': 'open',
    });
    expect(properties['--ql-pane-folders']).toBe('420px');
    expect(properties['--ql-dock-w']).toBeNull();
  });
});
