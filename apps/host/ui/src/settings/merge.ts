// Merging a patch into a record, group by group.
import { isLanguageCode } from '../i18n/languages';
import { isGroup, type SettingsGroup, type SettingsPatch, type SettingsRecord } from './record';

export class UnsupportedLocaleError extends Error {
  override readonly name = 'UnsupportedLocaleError';
  constructor(code: unknown) {
    super(`Langue non prise en charge : "${String(code)}".`);
  }
}

function shallow(base: SettingsGroup | undefined, patch: SettingsGroup | undefined): SettingsGroup {
  const out: SettingsGroup = { ...(base ?? {}) };
  for (const [field, value] of Object.entries(patch ?? {})) {
    if (value === undefined) delete out[field];
    else out[field] = value;
  }
  return out;
}

/**
 * Every group becomes the shallow merge of the record's group and the patch's (the patch wins; a
 * field set to undefined is removed). `organization` always comes from the record. Fails with
 * UnsupportedLocaleError when the patch names a language outside the 25.
 */
export function mergeSettings(record: SettingsRecord, patch: SettingsPatch): SettingsRecord {
  const locale = patch['language']?.['locale'];
  if (locale !== undefined && !isLanguageCode(locale)) throw new UnsupportedLocaleError(locale);
  const out: SettingsRecord = {};
  const groups = new Set([...Object.keys(record), ...Object.keys(patch)]);
  for (const group of groups) {
    const base = isGroup(record[group]) ? record[group] : undefined;
    if (group === 'organization') {
      if (base) out[group] = base;
      continue;
    }
    const change = isGroup(patch[group]) ? patch[group] : undefined;
    if (!base && !change) continue;
    out[group] = shallow(base, change);
  }
  return out;
}
