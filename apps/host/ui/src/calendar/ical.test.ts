import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { readWindowsZones } from './tools/gen-windows-zones.mjs';
import { InvalidCalendarEventError, InvalidIcsFileError } from './errors';
import { createEvent, exportCalendar, importCalendar, isPrivate, modifyEvent, parseEvents, seriesObject } from './events';
import type { CalendarEvent } from './events';
import { foldLine, parseComponents, parseContentLine, parseDateTimeText, parseDuration, propertyText, textValue, unfold } from './ical';
import type { CalendarDateTime } from './ical';
import { WINDOWS_ZONES } from './windows-zones';
import { resolveTimeZone, toInstant } from './zones';

const NOW = Date.UTC(2026, 0, 2, 8, 0, 0);

function dt(text: string, tzid: string | null = null): CalendarDateTime {
  const v = parseDateTimeText(text, false, tzid);
  if (!v) throw new Error(text);
  return v;
}

// python3-icalendar reads every object we write; it answers each VEVENT's UID, summary and start.
const READER = String.raw`
import json, sys
from icalendar import Calendar
out = []
for text in json.load(sys.stdin):
    cal = Calendar.from_ical(text)
    out.append([[str(e.get("UID")), str(e.get("SUMMARY")), e.decoded("DTSTART").isoformat()] for e in cal.walk("VEVENT")])
print(json.dumps(out))
`;

function readWithPython(texts: string[]): string[][][] {
  const out = execFileSync('/usr/bin/python3', ['-c', READER], { input: JSON.stringify(texts) });
  return JSON.parse(out.toString()) as string[][][];
}

describe('content lines', () => {
  it('keeps a quoted colon in a parameter and starts the value after the first free colon', () => {
    expect(parseContentLine('ATTENDEE;CN="Doe: Jane";ROLE=CHAIR:mailto:j@x.org')).toEqual({
      name: 'ATTENDEE',
      params: [
        { name: 'CN', value: 'Doe: Jane' },
        { name: 'ROLE', value: 'CHAIR' },
      ],
      value: 'mailto:j@x.org',
    });
    expect(parseContentLine('no colon here')).toBeNull();
    expect(parseContentLine(':value')).toBeNull();
  });

  it('folds at 75 octets without splitting a character, and unfolds back', () => {
    const ascii = 'X'.repeat(76);
    expect(foldLine(ascii).split('\r\n ').map((l) => l.length)).toEqual([75, 1]);
    const wide = `SUMMARY:${'é'.repeat(80)}`;
    const lines = foldLine(wide).split('\r\n');
    for (const l of lines) expect(new TextEncoder().encode(l).length).toBeLessThanOrEqual(75);
    expect(unfold(foldLine(wide))).toEqual([wide]);
  });

  it('reads dates, date-times and durations strictly', () => {
    expect(parseDateTimeText('20250230', false, null)).toBeNull();
    expect(parseDateTimeText('20241231T235960Z', false, null)?.second).toBe(60);
    expect(parseDateTimeText('20250101T100000', true, 'Europe/Paris')).toMatchObject({ dateOnly: true, tzid: null });
    const cases: [string, number | null][] = [['P', null], ['PT', null], ['P1DT', null], ['-PT15M', -900], ['P1W2DT3H4M5S', 788645]];
    for (const [text, seconds] of cases) expect(parseDuration(text), text).toBe(seconds);
  });

  it.each<[string | null, string | null]>([
    ['SUMMARY:  Point\\, budget\\nsuite ', 'Point, budget\nsuite'],
    ['SUMMARY:\\\\n', '\\n'],
    ['SUMMARY:   ', null],
    [null, null],
  ])('the text of %j is %j, read alike from the property and from its component', (line, text) => {
    expect(propertyText(line === null ? null : parseContentLine(line))).toBe(text);
    const [event] = parseComponents(`BEGIN:VEVENT\n${line ?? 'UID:a'}\nEND:VEVENT\n`);
    expect(textValue(event!, 'SUMMARY')).toBe(text);
  });

  it('keeps every raw line of nested components', () => {
    const [cal] = parseComponents('BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\nBEGIN:VALARM\nX:1\nEND:VALARM\nEND:VEVENT\nEND:VCALENDAR\n');
    expect(cal?.components[0]?.rawLines).toEqual(['BEGIN:VEVENT', 'UID:a', 'BEGIN:VALARM', 'X:1', 'END:VALARM', 'END:VEVENT']);
    expect(cal?.components[0]?.components[0]?.properties).toEqual([{ name: 'X', params: [], value: '1' }]);
  });
});

describe('time zones', () => {
  it('holds exactly the world-wide mappings of CLDR windowsZones.xml', () => {
    const xml = readFileSync('/usr/share/unicode/cldr/common/supplemental/windowsZones.xml', 'utf8');
    expect([...WINDOWS_ZONES.entries()]).toEqual(readWindowsZones(xml));
    for (const [name, zone] of WINDOWS_ZONES) expect(resolveTimeZone(name.toUpperCase()), name).toBe(zone);
  });

  it('resolves Windows and IANA names and falls back to floating time', () => {
    expect(resolveTimeZone('Romance Standard Time')).toBe('Europe/Paris');
    expect(resolveTimeZone('/Europe/Paris')).toBe('Europe/Paris');
    expect(resolveTimeZone('Nowhere/Land')).toBeNull();
    expect(toInstant(dt('20250701T120000', 'Nowhere/Land')).exact).toBe(false);
    expect(toInstant(dt('20250701T120000', 'Europe/Paris'))).toEqual({ instant: Date.UTC(2025, 6, 1, 10), exact: true });
    // 02:30 does not exist in Paris on 30 March 2025; the two-pass rule still gives an instant.
    expect(toInstant(dt('20250330T023000', 'Europe/Paris')).instant).toBe(Date.UTC(2025, 2, 30, 1, 30));
  });
});

const STORED = [
  'BEGIN:VCALENDAR',
  'PRODID:-//Other//EN',
  'VERSION:2.0',
  'X-WR-TIMEZONE:Europe/Paris',
  'BEGIN:VTIMEZONE',
  'TZID:Europe/Paris',
  'END:VTIMEZONE',
  'BEGIN:VEVENT',
  'UID:e1',
  'DTSTART;TZID=Europe/Paris:20250110T100000',
  'DURATION:PT1H',
  'SUMMARY:Réunion\\, point',
  'CLASS:confidential',
  'X-UNKNOWN;P=1:kept',
  'ATTENDEE;CN=Ann;PARTSTAT=accepted:MAILTO:Ann@Example.org',
  'ATTENDEE:mailto:not-an-address',
  'BEGIN:VALARM',
  'ACTION:DISPLAY',
  'TRIGGER;RELATED=END:-PT10M',
  'END:VALARM',
  'BEGIN:VALARM',
  'ACTION:DISPLAY',
  'TRIGGER:-PT90S',
  'END:VALARM',
  'BEGIN:VALARM',
  'ACTION:AUDIO',
  'TRIGGER:-PT15M',
  'END:VALARM',
  'END:VEVENT',
  'END:VCALENDAR',
  '',
].join('\r\n');

describe('events', () => {
  const event = parseEvents(STORED, { calendarId: 'cal' })[0] as CalendarEvent;

  it('reads the record of a stored VEVENT', () => {
    expect(event).toMatchObject({
      id: 'e1',
      summary: 'Réunion, point',
      classification: 'CONFIDENTIAL',
      end: dt('20250110T110000', 'Europe/Paris'),
      attendees: [{ email: 'ann@example.org', name: 'Ann', partstat: 'ACCEPTED' }],
      reminders: [15],
    });
    expect(event.icalendar).toContain('BEGIN:VTIMEZONE');
    expect(event.icalendar).not.toContain('X-WR-TIMEZONE');
  });

  const one = (lines: string) =>
    parseEvents(`BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:20250110T100000Z\r\n${lines}\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n`, { calendarId: 'c' })[0];
  it.each<[string, Partial<CalendarEvent>]>([
    ['SEQUENCE: 3 ', { sequence: 3 }],
    ['SEQUENCE:0x10', { sequence: 0 }],
    ['SEQUENCE:1e2', { sequence: 0 }],
    ['SEQUENCE:-2', { sequence: 0 }],
    ['URL:www.exemple.fr/r?id=1', { url: 'https://www.exemple.fr/r?id=1' }],
    ['URL:visio.exemple.fr:8443/salle', { url: 'https://visio.exemple.fr:8443/salle' }],
    ['URL:javascript:alert(1)', { url: null }],
    ['URL:ftp://exemple.fr/f', { url: null }],
    ['CLASS:', { classification: 'PUBLIC' }],
    ['CLASS:x-secret', { classification: 'PRIVATE' }],
    ['STATUS:tentative', { status: 'TENTATIVE' }],
    ['TRANSP:transparent', { transparency: 'TRANSPARENT' }],
  ])('reads %s', (line, expected) => {
    expect(one(line)).toMatchObject(expected);
  });

  it.each<[string, { classification?: string; icalendar: string }, boolean]>([
    ['a public record', { classification: 'PUBLIC', icalendar: 'CLASS:PRIVATE' }, false],
    ['a confidential record', { classification: 'CONFIDENTIAL', icalendar: '' }, true],
    ['text only, private', { icalendar: 'BEGIN:VEVENT\r\nclass:private\r\n' }, true],
    ['text only, empty class', { icalendar: 'CLASS:\r\n' }, false],
    ['text only, no class', { icalendar: 'SUMMARY:x' }, false],
  ])('judges privacy of %s', (_what, e, expected) => {
    expect(isPrivate(e)).toBe(expected);
  });

  it('rewrites only the named properties and keeps foreign alarms and lines', () => {
    const renamed = modifyEvent(event, { summary: 'Nouveau' }, NOW);
    expect(renamed.icalendar).toContain('DURATION:PT1H');
    expect(renamed.icalendar).toContain('X-UNKNOWN;P=1:kept');
    expect(renamed.sequence).toBe(1);
    const moved = modifyEvent(event, { end: dt('20250110T120000', 'Europe/Paris'), reminders: [5] }, NOW);
    expect(moved.icalendar).not.toContain('DURATION');
    expect(moved.reminders).toEqual([5]);
    expect(moved.icalendar).toContain('TRIGGER;RELATED=END:-PT10M');
    expect(moved.icalendar).toContain('TRIGGER:-PT90S');
    expect(moved.icalendar).not.toContain('TRIGGER:-PT15M');
  });

  it('refuses invalid values with the French texts', () => {
    const base = { calendarId: 'c', uid: 'u', summary: 's', start: dt('20250101T100000Z'), now: NOW };
    const cases: [Record<string, unknown>, string][] = [
      [{ uid: ' ' }, "Identifiant (UID) requis pour un évènement d'agenda."],
      [{ summary: '' }, "Intitulé requis pour un évènement d'agenda."],
      [{ end: dt('20250101T100000Z') }, "La fin d'un évènement doit être postérieure à son début."],
      [{ url: 'javascript:alert(1)' }, 'Lien de rendez-vous invalide : seule une adresse http(s) est acceptée.'],
      [{ attendees: [{ email: 'bad', name: null, partstat: null }] }, 'Adresse de participant invalide : bad'],
    ];
    for (const [patch, message] of cases) {
      expect(() => createEvent({ ...base, ...patch })).toThrow(new InvalidCalendarEventError(message));
    }
  });

  it('writes objects that python3-icalendar reads back', () => {
    const created = createEvent({
      calendarId: 'c',
      uid: 'new@quillane',
      summary: `Long ${'é'.repeat(60)}; with, punctuation`,
      description: 'line one\nline two',
      start: dt('20250601T090000', 'Europe/Paris'),
      end: dt('20250601T100000', 'Europe/Paris'),
      url: 'meet.example.org:8443/room',
      categories: ['Work', 'Work', ' Team '],
      organizer: { email: 'Boss@Example.org', name: 'The "Boss"', partstat: null },
      attendees: [{ email: 'a@example.org', name: null, partstat: 'needs-action' }],
      rrule: 'FREQ=WEEKLY;COUNT=3',
      reminders: [10, 0, 10],
      now: NOW,
    });
    expect(created.url).toBe('https://meet.example.org:8443/room');
    expect(created.categories).toEqual(['Work', 'Team']);
    expect(created.reminders).toEqual([10, 0]);
    const allDay = createEvent({ calendarId: 'c', uid: 'd', summary: 'Day', start: dt('20250602', null), now: NOW });
    const texts = [created.icalendar, allDay.icalendar, modifyEvent(event, { location: 'Salle 1' }, NOW).icalendar];
    texts.push(exportCalendar([created, allDay, event, created], { name: 'Mon agenda' }));
    const read = readWithPython(texts);
    expect(read[0]).toEqual([['new@quillane', created.summary, '2025-06-01T09:00:00+02:00']]);
    expect(read[1]).toEqual([['d', 'Day', '2025-06-02']]);
    expect(read[3]?.map((r) => r[0])).toEqual(['new@quillane', 'd', 'e1']);
  });

  it('imports series once and skips what exists', () => {
    const master = createEvent({ calendarId: 'c', uid: 's', summary: 'S', start: dt('20250106T100000Z'), rrule: 'FREQ=DAILY', now: NOW });
    const override = parseEvents(master.icalendar.replace('RRULE:FREQ=DAILY', 'RECURRENCE-ID:20250107T100000Z'), { calendarId: 'c' })[0] as CalendarEvent;
    const file = seriesObject(master, [override]);
    const result = importCalendar(file, { calendarId: 'c', existingUids: [] });
    expect(result).toMatchObject({ imported: 2, skipped: 0 });
    expect(parseEvents(result.resources[0] ?? '', { calendarId: 'c' })).toHaveLength(2);
    expect(importCalendar(file, { calendarId: 'c', existingUids: ['s'] })).toEqual({ resources: [], imported: 0, skipped: 2 });
    expect(() => importCalendar('BEGIN:VCARD\nEND:VCARD', { calendarId: 'c', existingUids: [] })).toThrow(InvalidIcsFileError);
  });
});
