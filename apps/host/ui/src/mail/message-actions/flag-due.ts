// Follow-up due dates: the presets' days from the work week, and the reminder instant on the due
// day (exchanged in UTC, cut to the minute).

export type DuePreset = 'today' | 'tomorrow' | 'thisWeek' | 'nextWeek';
export const DUE_PRESETS: readonly DuePreset[] = ['today', 'tomorrow', 'thisWeek', 'nextWeek'];

const FRIDAY = 5;

/** A local calendar day. */
export interface Day {
  year: number;
  month: number;
  day: number;
}

const toDate = (d: Day): Date => new Date(d.year, d.month - 1, d.day);
const fromDate = (d: Date): Day => ({ year: d.getFullYear(), month: d.getMonth() + 1, day: d.getDate() });
const addDays = (d: Day, n: number): Day => {
  const date = toDate(d);
  date.setDate(date.getDate() + n);
  return fromDate(date);
};

export const dayText = (d: Day): string => `${String(d.year).padStart(4, '0')}-${String(d.month).padStart(2, '0')}-${String(d.day).padStart(2, '0')}`;

/**
 * The due day of a preset. `workDays`: weekday numbers (0 Sunday … 6 Saturday); `weekStart`: the
 * first day of the week. "thisWeek" is the week's last work day, never before today.
 */
export function presetDay(preset: DuePreset, now: Date, workDays: readonly number[], weekStart: number): Day {
  const today = fromDate(now);
  if (preset === 'today') return today;
  if (preset === 'tomorrow') return addDays(today, 1);
  const offset = (now.getDay() - weekStart + 7) % 7;
  const start = addDays(today, -offset);
  let last = -1;
  for (let i = 0; i < 7; i++) if (workDays.includes((weekStart + i) % 7)) last = i;
  const index = last >= 0 ? last : (FRIDAY - weekStart + 7) % 7;
  let due = addDays(start, index);
  if (toDate(due).getTime() < toDate(today).getTime()) due = today;
  return preset === 'thisWeek' ? due : addDays(due, 7);
}

/** The reminder on the due day at `minutes` after midnight, ISO in UTC cut to the minute; null when past. */
export function dueReminder(day: Day, minutes: number, now: Date): string | null {
  if (!Number.isInteger(minutes) || minutes < 0 || minutes > 1439) return null;
  const at = toDate(day);
  at.setHours(Math.floor(minutes / 60), minutes % 60, 0, 0);
  if (at.getTime() <= now.getTime()) return null;
  return `${at.toISOString().slice(0, 16)}:00Z`;
}


/** The minutes a flag reminder can be repeated in. */
export const REPEAT_MINUTES: readonly number[] = [5, 15, 30, 60, 240, 1440, 10080];

/** A repeated reminder: now plus the minutes, rounded up to the whole minute, ISO in UTC. */
export function repeatReminder(minutes: number, now: Date): string {
  const at = Math.ceil((now.getTime() + minutes * 60_000) / 60_000) * 60_000;
  return `${new Date(at).toISOString().slice(0, 16)}:00Z`;
}
