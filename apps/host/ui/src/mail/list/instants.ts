// Dates of the list as instants and local calendar days. A date that does not read is NaN and
// sorts after every readable one.

const MEMO_LIMIT = 100_000;
const memo = new Map<string, number>();

/** Milliseconds since the epoch of an ISO 8601 text, or NaN when it does not read. */
export function instantOf(text: string | undefined): number {
  if (typeof text !== 'string' || text === '') return Number.NaN;
  const known = memo.get(text);
  if (known !== undefined) return known;
  const t = Date.parse(text);
  if (memo.size >= MEMO_LIMIT) memo.clear();
  memo.set(text, t);
  return t;
}

/** Ascending by instant, unreadable dates last. */
export function compareInstants(a: number, b: number): number {
  const na = Number.isNaN(a);
  const nb = Number.isNaN(b);
  if (na || nb) return na === nb ? 0 : na ? 1 : -1;
  return a - b;
}

const pad = (n: number): string => String(n).padStart(2, '0');

/** The local calendar day "YYYY-MM-DD" of a moment. */
export function localDay(d: Date): string {
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** Local midnight of the day `d` falls on, plus `days` calendar days. */
export function midnight(d: Date, days = 0): Date {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() + days);
}

/** Local noon of a "YYYY-MM-DD" day, or null when it does not read. */
export function noonOfDay(day: string): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(day);
  if (!m) return null;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12);
  return Number.isNaN(d.getTime()) ? null : d;
}

/** Days since the week's first day (0 … 6); `weekStart` 0 is Sunday, 1 Monday. */
export function daysIntoWeek(d: Date, weekStart: number): number {
  return (d.getDay() - weekStart + 7) % 7;
}

/** Descending by instant, unreadable dates still last. */
export function compareInstantsDesc(a: number, b: number): number {
  const na = Number.isNaN(a);
  const nb = Number.isNaN(b);
  if (na || nb) return na === nb ? 0 : na ? 1 : -1;
  return b - a;
}
