// The time window that search criteria select, in local time. Every end is exclusive: a day
// given as an end means "up to that day's local midnight", so a message stamped exactly at the
// next midnight falls on the next day and outside the window. Pure but for the local time zone.
import { isReceivedPhrase, isValidAge, isValidDay, type SearchTerms } from './criteria';

/** [start, end) in epoch milliseconds; null bounds are open. `empty` when nothing can match. */
export interface DateWindow {
  readonly start: number | null;
  readonly end: number | null;
  readonly empty: boolean;
}

const OPEN: DateWindow = { start: null, end: null, empty: false };
const NOTHING: DateWindow = { start: null, end: null, empty: true };

/** The local midnight that starts a "YYYY-MM-DD" day. */
export function localMidnight(day: string): number {
  const [y, m, d] = day.split('-').map(Number) as [number, number, number];
  return new Date(y, m - 1, d).getTime();
}

/** The day after a "YYYY-MM-DD" day, in the same form. */
export function nextDay(day: string, by = 1): string {
  const [y, m, d] = day.split('-').map(Number) as [number, number, number];
  const t = new Date(Date.UTC(y, m - 1, d + by));
  return `${String(t.getUTCFullYear()).padStart(4, '0')}-${String(t.getUTCMonth() + 1).padStart(2, '0')}-${String(t.getUTCDate()).padStart(2, '0')}`;
}

/** An instant moved back by N days, weeks, months or years; months clamp the day to the target month. */
export function ageBefore(now: Date, age: string): number {
  const n = Number(age.slice(0, -1));
  const unit = age.slice(-1);
  if (unit === 'd' || unit === 'w') {
    const t = new Date(now);
    t.setDate(t.getDate() - n * (unit === 'w' ? 7 : 1));
    return t.getTime();
  }
  const months = unit === 'y' ? n * 12 : n;
  const y = now.getFullYear();
  const target = now.getMonth() - months;
  const last = new Date(y, target + 1, 0).getDate();
  const t = new Date(y, target, Math.min(now.getDate(), last), now.getHours(), now.getMinutes(), now.getSeconds(), now.getMilliseconds());
  return t.getTime();
}

/** [first day, day after last) of a named local period; weeks start on Monday. */
export function periodOf(phrase: string, now: Date): [number, number] {
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  const day = (yy: number, mm: number, dd: number): number => new Date(yy, mm, dd).getTime();
  const monday = d - ((now.getDay() + 6) % 7);
  switch (phrase) {
    case 'today': return [day(y, m, d), day(y, m, d + 1)];
    case 'yesterday': return [day(y, m, d - 1), day(y, m, d)];
    case 'this week': return [day(y, m, monday), day(y, m, monday + 7)];
    case 'last week': return [day(y, m, monday - 7), day(y, m, monday)];
    case 'this month': return [day(y, m, 1), day(y, m + 1, 1)];
    case 'last month': return [day(y, m - 1, 1), day(y, m, 1)];
    case 'this year': return [day(y, 0, 1), day(y + 1, 0, 1)];
    default: return [day(y - 1, 0, 1), day(y, 0, 1)];
  }
}

/** The window of one record's date fields; an invalid value selects nothing. */
export function dateWindow(c: SearchTerms, now: Date): DateWindow {
  let start: number | null = null;
  let end: number | null = null;
  const later = (t: number): void => void (start = start === null ? t : Math.max(start, t));
  const earlier = (t: number): void => void (end = end === null ? t : Math.min(end, t));
  if (c.dateFrom !== undefined) {
    if (!isValidDay(c.dateFrom)) return NOTHING;
    later(localMidnight(c.dateFrom));
  }
  if (c.dateTo !== undefined) {
    if (!isValidDay(c.dateTo)) return NOTHING;
    earlier(localMidnight(c.dateTo));
  }
  if (c.newerThan !== undefined) {
    if (!isValidAge(c.newerThan)) return NOTHING;
    later(ageBefore(now, c.newerThan));
  }
  if (c.olderThan !== undefined) {
    if (!isValidAge(c.olderThan)) return NOTHING;
    earlier(ageBefore(now, c.olderThan));
  }
  if (c.receivedWithin !== undefined) {
    if (!isReceivedPhrase(c.receivedWithin)) return NOTHING;
    const [a, b] = periodOf(c.receivedWithin, now);
    later(a);
    earlier(b);
  }
  if (start === null && end === null) return OPEN;
  return { start, end, empty: start !== null && end !== null && start >= end };
}

/** Whether an instant lies in the window: not before the start, and before the end. */
export function inWindow(w: DateWindow, at: number): boolean {
  if (w.empty) return false;
  if (w.start === null && w.end === null) return true;
  if (Number.isNaN(at)) return false;
  return (w.start === null || at >= w.start) && (w.end === null || at < w.end);
}
