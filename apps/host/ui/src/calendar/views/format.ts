// Date and time texts of the agenda's views, in the locale, with a plain fallback.
import { dayDate } from '../days';

const cache = new Map<string, Intl.DateTimeFormat>();

function formatter(locale: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat | null {
  const key = `${locale}|${JSON.stringify(options)}`;
  let f = cache.get(key);
  if (!f) {
    try {
      f = new Intl.DateTimeFormat(locale, options);
    } catch {
      return null;
    }
    cache.set(key, f);
  }
  return f;
}

export function formatInstant(locale: string, instant: number, options: Intl.DateTimeFormatOptions): string {
  return formatter(locale, options)?.format(new Date(instant)) ?? new Date(instant).toISOString();
}

export function formatDayText(locale: string, day: string, options: Intl.DateTimeFormatOptions): string {
  return formatter(locale, options)?.format(dayDate(day)) ?? day;
}

/** The two-digit hour and minute of an instant, in the device's zone or the given one. */
export function clockOf(locale: string, instant: number, timeZone?: string): string {
  return formatInstant(locale, instant, { hour: '2-digit', minute: '2-digit', ...(timeZone ? { timeZone } : {}) });
}

/** The locale's two-digit hour and minute for minutes past midnight (the grid's hour labels). */
export function clockOfMinutes(locale: string, minutes: number): string {
  return formatInstant(locale, Date.UTC(2000, 0, 1, Math.floor(minutes / 60), minutes % 60), { hour: '2-digit', minute: '2-digit', timeZone: 'UTC' });
}

export function weekdayName(locale: string, dayOfWeek: number, width: 'long' | 'short' | 'narrow'): string {
  // 2 January 2000 was a Sunday.
  return formatInstant(locale, Date.UTC(2000, 0, 2 + dayOfWeek, 12), { weekday: width, timeZone: 'UTC' });
}

export const LONG_DAY: Intl.DateTimeFormatOptions = { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' };
