// The archive options: one folder, by year or by month, and whether the source folder's path
// follows; a live example shows where a message would go.
import { html } from '../../html';
import { isGroup, type SettingsGroup } from '../record';
import type { SectionFactory } from '../panel/registry';
import { booleanOf, checkbox, choiceOf, radios, sectionTitle, type FieldReader } from './fields';

export const ARCHIVE_GRANULARITIES = ['single', 'yearly', 'monthly'] as const;
export type ArchiveGranularity = (typeof ARCHIVE_GRANULARITIES)[number];

export interface ArchiveLayout {
  granularity: ArchiveGranularity;
  keepStructure: boolean;
}

export function archiveLayout(v: unknown): ArchiveLayout {
  const a = isGroup(v) ? v : {};
  const g = ARCHIVE_GRANULARITIES.find((x) => x === a['granularity']) ?? 'single';
  return { granularity: g, keepStructure: a['keepStructure'] === true };
}

/** Where a message of `date` from `source` (below the inbox) lands under `root`. */
export function archiveExamplePath(layout: ArchiveLayout, root: string, source: string, date: Date, delimiter = '/'): string {
  const parts = [root];
  const year = String(date.getFullYear());
  const month = `${year}-${String(date.getMonth() + 1).padStart(2, '0')}`;
  if (layout.granularity !== 'single') parts.push(year);
  if (layout.granularity === 'monthly') parts.push(month.includes(delimiter) ? month.slice(5) : month);
  if (layout.keepStructure && source !== '') parts.push(source);
  return parts.join(delimiter);
}

export function readArchiveForm(field: FieldReader, stored: unknown): SettingsGroup {
  const current = archiveLayout(stored);
  return {
    granularity: choiceOf(field('granularity'), ARCHIVE_GRANULARITIES) ?? current.granularity,
    keepStructure: booleanOf(field('keepStructure')) ?? current.keepStructure,
  };
}

export const archiveSection: SectionFactory = (api) => ({
  id: 'archive',
  view: ({ texts, settings }) => {
    const layout = archiveLayout(settings['folders']?.['archive']);
    const now = (api.deps.now ?? (() => new Date()))();
    const example = archiveExamplePath(layout, texts.t('settings.archive.example.root'), texts.t('settings.archive.example.folder'), now);
    return html`${sectionTitle(texts, 'settings.archive.title')}<form class="settings-form" data-form="settings.archive" data-submit-on-change>
${radios(texts, 'granularity', 'settings.archive.granularity', ARCHIVE_GRANULARITIES.map((v) => ({ value: v, labelKey: `settings.archive.granularity.${v}` })), layout.granularity)}
${checkbox(texts, 'keepStructure', 'settings.archive.keepStructure', layout.keepStructure)}
<p class="settings-example" data-role="settings-archive-example">${texts.t('settings.archive.example', { path: example })}</p>
</form>`;
  },
  actions: {
    'settings.archive': async (form) => {
      const archive = readArchiveForm((n) => form.getFormFieldValue(n), api.settings()['folders']?.['archive']);
      await api.write('archive', { folders: { archive } });
    },
  },
});
