import { describe, expect, it } from 'vitest';
import { createEvent } from './events';
import { fieldsAsUtc, parseDateTimeText, type CalendarDateTime } from './ical';
import { expandEvent } from './recurrence';
import { exactZoneOffset, fieldsInZone, toInstant, zoneOffset } from './zones';

function dt(text: string, tzid: string): CalendarDateTime {
  const v = parseDateTimeText(text, false, tzid);
  if (!v) throw new Error(text);
  return v;
}

// The instant of a zoned wall time by the two-pass rule, every offset read from the formatter.
function uncachedInstant(v: CalendarDateTime, zone: string): number {
  const t = fieldsAsUtc(v);
  return t - exactZoneOffset(zone, t - exactZoneOffset(zone, t));
}

describe('zone offsets', () => {
  // Local times in a gap (skipped by the change to summer time) or an overlap (read twice when
  // it ends), as the two-pass rule has always resolved them.
  it.each([
    ['20250330T021500', 'Europe/Paris', '2025-03-30T01:15:00Z', 'gap'],
    ['20251026T023000', 'Europe/Paris', '2025-10-26T01:30:00Z', 'overlap'],
    ['20251026T015959', 'Europe/Paris', '2025-10-25T23:59:59Z', 'before the overlap'],
    ['20251026T030000', 'Europe/Paris', '2025-10-26T02:00:00Z', 'after the overlap'],
    ['20250309T023000', 'America/New_York', '2025-03-09T06:30:00Z', 'gap'],
    ['20251102T013000', 'America/New_York', '2025-11-02T05:30:00Z', 'overlap'],
    ['20251102T020000', 'America/New_York', '2025-11-02T07:00:00Z', 'after the overlap'],
    ['20251005T021500', 'Australia/Lord_Howe', '2025-10-04T15:45:00Z', 'half-hour gap'],
    ['20250406T014500', 'Australia/Lord_Howe', '2025-04-05T15:15:00Z', 'half-hour overlap'],
    ['20250330T023000', 'Romance Standard Time', '2025-03-30T01:30:00Z', 'gap, Windows name'],
    ['20251102T013000', 'Eastern Standard Time', '2025-11-02T05:30:00Z', 'overlap, Windows name'],
  ])('%s in %s is %s (%s)', (text, zone, expected) => {
    expect(new Date(toInstant(dt(text, zone)).instant).toISOString()).toBe(expected.replace('Z', '.000Z'));
    expect(toInstant(dt(text, zone)).instant).toBe(Date.parse(expected));
  });

  it('are the formatter’s to the second around each change', () => {
    const changes: [string, number][] = [
      ['Europe/Paris', Date.UTC(2025, 2, 30, 1)],
      ['Europe/Paris', Date.UTC(2025, 9, 26, 1)],
      ['America/New_York', Date.UTC(2025, 2, 9, 7)],
      ['America/New_York', Date.UTC(2025, 10, 2, 6)],
      ['Australia/Lord_Howe', Date.UTC(2025, 3, 5, 15)],
      ['Australia/Lord_Howe', Date.UTC(2025, 9, 4, 15, 30)],
    ];
    for (const [zone, change] of changes) {
      for (const d of [-86_400_000, -1001, -1000, -1, 0, 1, 999, 1000, 86_400_000]) {
        expect(zoneOffset(zone, change + d), `${zone} ${new Date(change + d).toISOString()}`).toBe(exactZoneOffset(zone, change + d));
      }
      expect(zoneOffset(zone, change)).not.toBe(zoneOffset(zone, change - 1000));
    }
  });

  // Daily (four years) and hourly (two years) series at a quarter past, so that they fall into
  // every gap and overlap, in three zones: the cached offsets give what reading the formatter every time gives.
  // Paris is read backwards year by year, so its cells fill in the other order.
  it.each([
    ['Europe/Paris', true],
    ['America/New_York', false],
    ['Australia/Lord_Howe', false],
  ])('give the same occurrences as uncached ones in %s', (zone, backwards) => {
    const hourly = `FREQ=DAILY;BYHOUR=${Array.from({ length: 24 }, (_, h) => h).join(',')}`;
    for (const [rule, years] of [['FREQ=DAILY', [2024, 2025, 2026, 2027]], [hourly, [2025, 2026]]] as const) {
      const event = createEvent({ calendarId: 'c', uid: `u-${zone}`, summary: 'S', start: dt('20240101T021500', zone), rrule: rule, now: 0 });
      const chunks = (backwards ? [...years].reverse() : years).map((y) => expandEvent(event, { from: Date.UTC(y, 0, 1), to: Date.UTC(y + 1, 0, 1) }, { maxOccurrences: 1e6 }));
      const occurrences = (backwards ? chunks.reverse() : chunks).flat();
      expect(occurrences.length).toBeGreaterThan(rule === hourly ? 17_000 : 1400);
      for (const o of occurrences) {
        const wall = o.recurrenceId!;
        expect(o.start, `${zone} ${rule} ${JSON.stringify(wall)}`).toBe(uncachedInstant(wall, zone));
        const back = fieldsInZone(o.start, zone);
        expect(fieldsAsUtc(back) - o.start).toBe(exactZoneOffset(zone, o.start));
      }
    }
  });

  it('outside the cached years are read from the formatter', () => {
    for (const at of [Date.UTC(1911, 2, 10, 23, 50, 39), Date.UTC(1911, 2, 10, 23, 50, 40), Date.UTC(1940, 5, 14, 22), Date.UTC(2300, 6, 1)]) {
      expect(zoneOffset('Europe/Paris', at)).toBe(exactZoneOffset('Europe/Paris', at));
    }
    expect(zoneOffset('Europe/Paris', Date.UTC(1900, 0, 1))).toBe(561_000);
  });
});
