// The local storage section: how long offline copies are kept (saving runs a clean-up), the
// clean-up itself (one at a time), semantic search, and the settings backup.
import type { Texts } from '../../frame/texts-type';
import { html, type SafeHtml } from '../../html';
import { offlineRetentionDays } from '../normalise';
import { OFFLINE_RETENTION_DAYS } from '../record';
import type { SectionFactory } from '../panel/registry';
import { backupBlock } from '../backup/block';
import { choiceOf, sectionTitle, select } from './fields';

export type CleanStatus = { state: 'idle' } | { state: 'running' } | { state: 'cleaned'; messages: number; freedBytes: number } | { state: 'failed' };

/** A byte count in the locale's short units (kB, MB, GB, decimal as storage is counted). */
export function formatBytes(bytes: number, locale: string): string {
  const units = ['byte', 'kilobyte', 'megabyte', 'gigabyte'] as const;
  let value = Math.max(0, Number.isFinite(bytes) ? bytes : 0);
  let unit = 0;
  while (value >= 1000 && unit < units.length - 1) {
    value /= 1000;
    unit += 1;
  }
  try {
    return new Intl.NumberFormat(locale, { style: 'unit', unit: units[unit], unitDisplay: 'short', maximumFractionDigits: unit === 0 ? 0 : 1 }).format(value);
  } catch {
    return `${Math.round(value)} ${units[unit]}`;
  }
}

/** `semantic` as the form writes it: "on" true, "off" false, "auto" (or anything else) removes it. */
export function semanticValue(choice: unknown): boolean | undefined {
  return choice === 'on' ? true : choice === 'off' ? false : undefined;
}

function cleanView(texts: Texts, status: CleanStatus): SafeHtml {
  if (status.state === 'cleaned') {
    return html`<p data-role="settings-storage-clean" role="status">${texts.t('settings.storage.cleaned', { count: status.messages, size: formatBytes(status.freedBytes, texts.locale) })}</p>`;
  }
  if (status.state === 'failed') return html`<p data-role="settings-storage-clean" role="alert">${texts.t('settings.storage.cleanFailed')}</p>`;
  return html`<p data-role="settings-storage-clean" role="status"></p>`;
}

export const storageSection: SectionFactory = (api) => {
  let status: CleanStatus = { state: 'idle' };
  const backup = backupBlock(api);
  const clean = async (keepDays: number): Promise<void> => {
    const services = api.deps.client.services;
    if (!services || status.state === 'running') return;
    status = { state: 'running' };
    api.redraw();
    try {
      const done = await services.cleanOfflineCache(keepDays);
      status = { state: 'cleaned', messages: Number(done.messages) || 0, freedBytes: Number(done.freedBytes) || 0 };
    } catch {
      status = { state: 'failed' };
    }
    api.redraw();
  };
  return {
    id: 'storage',
    visible: () => api.deps.client.services !== undefined || backup.available(),
    view: (ctx) => {
      const { texts, settings } = ctx;
      const days = offlineRetentionDays(settings['storage']?.['offlineRetentionDays']);
      const options = OFFLINE_RETENTION_DAYS.map((d) => ({ value: d, label: d === 0 ? texts.t('settings.storage.retention.all') : texts.t('settings.storage.retention.days', { days: d }) }));
      const semantic = settings['search']?.['semantic'];
      const running = status.state === 'running';
      const cleaning = api.deps.client.services
        ? html`<form class="settings-form" data-form="settings.storage" data-submit-on-change>${select(texts, 'offlineRetentionDays', 'settings.storage.retention', options, days)}<button type="button" data-action="settings.storage.clean"${running ? html` disabled aria-busy="true"` : ''}>${texts.t('settings.storage.clean')}</button>${cleanView(texts, status)}</form>`
        : '';
      return html`${sectionTitle(texts, 'settings.storage.title')}${cleaning}<form class="settings-form" data-form="settings.semanticSearch" data-submit-on-change>${select(texts, 'semantic', 'settings.storage.semantic', [
        { value: 'auto', label: texts.t('settings.storage.semantic.auto') },
        { value: 'on', label: texts.t('settings.storage.semantic.on') },
        { value: 'off', label: texts.t('settings.storage.semantic.off') },
      ], semantic === true ? 'on' : semantic === false ? 'off' : 'auto')}</form>${backup.available() ? backup.view(ctx) : ''}`;
    },
    actions: {
      ...backup.actions,
      'settings.storage': async (form) => {
        const days = choiceOf(form.getFormFieldValue('offlineRetentionDays'), OFFLINE_RETENTION_DAYS);
        if (days === undefined) return;
        if (await api.write('storage', { storage: { offlineRetentionDays: days } })) await clean(days);
      },
      'settings.storage.clean': () => clean(offlineRetentionDays(api.settings()['storage']?.['offlineRetentionDays'])),
      'settings.semanticSearch': async (form) => void (await api.write('storage', { search: { semantic: semanticValue(form.getFormFieldValue('semantic')) } })),
    },
  };
};
