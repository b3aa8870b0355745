// Readers of single settings: every consumer reads through them, so invalid stored values fall
// back the same way everywhere.
import { isLanguageCode, type LanguageCode } from '../i18n/languages';
import { OFFLINE_RETENTION_DAYS, TEXT_ZOOM_STEPS, UNDO_SEND_SECONDS, isGroup, type SettingsRecord } from './record';

export type Density = 'compact' | 'comfortable' | 'spacious';

export function density(v: unknown): Density {
  return v === 'compact' || v === 'spacious' ? v : 'comfortable';
}

export function previewLines(v: unknown): 0 | 1 | 2 {
  return v === 0 || v === 2 ? v : 1;
}

export function textZoom(v: unknown): number {
  return TEXT_ZOOM_STEPS.includes(v as 100) ? (v as number) : 100;
}

export function undoSendSeconds(v: unknown): number {
  return UNDO_SEND_SECONDS.includes(v as 10) ? (v as number) : 10;
}

export function offlineRetentionDays(v: unknown): number {
  return OFFLINE_RETENTION_DAYS.includes(v as 0) ? (v as number) : 0;
}

export function updateChannel(v: unknown): 'stable' | 'beta' {
  return v === 'beta' ? 'beta' : 'stable';
}

export interface ReadingDock {
  side: 'bottom' | 'right';
  state: 'min' | 'open' | 'max';
}

export function readingDock(v: unknown): ReadingDock {
  const d = isGroup(v) ? v : {};
  return {
    side: d['side'] === 'right' ? 'right' : 'bottom',
    state: d['state'] === 'open' || d['state'] === 'max' ? d['state'] : 'min',
  };
}

/** Pane sizes in whole CSS pixels, with their ranges and custom properties. */
export const PANE_SIZES = {
  folders: { min: 160, max: 420, property: '--ql-pane-folders' },
  messageListWidth: { min: 224, max: 1600, property: '--ql-pane-list-width' },
  messageListHeight: { min: 140, max: 1200, property: '--ql-pane-list-height' },
  readingDockHeight: { min: 96, max: 4000, property: '--ql-dock-h' },
  readingDockWidth: { min: 220, max: 4000, property: '--ql-dock-w' },
} as const;

export type PaneName = keyof typeof PANE_SIZES;

/** A pane size rounded and clamped to its range; undefined for a non-number. */
export function paneSize(name: PaneName, v: unknown): number | undefined {
  if (typeof v !== 'number' || !Number.isFinite(v)) return undefined;
  const { min, max } = PANE_SIZES[name];
  return Math.min(max, Math.max(min, Math.round(v)));
}

export function paneSizes(v: unknown): Partial<Record<PaneName, number>> {
  const out: Partial<Record<PaneName, number>> = {};
  if (!isGroup(v)) return out;
  for (const name of Object.keys(PANE_SIZES) as PaneName[]) {
    const size = paneSize(name, v[name]);
    if (size !== undefined) out[name] = size;
  }
  return out;
}

/** The spell-check language: none when spell-check is off. */
export function spellCheckLanguage(record: SettingsRecord): LanguageCode | null {
  const language = record['language'] ?? {};
  if (language['spellCheck'] === false) return null;
  if (isLanguageCode(language['spellCheckLocale'])) return language['spellCheckLocale'];
  return isLanguageCode(language['locale']) ? language['locale'] : 'fr';
}

/** CalDAV account settings as a list: one object becomes a one-element list, absence none. */
export function calDavAccounts(v: unknown): Record<string, unknown>[] {
  if (Array.isArray(v)) return v.filter(isGroup);
  return isGroup(v) ? [v] : [];
}

/** The accounts listed for an add-on, as a list. */
export function addonAccounts(record: SettingsRecord, addonId: string): string[] {
  const accounts = record['addons']?.['accounts'];
  const v = isGroup(accounts) ? accounts[addonId] : undefined;
  if (typeof v === 'string') return [v];
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
}

/** The account an add-on works on: the current one unless the add-on lists others. */
export function addonChosenAccount(record: SettingsRecord, addonId: string, currentAccountId: string): string {
  const listed = addonAccounts(record, addonId);
  if (listed.length === 0 || listed.includes(currentAccountId)) return currentAccountId;
  return listed[0]!;
}

/** One step along the text-zoom scale; a step of 0 resets to 100. */
export function stepTextZoom(current: unknown, step: number): number {
  if (step === 0) return 100;
  const steps: readonly number[] = TEXT_ZOOM_STEPS;
  const at = steps.indexOf(textZoom(current));
  const next = Math.min(steps.length - 1, Math.max(0, at + Math.sign(step) * Math.max(1, Math.abs(Math.trunc(step)))));
  return steps[next]!;
}

export const PAUSE_PRESETS = ['oneHour', 'twoHours', 'tomorrow'] as const;
export type PausePreset = (typeof PAUSE_PRESETS)[number];

/** The end of a notification pause preset, as an instant; undefined for another name. */
export function pausePresetEnd(preset: string, now: Date): Date | undefined {
  if (preset === 'oneHour') return new Date(now.getTime() + 3_600_000);
  if (preset === 'twoHours') return new Date(now.getTime() + 7_200_000);
  if (preset === 'tomorrow') return new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 8, 0, 0, 0);
  return undefined;
}

export function pauseRunning(record: SettingsRecord, now: Date): boolean {
  const until = record['notifications']?.['pausedUntil'];
  if (typeof until !== 'string') return false;
  const t = Date.parse(until);
  return Number.isFinite(t) && t > now.getTime();
}
