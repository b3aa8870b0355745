// Dates as the list shows them: the time today, "yesterday", the weekday within six days, else the
// short date; due chips in the locale's words.
import { instantOf, localDay, midnight, noonOfDay } from '../list';

function format(locale: string, d: Date, options: Intl.DateTimeFormatOptions): string {
  try {
    return new Intl.DateTimeFormat(locale, options).format(d);
  } catch {
    return new Intl.DateTimeFormat('fr', options).format(d);
  }
}

function relativeDay(locale: string, value: number): string {
  try {
    return new Intl.RelativeTimeFormat(locale, { numeric: 'auto' }).format(value, 'day');
  } catch {
    return new Intl.RelativeTimeFormat('fr', { numeric: 'auto' }).format(value, 'day');
  }
}

const DAY_MS = 86_400_000;

/** The row's date text, or "" when the date does not read. */
export function rowDate(locale: string, iso: string, now: Date): string {
  const t = instantOf(iso);
  if (Number.isNaN(t)) return '';
  const d = new Date(t);
  const back = Math.round((midnight(now).getTime() - midnight(d).getTime()) / DAY_MS);
  if (back === 0) return format(locale, d, { hour: '2-digit', minute: '2-digit' });
  if (back === 1) return relativeDay(locale, -1);
  if (back > 1 && back <= 6) return format(locale, d, { weekday: 'long' });
  return format(locale, d, { day: 'numeric', month: 'short', year: d.getFullYear() === now.getFullYear() ? undefined : 'numeric' });
}

/** The full date of a "YYYY-MM-DD" day or an instant, for tooltips. */
export function fullDate(locale: string, text: string): string {
  const day = /^\d{4}-\d{2}-\d{2}$/.test(text) ? noonOfDay(text) : null;
  const t = day ? day.getTime() : instantOf(text);
  if (Number.isNaN(t)) return text;
  return format(locale, new Date(t), { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
}

export type DueStatus = 'overdue' | 'today' | 'upcoming';

export function dueStatus(due: string, now: Date): DueStatus {
  const today = localDay(now);
  const day = due.slice(0, 10);
  return day < today ? 'overdue' : day === today ? 'today' : 'upcoming';
}

function shortDay(locale: string, day: string): string {
  const noon = noonOfDay(day);
  return noon ? format(locale, noon, { day: 'numeric', month: 'short' }) : day;
}

/** The due chip's text: today's word, else the day and short month, as a range from a start day. */
export function dueText(locale: string, due: string, start: string | undefined, now: Date): string {
  if (dueStatus(due, now) === 'today') return relativeDay(locale, 0);
  const end = shortDay(locale, due);
  return start && start < due ? `${shortDay(locale, start)} – ${end}` : end;
}
