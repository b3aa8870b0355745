import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { createEvent, parseEvents } from './events';
import type { CalendarEvent } from './events';
import { formatDateTime, parseDateTimeText } from './ical';
import type { CalendarDateTime } from './ical';
import { detachOccurrence, excludeOccurrence, expandEvent, expandEvents, findOverride, nextOccurrence } from './recurrence';
import { fieldsInZone } from './zones';

const NOW = Date.UTC(2026, 0, 1);

function dt(text: string, tzid: string | null = null): CalendarDateTime {
  const v = parseDateTimeText(text, false, tzid);
  if (!v) throw new Error(text);
  return v;
}

function series(start: CalendarDateTime, rrule: string, extra: Partial<CalendarEvent> = {}): CalendarEvent {
  const e = createEvent({ calendarId: 'c', uid: 'u@quillane', summary: 'S', start, rrule, now: NOW });
  return { ...e, ...extra };
}

// Runs python3-dateutil's rrule over the same rules; answers instants in milliseconds.
const ORACLE = String.raw`
import json, sys, calendar, signal
from datetime import datetime
from dateutil.rrule import rrulestr
from dateutil import tz
def late(*_):
    raise TimeoutError()
# The limit counts the oracle's own processor time, not the clock: on a loaded machine a rule that
# ends would otherwise be cut short and drop out of the comparison.
signal.signal(signal.SIGVTALRM, late)
out = []
for c in json.load(sys.stdin):
    zone = tz.gettz(c["tz"]) if c["tz"] else None
    p = lambda s: datetime.strptime(s, "%Y%m%dT%H%M%S").replace(tzinfo=zone)
    signal.setitimer(signal.ITIMER_VIRTUAL, 0.3)
    try:
        got = rrulestr(c["rule"], dtstart=p(c["start"])).between(p(c["from"]), p(c["to"]), inc=False)
    except (IndexError, TimeoutError):
        # dateutil fails on a few year-ordinal rules and never ends on rules without any match.
        out.append(None)
        continue
    finally:
        signal.setitimer(signal.ITIMER_VIRTUAL, 0)
    if zone is None:
        out.append([calendar.timegm(d.timetuple()) * 1000 for d in got])
    else:
        out.append([int(d.timestamp() * 1000) for d in got])
print(json.dumps(out))
`;

function oracle(cases: { rule: string; start: string; from: string; to: string; tz: string | null }[]): (number[] | null)[] {
  const text = execFileSync('/usr/bin/python3', ['-c', ORACLE], { input: JSON.stringify(cases), maxBuffer: 1 << 28 });
  return JSON.parse(text.toString()) as (number[] | null)[];
}

// A small seeded generator keeps the rule set the same from run to run.
function prng(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

const DAYS = ['SU', 'MO', 'TU', 'WE', 'TH', 'FR', 'SA'];

function generateRule(rnd: () => number): string {
  const pick = <T>(xs: T[]): T => xs[Math.floor(rnd() * xs.length)] as T;
  const some = (n: number, f: () => string) => [...new Set(Array.from({ length: 1 + Math.floor(rnd() * n) }, f))].join(',');
  const freq = pick(['DAILY', 'WEEKLY', 'MONTHLY', 'YEARLY']);
  const parts = [`FREQ=${freq}`];
  if (rnd() < 0.4) parts.push(`INTERVAL=${1 + Math.floor(rnd() * 3)}`);
  const bound = rnd();
  if (bound < 0.3) parts.push(`COUNT=${1 + Math.floor(rnd() * 40)}`);
  else if (bound < 0.5) parts.push(`UNTIL=${2025 + Math.floor(rnd() * 3)}0${1 + Math.floor(rnd() * 9)}15T120000`);
  const weekNo = freq === 'YEARLY' && rnd() < 0.2;
  if (weekNo) parts.push(`BYWEEKNO=${some(3, () => String(pick([1, 2, 10, 20, 52, 53, -1, -2])))}`);
  if (freq === 'YEARLY' && !weekNo && rnd() < 0.15) parts.push(`BYYEARDAY=${some(3, () => String(pick([1, 60, 100, 200, 365, 366, -1, -60])))}`);
  if (rnd() < 0.35) parts.push(`BYMONTH=${some(3, () => String(1 + Math.floor(rnd() * 12)))}`);
  if (rnd() < 0.3) parts.push(`BYMONTHDAY=${some(3, () => String(pick([1, 2, 13, 15, 28, 29, 30, 31, -1, -2, -15])))}`);
  if (rnd() < 0.5) {
    const ordinals = (freq === 'MONTHLY' || freq === 'YEARLY') && !weekNo && rnd() < 0.5;
    const ord = () => (ordinals ? String(pick(freq === 'MONTHLY' ? [1, 2, 3, -1, -2, 5] : [1, 2, 20, -1, 53, 10])) : '');
    const byDay = some(4, () => `${ord()}${pick(DAYS)}`);
    parts.push(`BYDAY=${byDay}`);
  }
  if (rnd() < 0.2) parts.push(`BYHOUR=${some(2, () => String(8 + Math.floor(rnd() * 12)))}`);
  if (rnd() < 0.15) parts.push(`BYMINUTE=${some(2, () => String(pick([0, 15, 30, 45])))}`);
  if (!weekNo && freq !== 'DAILY' && rnd() < 0.2) parts.push(`BYSETPOS=${some(2, () => String(pick([1, 2, -1, 3])))}`);
  if (rnd() < 0.3) parts.push(`WKST=${pick(DAYS)}`);
  return parts.join(';');
}

function wall(ms: number): string {
  return new Date(ms).toISOString().replace(/[-:]/g, '').slice(0, 15);
}

// The oracle gives up on a rule after 0.3 s of its own time, dozens of times in a run: on a loaded
// machine that alone can take longer than a unit test's default limit.
const ORACLE_TIME_MS = 120_000;

describe('expansion against dateutil', () => {
  it('gives the same occurrences for generated rules in UTC', () => {
    const rnd = prng(20261219);
    const cases = Array.from({ length: 400 }, () => {
      const start = Date.UTC(2024, Math.floor(rnd() * 12), 1 + Math.floor(rnd() * 28), 8 + Math.floor(rnd() * 10), 30);
      const from = start + Math.floor((rnd() - 0.1) * 400) * 86400000;
      const to = from + (60 + Math.floor(rnd() * 900)) * 86400000;
      return { rule: generateRule(rnd), start: wall(start), from: wall(from), to: wall(to), tz: null };
    });
    const expected = oracle(cases);
    const mismatches: string[] = [];
    expect(expected.filter((x) => x !== null).length).toBeGreaterThan(350);
    cases.forEach((c, i) => {
      if (expected[i] === null) return;
      const event = series(dt(`${c.start}Z`), c.rule);
      const from = Date.parse(`${c.from.slice(0, 4)}-${c.from.slice(4, 6)}-${c.from.slice(6, 8)}T${c.from.slice(9, 11)}:${c.from.slice(11, 13)}:00Z`);
      const to = Date.parse(`${c.to.slice(0, 4)}-${c.to.slice(4, 6)}-${c.to.slice(6, 8)}T${c.to.slice(9, 11)}:${c.to.slice(11, 13)}:00Z`);
      const ours = expandEvent(event, { from, to }, { maxOccurrences: 100000 }).map((o) => o.start);
      if (JSON.stringify(ours) !== JSON.stringify(expected[i])) mismatches.push(`${c.rule} from ${c.start}`);
    });
    expect(mismatches).toEqual([]);
  }, ORACLE_TIME_MS);

  it('keeps the wall clock of zoned series across daylight-saving changes', () => {
    const rnd = prng(7);
    const zones = ['Europe/Paris', 'America/New_York', 'Australia/Sydney'];
    const cases = Array.from({ length: 60 }, (_v, i) => {
      const start = Date.UTC(2025, Math.floor(rnd() * 12), 1 + Math.floor(rnd() * 28), 8 + Math.floor(rnd() * 10), 0);
      const rule = ['FREQ=DAILY;INTERVAL=3', 'FREQ=WEEKLY;BYDAY=MO,FR', 'FREQ=MONTHLY;BYDAY=-1SU', 'FREQ=YEARLY;BYMONTH=3,10;BYDAY=-1SU'][i % 4] ?? '';
      return { rule, start: wall(start), from: wall(start - 86400000), to: wall(start + 800 * 86400000), tz: zones[i % 3] ?? null };
    });
    const expected = oracle(cases);
    cases.forEach((c, i) => {
      const event = series(dt(c.start, c.tz), c.rule);
      const from = expandEvent(series(dt(c.from, c.tz), 'FREQ=DAILY;COUNT=1'), { from: 0, to: 1e15 })[0]?.start ?? 0;
      const to = expandEvent(series(dt(c.to, c.tz), 'FREQ=DAILY;COUNT=1'), { from: 0, to: 1e15 })[0]?.start ?? 0;
      const ours = expandEvent(event, { from, to }, { maxOccurrences: 100000 });
      expect(ours.map((o) => o.start), `${c.rule} ${c.tz}`).toEqual(expected[i]);
      for (const o of ours) expect(formatDateTime(fieldsInZone(o.start, c.tz)).slice(9)).toBe(c.start.slice(9));
    });
  }, ORACLE_TIME_MS);
});

// The recurrence examples of RFC 5545, written in New York time; the expected dates are the
// RFC's own lists (their first entries where the series is long).
const NY = 'America/New_York';
const RFC_EXAMPLES: [string, string, string[] | number][] = [
  ['19970902T090000', 'FREQ=DAILY;COUNT=10', ['0902', '0903', '0904', '0905', '0906', '0907', '0908', '0909', '0910', '0911']],
  ['19970902T090000', 'FREQ=DAILY;UNTIL=19971224T000000Z', 113],
  ['19970902T090000', 'FREQ=DAILY;INTERVAL=10;COUNT=5', ['0902', '0912', '0922', '1002', '1012']],
  ['19980101T090000', 'FREQ=YEARLY;UNTIL=20000131T140000Z;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA', 93],
  ['19970902T090000', 'FREQ=WEEKLY;COUNT=10', ['0902', '0909', '0916', '0923', '0930', '1007', '1014', '1021', '1028', '1104']],
  ['19970902T090000', 'FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH', ['0902', '0904', '0909', '0911', '0916', '0918', '0923', '0925', '0930', '1002']],
  ['19970901T090000', 'FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR', 25],
  ['19970905T090000', 'FREQ=MONTHLY;COUNT=10;BYDAY=1FR', ['0905', '1003', '1107', '1205', '0102', '0206', '0306', '0403', '0501', '0605']],
  ['19970922T090000', 'FREQ=MONTHLY;COUNT=6;BYDAY=-2MO', ['0922', '1020', '1117', '1222', '0119', '0216']],
  ['19970928T090000', 'FREQ=MONTHLY;BYMONTHDAY=-3;COUNT=6', ['0928', '1029', '1128', '1229', '0129', '0226']],
  ['19970930T090000', 'FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1', ['0930', '1001', '1031', '1101', '1130', '1201', '1231', '0101', '0131', '0201']],
  ['19970902T090000', 'FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13;COUNT=5', ['0213', '0313', '1113', '0813', '1013']],
  ['19970913T090000', 'FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13;COUNT=10', ['0913', '1011', '1108', '1213', '0110', '0207', '0307', '0411', '0509', '0613']],
  ['19961105T090000', 'FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8;COUNT=3', ['1105', '1107', '1102']],
  ['19970904T090000', 'FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3', ['0904', '1007', '1106']],
  ['19970929T090000', 'FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2;COUNT=7', ['0929', '1030', '1127', '1230', '0129', '0226', '0330']],
  ['19970512T090000', 'FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO;COUNT=3', ['0512', '0511', '0517']],
  ['19970313T090000', 'FREQ=YEARLY;BYMONTH=3;BYDAY=TH;COUNT=7', ['0313', '0320', '0327', '0305', '0312', '0319', '0326']],
  ['19970519T090000', 'FREQ=YEARLY;BYDAY=20MO;COUNT=3', ['0519', '0518', '0517']],
  ['19970101T090000', 'FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200', ['0101', '0410', '0719', '0101', '0409', '0718', '0101', '0410', '0719', '0101']],
  ['19970805T090000', 'FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO', ['0805', '0810', '0819', '0824']],
  ['19970805T090000', 'FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU', ['0805', '0817', '0819', '0831']],
  ['20070115T090000', 'FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5', ['0115', '0130', '0215', '0315', '0330']],
];

describe('the recurrence examples of RFC 5545', () => {
  it.each(RFC_EXAMPLES)('%s %s', (start, rule, expected) => {
    const got = expandEvent(series(dt(start, NY), rule), { from: Date.UTC(1996, 0, 1), to: Date.UTC(2010, 0, 1) });
    for (const o of got) expect(formatDateTime(fieldsInZone(o.start, NY)).slice(8)).toBe('T090000');
    if (typeof expected === 'number') expect(got).toHaveLength(expected);
    else expect(got.map((o) => formatDateTime(o.recurrenceId ?? o.event.start).slice(4, 8))).toEqual(expected);
  });
});

describe('occurrences of a series', () => {
  const range = { from: Date.UTC(2025, 0, 1), to: Date.UTC(2026, 0, 1) };

  it('skips months without the start day, and counts excluded dates', () => {
    const monthly = expandEvent(series(dt('20250131T100000Z'), 'FREQ=MONTHLY;COUNT=3'), range);
    expect(monthly.map((o) => formatDateTime(o.recurrenceId ?? o.event.start))).toEqual(['20250131T100000Z', '20250331T100000Z', '20250531T100000Z']);
    const weekly = series(dt('20250106T100000Z'), 'FREQ=WEEKLY;COUNT=3', { exdates: [dt('20250113T100000Z')] });
    expect(expandEvent(weekly, range)).toHaveLength(2);
  });

  it('includes the UNTIL date of a timed series, and shows unsupported rules once', () => {
    const daily = series(dt('20250301T180000', 'Europe/Paris'), 'FREQ=DAILY;UNTIL=20250305');
    expect(expandEvent(daily, range)).toHaveLength(5);
    expect(expandEvent(series(dt('20250301T180000Z'), 'FREQ=HOURLY'), range)).toHaveLength(1);
  });

  it('reaches the range from a yearly series begun two centuries earlier', () => {
    const got = expandEvent(series(dt('18250614T090000Z'), 'FREQ=YEARLY'), range);
    expect(got.map((o) => o.start)).toEqual([Date.UTC(2025, 5, 14, 9)]);
  });

  it('shows an override in place of its occurrence and merges RDATEs', () => {
    const master = series(dt('20250106T100000Z'), 'FREQ=WEEKLY;COUNT=4', { rdates: [dt('20250108T100000Z'), dt('20250113T100000Z')] });
    const override = detachOccurrence(master, dt('20250113T100000Z'));
    const moved = { ...override, start: dt('20250114T150000Z'), end: null };
    const got = expandEvents([master, moved], range);
    expect(got.map((o) => new Date(o.start).toISOString().slice(0, 13))).toEqual([
      '2025-01-06T10',
      '2025-01-08T10',
      '2025-01-14T15',
      '2025-01-20T10',
      '2025-01-27T10',
    ]);
    // The override is found by its UID and formatted recurrence value, whatever its own start.
    const other = { ...moved, uid: 'other@quillane' };
    expect(findOverride([other, moved], master, dt('20250113T100000Z'))).toBe(moved);
    expect(findOverride([other, moved], master, dt('20250120T100000Z'))).toBeNull();
  });

  it('rewrites the series for an excluded or detached occurrence', () => {
    const text = [
      'BEGIN:VCALENDAR', 'VERSION:2.0', 'BEGIN:VEVENT', 'UID:s1', 'DTSTART;TZID=Europe/Paris:20250324T093000',
      'DURATION:PT1H', 'RRULE:FREQ=DAILY', 'X-KEEP:me', 'SUMMARY:Daily', 'END:VEVENT', 'END:VCALENDAR', '',
    ].join('\r\n');
    const master = parseEvents(text, { calendarId: 'c' })[0] as CalendarEvent;
    const excluded = excludeOccurrence(master, dt('20250326T093000', 'Europe/Paris'), NOW);
    expect(excluded.sequence).toBe(1);
    expect(excluded.icalendar).toContain('EXDATE;TZID=Europe/Paris:20250326T093000');
    expect(excluded.icalendar).toContain('X-KEEP:me');
    expect(expandEvent(excluded, { from: Date.UTC(2025, 2, 24), to: Date.UTC(2025, 2, 28) })).toHaveLength(3);
    // Across the change to summer time (30 March) the detached copy keeps its hour on the wall clock.
    const detached = detachOccurrence(master, dt('20250330T093000', 'Europe/Paris'));
    expect(detached.icalendar).toContain('RECURRENCE-ID;TZID=Europe/Paris:20250330T093000');
    expect(detached.icalendar).toContain('DTEND;TZID=Europe/Paris:20250330T103000');
    expect(detached.icalendar).not.toMatch(/RRULE|DURATION/);
    expect(() => excludeOccurrence({ ...master, rrule: null }, master.start, NOW)).toThrow(
      "Ce rendez-vous n'est pas une série : il n'a pas d'occurrence à retirer.",
    );
  });

  it('finds the next occurrence strictly after a start', () => {
    expect(nextOccurrence(dt('20250131T100000Z'), 'FREQ=MONTHLY')).toEqual(dt('20250331T100000Z'));
    expect(nextOccurrence(dt('20250131T100000Z'), 'FREQ=DAILY;COUNT=1')).toBeNull();
  });
});
