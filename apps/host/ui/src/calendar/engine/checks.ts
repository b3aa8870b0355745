// Date and zone behaviour that depends on the engine's internationalisation data; run both in
// Node and in WebKitGTK, whose ICU differs, and compared.
import { parseWhen } from '../../dates/when';
import { createEvent } from '../events';
import { parseDateTimeText } from '../ical';
import { expandEvent } from '../recurrence';
import { resolveTimeZone, toInstant } from '../zones';

export function runChecks(): Record<string, unknown> {
  const dt = (t: string, z: string | null) => parseDateTimeText(t, false, z);
  const zones = ['Romance Standard Time', 'Eastern Standard Time', 'Tokyo Standard Time', 'FLE Standard Time', 'UTC', '/Europe/Paris', 'Nowhere/Land'];
  const instants = [
    ['20250330T023000', 'Europe/Paris'], ['20251026T023000', 'Europe/Paris'], ['20250701T120000', 'America/New_York'],
    ['20250101T090000', 'Australia/Sydney'], ['20250615T100000', 'FLE Standard Time'],
  ].map(([t, z]) => toInstant(dt(t ?? '', z ?? null) ?? { year: 2000, month: 1, day: 1, hour: 0, minute: 0, second: 0, dateOnly: false, utc: true, tzid: null }));
  const start = dt('20250325T093000', 'Europe/Paris');
  const series = start ? createEvent({ calendarId: 'c', uid: 'u', summary: 's', start, rrule: 'FREQ=DAILY;COUNT=10', now: 0 }) : null;
  const now = new Date(2025, 2, 6, 10, 0);
  return {
    zones: zones.map((z) => resolveTimeZone(z)),
    instants,
    series: series ? expandEvent(series, { from: Date.UTC(2025, 2, 1), to: Date.UTC(2025, 4, 1) }).map((o) => o.start) : [],
    when: [
      parseWhen('Réunion demain de 10 à 11h30', 'fr', now),
      parseWhen('On se voit le 3 mars à 14h', 'fr', now),
      parseWhen('Vendredi midi', 'fr', now),
      parseWhen('Call on March 21st, 2025 at 3:30 pm', 'en', now),
      parseWhen('Treffen am 5. Mai um 14:00', 'de', now),
    ],
  };
}
