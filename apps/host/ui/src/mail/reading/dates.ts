// Dates as the reading pane shows them.

/** The locale's full date and short time, or the raw text when it is not a date. */
export function fullDate(locale: string, date: string): string {
  const ms = Date.parse(date);
  if (!Number.isFinite(ms)) return date;
  try {
    return new Intl.DateTimeFormat(locale, { dateStyle: 'full', timeStyle: 'short' }).format(ms);
  } catch {
    return new Date(ms).toISOString();
  }
}
