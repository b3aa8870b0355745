// Reading the stored record: defaults filled in group by group, then the migrations of older
// records. The caller saves the result when `changed` is true.
import { mergeSettings } from './merge';
import { copyRecord, defaultSettings, isGroup, type SettingsRecord } from './record';

export interface ReadRecord {
  record: SettingsRecord;
  changed: boolean;
}

export function readStoredRecord(stored: unknown): ReadRecord {
  const source: SettingsRecord = {};
  if (isGroup(stored)) {
    for (const [group, value] of Object.entries(stored)) if (isGroup(value)) source[group] = copyRecord(value);
  }
  // Defaults first, the stored groups over them (organisation kept as stored).
  const record = mergeSettings(defaultSettings(), withoutOrganization(source));
  if (source['organization']) record['organization'] = source['organization'];
  let changed = false;

  const security = record['security']!;
  if (security['clickLinksInMessageDefaultApplied'] !== true) {
    security['clickLinksInMessage'] = true;
    security['clickLinksInMessageDefaultApplied'] = true;
    changed = true;
  }
  if (!source['health'] || !('crValidation' in source['health'])) {
    record['health'] = { ...record['health'], crValidation: true };
    changed = true;
  }
  return { record, changed };
}

function withoutOrganization(record: SettingsRecord): SettingsRecord {
  const { organization: _ignored, ...rest } = record;
  return rest;
}
