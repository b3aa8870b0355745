// The general sections' form reading, and the report key kept as a secret.
import { describe, expect, it } from 'vitest';
import { createAgentClient } from '../../agent/client';
import { inPageSecretStore } from '../../agent/secrets';
import { createAppLocaleStore } from '../../i18n';
import { SettingsService } from '../service';
import { inMemoryAccountRecordStore, inMemorySettingsStore } from '../store';
import { defaultSettings, type SettingsRecord } from '../record';
import { createSettingsPanel } from '../panel/controller';
import { SETTINGS_SECTIONS } from '../panel/registered';
import { readAppearanceForm } from './appearance';
import { archiveExamplePath, readArchiveForm } from './archive';
import { readLanguageForm } from './language';
import { minutesOfTime, readNotificationsForm } from './notifications';
import { readReportKey, readSecurityForm } from './security';
import { formatBytes, semanticValue } from './storage';

const reader = (values: Record<string, string | boolean>) => (n: string) => values[n];

describe('form reading', () => {
  it.each([
    [{ theme: 'dark', density: 'compact', readingPane: 'bottom', previewLines: '2', textZoom: '150', senderImages: false, darkMessageBodies: true },
      { theme: 'dark', density: 'compact', readingPane: 'bottom', previewLines: 2, textZoom: 150, senderImages: false, darkMessageBodies: true }],
    [{ theme: 'sepia', previewLines: '3', textZoom: '120' }, {}],
  ])('appearance %j', (values, patch) => expect(readAppearanceForm(reader(values))).toEqual(patch));

  it('security: locked switches are not written, keywords one per line, empty removes them', () => {
    const values = { blockRemoteContent: false, requireEncryption: true, attachmentReminderKeywords: ' ci-joint \n\n pièce jointe ', undoSendSeconds: '20' };
    expect(readSecurityForm(reader(values), ['security.blockRemoteContent'])).toEqual({ requireEncryption: true, attachmentReminderKeywords: ['ci-joint', 'pièce jointe'], undoSendSeconds: 20 });
    expect(readSecurityForm(reader({ attachmentReminderKeywords: ' \n', undoSendSeconds: '7' }), [])).toEqual({ attachmentReminderKeywords: undefined });
  });

  it.each([
    ['', 'keep'],
    ['   ', 'keep'],
    ['a'.repeat(15), 'invalid'],
    ['a'.repeat(16), 'set'],
    ['A_b-9'.repeat(25) + 'abc', 'set'],
    ['a'.repeat(129), 'invalid'],
    ['clé-avec-accent-é', 'invalid'],
  ])('report key %j: %s', (value, kind) => expect(readReportKey(value).kind).toBe(kind));

  it.each([
    [{ flagDueReminder: true, flagDueReminderTime: '07:45' }, undefined, { flagDueReminderMinutes: 465 }],
    [{ flagDueReminder: true, flagDueReminderTime: '07:60' }, { flagDueReminderMinutes: 600 }, { flagDueReminderMinutes: 600 }],
    [{ flagDueReminder: true, flagDueReminderTime: '' }, undefined, { flagDueReminderMinutes: 540 }],
    [{ flagDueReminder: false, enabled: false }, { flagDueReminderMinutes: 600 }, { enabled: false, flagDueReminderMinutes: undefined }],
  ])('notifications %j over %j', (values, stored, patch) => expect(readNotificationsForm(reader(values), stored)).toEqual(patch));

  it('reads times and language choices', () => {
    expect([minutesOfTime('23:59'), minutesOfTime('24:00'), minutesOfTime('9:05'), minutesOfTime('x')]).toEqual([1439, undefined, 545, undefined]);
    expect(readLanguageForm(reader({ locale: 'de', spellCheck: true, spellCheckLocale: 'it' }))).toEqual({ locale: 'de', spellCheck: true, spellCheckLocale: 'it' });
    expect(readLanguageForm(reader({ locale: 'xx', spellCheckLocale: 'yy' }))).toEqual({ spellCheckLocale: undefined });
    expect([semanticValue('on'), semanticValue('off'), semanticValue('auto')]).toEqual([true, false, undefined]);
  });

  it('archive layout and its example path', () => {
    expect(readArchiveForm(reader({ granularity: 'monthly', keepStructure: true }), undefined)).toEqual({ granularity: 'monthly', keepStructure: true });
    expect(readArchiveForm(reader({ granularity: 'weekly' }), { granularity: 'yearly' })).toEqual({ granularity: 'yearly', keepStructure: false });
    const date = new Date(2026, 11, 17);
    expect(archiveExamplePath({ granularity: 'single', keepStructure: false }, 'Archives', 'Patients', date)).toBe('Archives');
    expect(archiveExamplePath({ granularity: 'monthly', keepStructure: true }, 'Archives', 'Patients', date)).toBe('Archives/2026/2026-12/Patients');
    expect(archiveExamplePath({ granularity: 'monthly', keepStructure: false }, 'Archives', '', date, '-')).toBe('Archives-2026-12');
  });

  it('formats freed bytes in the locale', () => {
    expect(formatBytes(1_530_000, 'fr').replace(/\s/g, ' ')).toBe('1,5 Mo');
    expect(formatBytes(512, 'en')).toBe('512 byte');
  });
});

describe('the report key as a secret', () => {
  const locale = createAppLocaleStore();
  const texts = () => ({ locale: locale.getLocale(), t: locale.t, plural: locale.plural });
  async function rig(initial: SettingsRecord) {
    const store = inMemorySettingsStore(initial);
    const secrets = inPageSecretStore();
    const client = { ...createAgentClient({}), settings: new SettingsService({ settings: store, accounts: inMemoryAccountRecordStore() }), secrets };
    const panel = createSettingsPanel({ client, hooks: {} as never, texts, sections: SETTINGS_SECTIONS });
    await panel.load();
    const submit = (values: Record<string, string | boolean>) =>
      panel.actions['settings.security']!({ getAttribute: () => null, closest: () => null, getFormFieldValue: reader(values), toggleAttribute: () => false }, {} as never);
    const security = async () => ((await store.load()) as SettingsRecord)['security'] ?? {};
    return { panel, secrets, submit, security, client };
  }

  it('stores a new key as a reference, forgets the replaced secret and never shows the key', async () => {
    const r = await rig({ ...defaultSettings(), security: { weskaranReportKeySecretRef: 'old-ref' } });
    await r.submit({ weskaranReportKey: ' abcdefghijklmnop ' });
    const ref = (await r.security())['weskaranReportKeySecretRef'] as string;
    expect(await r.secrets.getSecret(ref)).toBe('abcdefghijklmnop');
    expect(await r.security()).not.toHaveProperty('weskaranReportKey');
    expect(panelMarkup(r.panel)).not.toContain('abcdefghijklmnop');
    await r.submit({ weskaranReportKey: '' });
    await r.submit({ weskaranReportKey: 'a'.repeat(15) });
    expect((await r.security())['weskaranReportKeySecretRef']).toBe(ref);
    await r.panel.actions['settings.security.reportKey.remove']!({} as never, {} as never);
    expect(await r.security()).not.toHaveProperty('weskaranReportKeySecretRef');
    await expect(r.secrets.getSecret(ref)).rejects.toThrow();
  });

  it('a replaced key that a mail account also references is kept', async () => {
    const r = await rig({ ...defaultSettings() });
    await r.submit({ weskaranReportKey: 'abcdefghijklmnop' });
    const shared = (await r.security())['weskaranReportKeySecretRef'] as string;
    await r.client.settings.addAccount({ id: 'account_1', type: 'imap', auth: { kind: 'password', passwordSecretRef: shared } });
    await r.submit({ weskaranReportKey: 'qrstuvwxyzabcdef' });
    expect(await r.secrets.getSecret(shared)).toBe('abcdefghijklmnop');
  });

  it('moves a key stored in the clear to the secret store once', async () => {
    const r = await rig({ ...defaultSettings(), security: { weskaranReportKey: 'ABCDEFGHIJKLMNOPQRST' } });
    const stored = await r.security();
    expect(stored).not.toHaveProperty('weskaranReportKey');
    expect(await r.secrets.getSecret(stored['weskaranReportKeySecretRef'] as string)).toBe('ABCDEFGHIJKLMNOPQRST');
  });
});

function panelMarkup(panel: ReturnType<typeof createSettingsPanel>): string {
  panel.openSection('security');
  const locale = createAppLocaleStore();
  return panel.shownSection()!.view(panel.sectionContext({ locale: 'fr', t: locale.t, plural: locale.plural })).html;
}
