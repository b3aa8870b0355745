// The agenda's options as stored in the settings group `calendar`: each read back with its
// validity rule (an invalid value gives the default), and the second-zone choice list.
import { resolveTimeZone, zoneOffset } from './zones';

export interface WorkHours {
  start: number;
  end: number;
}

export interface AgendaOptions {
  /** The stored default calendar, null when none is stored (the first writable one serves). */
  defaultCalendarId: string | null;
  weekStart: number;
  workDays: number[];
  workHours: WorkHours;
  showBirthdays: boolean;
  secondaryTimeZone: string | null;
}

export const DEFAULT_WORK_DAYS: readonly number[] = [1, 2, 3, 4, 5];
export const DEFAULT_WORK_HOURS: WorkHours = { start: 480, end: 1140 };
export const WEEK_STARTS: readonly number[] = [1, 0, 6];

export function readWeekStart(v: unknown): number {
  return typeof v === 'number' && WEEK_STARTS.includes(v) ? v : 1;
}

export function readWorkDays(v: unknown): number[] {
  if (!Array.isArray(v) || v.length === 0) return [...DEFAULT_WORK_DAYS];
  const ok = v.every((d) => Number.isInteger(d) && d >= 0 && d <= 6) && new Set(v).size === v.length;
  return ok ? [...(v as number[])] : [...DEFAULT_WORK_DAYS];
}

export function readWorkHours(v: unknown): WorkHours {
  if (typeof v !== 'object' || v === null) return { ...DEFAULT_WORK_HOURS };
  const { start, end } = v as { start?: unknown; end?: unknown };
  const ok = Number.isInteger(start) && Number.isInteger(end) && (start as number) >= 0 && (start as number) < (end as number) && (end as number) <= 1440;
  return ok ? { start: start as number, end: end as number } : { ...DEFAULT_WORK_HOURS };
}

export function readSecondaryZone(v: unknown): string | null {
  return typeof v === 'string' && v.trim() !== '' && resolveTimeZone(v.trim()) ? v.trim() : null;
}

export function readAgendaOptions(group: Readonly<Record<string, unknown>> | undefined): AgendaOptions {
  const g = group ?? {};
  const id = g['defaultCalendarId'];
  return {
    defaultCalendarId: typeof id === 'string' && id !== '' ? id : null,
    weekStart: readWeekStart(g['weekStart']),
    workDays: readWorkDays(g['workDays']),
    workHours: readWorkHours(g['workHours']),
    showBirthdays: typeof g['showBirthdays'] === 'boolean' ? g['showBirthdays'] : true,
    secondaryTimeZone: readSecondaryZone(g['secondaryTimeZone']),
  };
}

/** "HH:MM" or "HH:MM:SS" as minutes past midnight (seconds dropped), else null. */
export function readClock(text: unknown): number | null {
  const m = typeof text === 'string' ? /^(\d{2}):(\d{2})(?::(\d{2}))?$/.exec(text.trim()) : null;
  if (!m) return null;
  const h = Number(m[1]);
  const min = Number(m[2]);
  if (h > 23 || min > 59 || (m[3] !== undefined && Number(m[3]) > 59)) return null;
  return h * 60 + min;
}

/** Working hours from the form's two fields, or null when they are unreadable or out of order. */
export function workHoursFromForm(start: unknown, end: unknown): WorkHours | null {
  const s = readClock(start);
  const e = readClock(end);
  return s !== null && e !== null && s < e ? { start: s, end: e } : null;
}

export function clockText(minutes: number): string {
  const m = Math.max(0, Math.min(1439, minutes));
  return `${String(Math.floor(m / 60)).padStart(2, '0')}:${String(m % 60).padStart(2, '0')}`;
}

/** The zones the engine lists, "UTC" first; empty when it lists none. */
export function platformZones(): string[] {
  let zones: string[] = [];
  try {
    const list = (Intl as unknown as { supportedValuesOf?: (k: string) => string[] }).supportedValuesOf?.('timeZone');
    zones = Array.isArray(list) ? list : [];
  } catch {
    zones = [];
  }
  return ['UTC', ...zones.filter((z) => z !== 'UTC')];
}

// Labels by zone and hour: offsets change at most on the hour, and the list holds some 400 zones.
const labels = new Map<string, string>();
const HOUR_MS = 3_600_000;

/** "Europe/Paris" → "Europe/Paris (UTC+01:00)" with spaces for "_"; plain "UTC" at offset zero. */
export function zoneChoiceLabel(zone: string, now: number): string {
  const key = `${zone}|${Math.floor(now / HOUR_MS)}`;
  const known = labels.get(key);
  if (known !== undefined) return known;
  const resolved = resolveTimeZone(zone);
  const offset = resolved ? Math.round(zoneOffset(resolved, now) / 60000) : 0;
  const sign = offset < 0 ? '-' : '+';
  const abs = Math.abs(offset);
  const text = offset === 0 ? 'UTC' : `UTC${sign}${String(Math.floor(abs / 60)).padStart(2, '0')}:${String(abs % 60).padStart(2, '0')}`;
  const label = `${zone.replace(/_/g, ' ')} (${text})`;
  if (labels.size > 4000) labels.clear();
  labels.set(key, label);
  return label;
}

/**
 * Works out the labels a few dozen at a time between other tasks, so that the first drawing of
 * the zone list does not hold the page. Answers the function that stops it.
 */
export function warmZoneLabels(zones: readonly string[], now: number, later: (run: () => void) => unknown = (run) => setTimeout(run, 0)): () => void {
  let i = 0;
  let stopped = false;
  const chunk = (): void => {
    if (stopped) return;
    for (const end = Math.min(zones.length, i + 40); i < end; i++) zoneChoiceLabel(zones[i]!, now);
    if (i < zones.length) later(chunk);
  };
  later(chunk);
  return () => {
    stopped = true;
  };
}

/** The second-zone choices: a stored zone missing from the list first, then "UTC" and the others. */
export function zoneChoices(stored: string | null, zones: readonly string[]): string[] {
  return stored && !zones.includes(stored) ? [stored, ...zones] : [...zones];
}
