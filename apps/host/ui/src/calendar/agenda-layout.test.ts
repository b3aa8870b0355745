import { describe, expect, it } from 'vitest';
import { acceptedGoToDate, isoWeek, occursOn, periodOf, periodTitle, stepAnchor, weekNumber, weekStartOf, type AgendaView } from './days';
import { chipLines, gridSpan, layoutDay } from './grid-layout';
import { readAgendaOptions, workHoursFromForm, zoneChoiceLabel, zoneChoices } from './options';
import { monthCellEntries } from './views/other-views';

const hm = (h: number, m = 0): number => h * 60 + m;
const WEEK = { weekStart: 1, workDays: [1, 2, 3, 4, 5] };

describe('timed grid layout', () => {
  it.each([
    {
      what: '10:00 and 10:10 share a cluster side by side; 10:20 overlapping both opens an indented one',
      intervals: [[hm(10), hm(10, 30)], [hm(10, 10), hm(10, 40)], [hm(10, 20), hm(10, 50)]],
      want: [{ lane: 0, lanes: 2, indent: 0 }, { lane: 1, lanes: 2, indent: 0 }, { lane: 0, lanes: 1, indent: 1 }],
    },
    {
      what: 'four overlaps an hour apart indent 0 to 3, a fifth stays at 3',
      intervals: [[hm(8), hm(14)], [hm(9), hm(14)], [hm(10), hm(14)], [hm(11), hm(14)], [hm(12), hm(14)]],
      want: [0, 1, 2, 3, 3].map((indent) => ({ lane: 0, lanes: 1, indent })),
    },
    {
      what: 'a lane freed before the next start is reused; a closed cluster resets the indent',
      intervals: [[hm(9), hm(9, 20)], [hm(9, 5), hm(10)], [hm(9, 10), hm(9, 40)], [hm(11), hm(12)]],
      want: [{ lane: 0, lanes: 3, indent: 0 }, { lane: 1, lanes: 3, indent: 0 }, { lane: 2, lanes: 3, indent: 0 }, { lane: 0, lanes: 1, indent: 0 }],
    },
    {
      what: 'a short event still takes 25 minutes, so one starting 20 minutes later overlaps it',
      intervals: [[hm(9), hm(9, 5)], [hm(9, 20), hm(9, 30)]],
      want: [{ lane: 0, lanes: 1, indent: 0 }, { lane: 0, lanes: 1, indent: 1 }],
    },
  ])('$what', ({ intervals, want }) => {
    const places = layoutDay(intervals.map(([start, end]) => ({ start: start!, end: end! })), 0);
    expect(places.map(({ lane, lanes, indent }) => ({ lane, lanes, indent }))).toEqual(want);
  });

  it('places chips from the grid start with at least 25 minutes, and counts their lines', () => {
    const [a, b] = layoutDay([{ start: hm(9), end: hm(9, 10) }, { start: hm(13), end: hm(15) }], hm(8));
    expect([a!.top, a!.height, a!.lines]).toEqual([60, 25, 1]);
    expect([b!.top, b!.height, b!.lines]).toEqual([300, 120, 6]);
    expect([chipLines(25), chipLines(60), chipLines(30)]).toEqual([1, 2, 1]);
  });

  it.each([
    { what: 'working hours alone', intervals: [], want: { first: hm(8), last: hm(19) } },
    { what: 'widened to an early start and a late end, whole hours', intervals: [{ start: hm(6, 40), end: hm(7) }, { start: hm(20), end: hm(21, 10) }], want: { first: hm(6), last: hm(22) } },
    { what: 'the 25-minute minimum widens the end', intervals: [{ start: hm(19, 50), end: hm(19, 50) }], want: { first: hm(8), last: hm(21) } },
    { what: 'capped at midnight (23:30 to 00:30 on its first day)', intervals: [{ start: hm(23, 30), end: 1440 }], want: { first: hm(8), last: 1440 } },
    { what: 'the continuation starts at the top', intervals: [{ start: 0, end: hm(0, 30) }], want: { first: 0, last: hm(19) } },
  ])('span: $what', ({ intervals, want }) => {
    expect(gridSpan({ start: hm(8), end: hm(19) }, intervals)).toEqual(want);
  });

  it('an event from 23:30 to 00:30 belongs to both days', () => {
    const start = new Date(2026, 5, 9, 23, 30).getTime();
    const o = { start, end: start + 3_600_000, event: { allDay: false } };
    expect(['2026-06-09', '2026-06-10', '2026-06-11'].map((d) => occursOn(o, d))).toEqual([true, true, false]);
    const allDay = { start: Date.UTC(2026, 5, 3), end: Date.UTC(2026, 5, 6), event: { allDay: true } };
    expect(['2026-06-02', '2026-06-03', '2026-06-05', '2026-06-06'].map((d) => occursOn(allDay, d))).toEqual([false, true, true, false]);
  });
});

describe('periods', () => {
  it.each<[AgendaView, string, string, string, number]>([
    ['day', '2026-12-19', '2026-12-19', '2026-12-20', 1],
    ['week', '2026-12-19', '2026-12-14', '2026-12-21', 7],
    ['list', '2026-12-19', '2026-12-19', '2027-01-18', 30],
    ['year', '2026-12-19', '2026-01-01', '2027-01-01', 365],
    ['month', '2026-12-19', '2026-11-30', '2027-01-04', 35],
    ['month', '2021-02-10', '2021-02-01', '2021-03-01', 28],
  ])('%s of %s: %s to %s', (view, anchor, first, end, days) => {
    const p = periodOf(view, anchor, WEEK);
    expect([p.first, p.end, p.days.length]).toEqual([first, end, days]);
  });

  it('a work week of Tuesday and Thursday has two columns and steps by 7 days', () => {
    const p = periodOf('workWeek', '2026-12-19', { weekStart: 1, workDays: [2, 4] });
    expect(p).toEqual({ first: '2026-12-15', end: '2026-12-18', days: ['2026-12-15', '2026-12-17'] });
    expect(stepAnchor('workWeek', '2026-12-19', -1)).toBe('2026-12-12');
  });

  it.each<[AgendaView, string, 1 | -1, string]>([
    ['day', '2026-12-31', 1, '2027-01-01'],
    ['list', '2026-12-19', -1, '2026-11-19'],
    ['month', '2026-01-31', -1, '2025-12-01'],
    ['month', '2026-12-19', 1, '2027-01-01'],
    ['year', '2026-07-14', 1, '2027-01-01'],
  ])('step %s from %s by %d', (view, anchor, step, want) => {
    expect(stepAnchor(view, anchor, step)).toBe(want);
  });

  it('week starts and numbers follow the Thursday rule, week 53 included', () => {
    expect(weekStartOf('2026-12-19', 0)).toBe('2026-12-13');
    expect(weekStartOf('2026-12-19', 6)).toBe('2026-12-19');
    expect([isoWeek('2026-12-31'), isoWeek('2027-01-03'), isoWeek('2027-01-04')]).toEqual([53, 53, 1]);
    expect([isoWeek('2021-01-03'), isoWeek('2024-12-30'), isoWeek('2020-12-31')]).toEqual([53, 1, 53]);
    // A Sunday week is numbered by its Wednesday: 2026-12-27 to 2027-01-02 holds 2026-12-30 (week 53).
    expect(weekNumber('2026-12-27')).toBe(53);
    expect(weekNumber('2027-01-03')).toBe(1);
  });

  it('titles: one month, across months, across years, day, month and year', () => {
    expect(periodTitle('fr', 'week', '2026-12-16', periodOf('week', '2026-12-16', WEEK))).toBe('14 – 20 décembre 2026');
    expect(periodTitle('fr', 'week', '2026-12-02', periodOf('week', '2026-12-02', WEEK))).toBe('30 novembre – 6 décembre 2026');
    expect(periodTitle('fr', 'week', '2026-12-30', periodOf('week', '2026-12-30', WEEK))).toBe('28 décembre 2026 – 3 janvier 2027');
    expect(periodTitle('fr', 'day', '2026-12-19', periodOf('day', '2026-12-19', WEEK))).toBe('samedi 19 décembre 2026');
    expect(periodTitle('fr', 'month', '2026-12-19', periodOf('month', '2026-12-19', WEEK))).toBe('décembre 2026');
    expect(periodTitle('fr', 'year', '2026-12-19', periodOf('year', '2026-12-19', WEEK))).toBe('2026');
  });

  it.each([
    ['2026-02-28', '2026-02-28'],
    ['2026-02-29', null],
    ['1899-12-31', null],
    ['2199-12-31', '2199-12-31'],
    ['2200-01-01', null],
    ['19/12/2026', null],
  ])('go to %s', (text, want) => {
    expect(acceptedGoToDate(text)).toBe(want);
  });
});

describe('month cells', () => {
  it.each([
    [3, { shown: 3, more: 0 }],
    [4, { shown: 2, more: 2 }],
    [6, { shown: 2, more: 4 }],
  ])('%d entries', (count, want) => {
    expect(monthCellEntries(count)).toEqual(want);
  });
});

describe('options', () => {
  it('defaults, and invalid values replaced', () => {
    const defaults = { defaultCalendarId: null, weekStart: 1, workDays: [1, 2, 3, 4, 5], workHours: { start: 480, end: 1140 }, showBirthdays: true, secondaryTimeZone: null };
    expect(readAgendaOptions(undefined)).toEqual(defaults);
    expect(readAgendaOptions({ weekStart: 3, workDays: [1, 1], workHours: { start: 600, end: 600 }, showBirthdays: 'no', secondaryTimeZone: 'Mars/Olympus', defaultCalendarId: '' })).toEqual(defaults);
    expect(readAgendaOptions({ workDays: [], workHours: { start: -1, end: 60 } })).toEqual(defaults);
    expect(readAgendaOptions({ workDays: [2, 1.5] }).workDays).toEqual([1, 2, 3, 4, 5]);
    expect(readAgendaOptions({ weekStart: 6, workDays: [0, 6], workHours: { start: 0, end: 1440 }, showBirthdays: false, secondaryTimeZone: 'America/New_York', defaultCalendarId: 'x' }))
      .toEqual({ defaultCalendarId: 'x', weekStart: 6, workDays: [0, 6], workHours: { start: 0, end: 1440 }, showBirthdays: false, secondaryTimeZone: 'America/New_York' });
  });

  it.each([
    ['08:00', '17:30', { start: 480, end: 1050 }],
    ['08:00:59', '09:00:00', { start: 480, end: 540 }],
    ['09:00', '09:00', null],
    ['10:00', '09:00', null],
    ['8:00', '17:00', null],
    ['08:60', '17:00', null],
  ])('work hours %s to %s', (start, end, want) => {
    expect(workHoursFromForm(start, end)).toEqual(want);
  });

  it('zone choices: a stored zone missing from the list comes first; labels carry the offset', () => {
    expect(zoneChoices('Europe/Kyiv', ['UTC', 'Europe/Paris'])).toEqual(['Europe/Kyiv', 'UTC', 'Europe/Paris']);
    expect(zoneChoices('Europe/Paris', ['UTC', 'Europe/Paris'])).toEqual(['UTC', 'Europe/Paris']);
    const winter = Date.UTC(2026, 0, 15);
    expect(zoneChoiceLabel('UTC', winter)).toBe('UTC (UTC)');
    expect(zoneChoiceLabel('Europe/Paris', winter)).toBe('Europe/Paris (UTC+01:00)');
    expect(zoneChoiceLabel('America/St_Johns', winter)).toBe('America/St Johns (UTC-03:30)');
  });
});
