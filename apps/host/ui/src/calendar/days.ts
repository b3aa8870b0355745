// Local calendar days as "YYYY-MM-DD" texts: reading, arithmetic, weeks, the periods of the six
// views, their titles and the days an occurrence belongs to. Pure; the device's zone is the
// local one.
import type { EventOccurrence } from './recurrence';

export type AgendaView = 'day' | 'workWeek' | 'week' | 'month' | 'year' | 'list';
export const AGENDA_VIEWS: readonly AgendaView[] = ['day', 'workWeek', 'week', 'month', 'year', 'list'];
export const LIST_DAYS = 30;
const DAY_MS = 86_400_000;

export function isAgendaView(v: unknown): v is AgendaView {
  return typeof v === 'string' && (AGENDA_VIEWS as readonly string[]).includes(v);
}

interface Civil {
  year: number;
  month: number;
  day: number;
}

/** The civil date of a "YYYY-MM-DD" text that names a real date, else null. */
export function readDay(text: unknown): Civil | null {
  if (typeof text !== 'string') return null;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (month < 1 || month > 12 || day < 1) return null;
  const last = new Date(Date.UTC(2000, month, 0));
  last.setUTCFullYear(year, month, 0);
  if (day > last.getUTCDate()) return null;
  return { year, month, day };
}

export function formatDay(c: Civil): string {
  return `${String(c.year).padStart(4, '0')}-${String(c.month).padStart(2, '0')}-${String(c.day).padStart(2, '0')}`;
}

// Days since 1970-01-01 on the proleptic Gregorian calendar.
function dayIndex(c: Civil): number {
  const d = new Date(Date.UTC(2000, c.month - 1, c.day));
  d.setUTCFullYear(c.year, c.month - 1, c.day);
  return Math.round(d.getTime() / DAY_MS);
}

function fromIndex(i: number): Civil {
  const d = new Date(i * DAY_MS);
  return { year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, day: d.getUTCDate() };
}

function civil(day: string): Civil {
  const c = readDay(day);
  if (!c) throw new RangeError(`jour illisible : ${day}`);
  return c;
}

/** The local day of an instant. */
export function dayOf(instant: number): string {
  const d = new Date(instant);
  return formatDay({ year: d.getFullYear(), month: d.getMonth() + 1, day: d.getDate() });
}

export function addDays(day: string, n: number): string {
  return formatDay(fromIndex(dayIndex(civil(day)) + n));
}

/** Whole days from `a` to `b`. */
export function daysBetween(a: string, b: string): number {
  return dayIndex(civil(b)) - dayIndex(civil(a));
}

/** 0 = Sunday … 6 = Saturday. */
export function weekday(day: string): number {
  return ((dayIndex(civil(day)) % 7) + 7 + 4) % 7;
}

/** The local midnight that begins the day. */
export function localMidnight(day: string): number {
  const c = civil(day);
  const d = new Date(2000, c.month - 1, c.day);
  d.setFullYear(c.year, c.month - 1, c.day);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

/** The UTC midnight that begins the day (all-day values are kept as UTC midnights). */
export function utcMidnight(day: string): number {
  return dayIndex(civil(day)) * DAY_MS;
}

/** The anchor as given when it reads, else today. */
export function anchorOr(day: unknown, today: string): string {
  return readDay(day) ? (day as string) : today;
}

/** A go-to-date text: a real date from 1900-01-01 to 2199-12-31. */
export function acceptedGoToDate(text: unknown): string | null {
  const t = typeof text === 'string' ? text.trim() : '';
  if (!readDay(t)) return null;
  return t >= '1900-01-01' && t <= '2199-12-31' ? t : null;
}

export function weekStartOf(day: string, weekStart: number): string {
  return addDays(day, -((weekday(day) - weekStart + 7) % 7));
}

/** ISO 8601 week number of a day: the week of its Thursday, counted in that Thursday's year. */
export function isoWeek(day: string): number {
  const thursday = addDays(day, 3 - ((weekday(day) + 6) % 7));
  const jan1 = formatDay({ year: civil(thursday).year, month: 1, day: 1 });
  return Math.floor(daysBetween(jan1, thursday) / 7) + 1;
}

/** The week number shown for the week that begins on `weekFirstDay`. */
export function weekNumber(weekFirstDay: string): number {
  return isoWeek(addDays(weekFirstDay, 3));
}

export interface PeriodOptions {
  weekStart: number;
  workDays: readonly number[];
}

export interface Period {
  /** First day shown. */
  first: string;
  /** Day after the last one shown. */
  end: string;
  /** The days shown as columns or cells, in order (the working days only in the work-week view). */
  days: string[];
}

function range(first: string, end: string): string[] {
  const out: string[] = [];
  for (let d = first; d < end; d = addDays(d, 1)) out.push(d);
  return out;
}

export function periodOf(view: AgendaView, anchor: string, o: PeriodOptions): Period {
  const c = civil(anchor);
  switch (view) {
    case 'day':
      return { first: anchor, end: addDays(anchor, 1), days: [anchor] };
    case 'week': {
      const first = weekStartOf(anchor, o.weekStart);
      return { first, end: addDays(first, 7), days: range(first, addDays(first, 7)) };
    }
    case 'workWeek': {
      const week = range(weekStartOf(anchor, o.weekStart), addDays(weekStartOf(anchor, o.weekStart), 7));
      const working = week.filter((d) => o.workDays.includes(weekday(d)));
      const days = working.length ? working : week;
      return { first: days[0]!, end: addDays(days[days.length - 1]!, 1), days };
    }
    case 'list':
      return { first: anchor, end: addDays(anchor, LIST_DAYS), days: range(anchor, addDays(anchor, LIST_DAYS)) };
    case 'year': {
      const first = formatDay({ year: c.year, month: 1, day: 1 });
      const end = formatDay({ year: c.year + 1, month: 1, day: 1 });
      return { first, end, days: range(first, end) };
    }
    case 'month': {
      const firstOfMonth = formatDay({ year: c.year, month: c.month, day: 1 });
      const lastOfMonth = addDays(formatDay(c.month === 12 ? { year: c.year + 1, month: 1, day: 1 } : { year: c.year, month: c.month + 1, day: 1 }), -1);
      const first = weekStartOf(firstOfMonth, o.weekStart);
      const end = addDays(weekStartOf(lastOfMonth, o.weekStart), 7);
      return { first, end, days: range(first, end) };
    }
  }
}

/** The anchor one period back (-1) or forward (1). */
export function stepAnchor(view: AgendaView, anchor: string, step: 1 | -1): string {
  const c = civil(anchor);
  switch (view) {
    case 'day':
      return addDays(anchor, step);
    case 'week':
    case 'workWeek':
      return addDays(anchor, 7 * step);
    case 'list':
      return addDays(anchor, LIST_DAYS * step);
    case 'year':
      return formatDay({ year: c.year + step, month: 1, day: 1 });
    case 'month': {
      const month = c.month + step;
      return formatDay(month < 1 ? { year: c.year - 1, month: 12, day: 1 } : month > 12 ? { year: c.year + 1, month: 1, day: 1 } : { year: c.year, month, day: 1 });
    }
  }
}

/** A Date at local noon of the day (safe for formatting in any zone offset of the device). */
export function dayDate(day: string): Date {
  return new Date(localMidnight(day) + 12 * 3_600_000);
}

function format(locale: string, day: string, options: Intl.DateTimeFormatOptions): string {
  try {
    return new Intl.DateTimeFormat(locale, options).format(dayDate(day));
  } catch {
    return day;
  }
}

const FULL: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'long', year: 'numeric' };

export function periodTitle(locale: string, view: AgendaView, anchor: string, period: Period): string {
  if (view === 'day') return format(locale, anchor, { weekday: 'long', ...FULL });
  if (view === 'month') return format(locale, anchor, { month: 'long', year: 'numeric' });
  if (view === 'year') return format(locale, anchor, { year: 'numeric' });
  const first = period.first;
  const last = addDays(period.end, -1);
  const a = civil(first);
  const b = civil(last);
  const from = a.year !== b.year ? format(locale, first, FULL) : a.month !== b.month ? format(locale, first, { day: 'numeric', month: 'long' }) : format(locale, first, { day: 'numeric' });
  return `${from} – ${format(locale, last, FULL)}`;
}

/** True when the occurrence belongs to the day (local day; all-day values as UTC days). */
export function occursOn(o: Pick<EventOccurrence, 'start' | 'end'> & { event: { allDay: boolean } }, day: string): boolean {
  if (o.event.allDay) {
    const midnight = utcMidnight(day);
    return o.start <= midnight && (o.end > midnight || (o.end === o.start && o.start === midnight));
  }
  const from = localMidnight(day);
  const to = localMidnight(addDays(day, 1));
  return o.start < to && (o.end > from || (o.end === o.start && o.start >= from));
}

/** The day's occurrences: all-day first, then by start. */
export function occurrencesOn<T extends Pick<EventOccurrence, 'start' | 'end'> & { event: { allDay: boolean } }>(list: readonly T[], day: string): T[] {
  return list
    .filter((o) => occursOn(o, day))
    .sort((a, b) => Number(b.event.allDay) - Number(a.event.allDay) || a.start - b.start);
}
