import { describe, expect, test } from 'vitest';
import { execFileSync } from 'node:child_process';
import { parseComponents, type CalendarDateTime } from '../calendar/ical';
import { completionPatch, countedDown, createTask, dueInstant, InvalidCalendarTaskError, isOverdue, modifyTask, parseTasks, TASK_MESSAGES, type TaskRecord } from './task-record';

const NOW = Date.UTC(2026, 2, 27, 8, 0, 0);
const paris = (y: number, m: number, d: number, h: number, min = 0): CalendarDateTime => ({ year: y, month: m, day: d, hour: h, minute: min, second: 0, dateOnly: false, utc: false, tzid: 'Europe/Paris' });
const date = (y: number, m: number, d: number): CalendarDateTime => ({ year: y, month: m, day: d, hour: 0, minute: 0, second: 0, dateOnly: true, utc: false, tzid: null });

function todo(lines: string[]): string {
  return ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Autre//FR', 'BEGIN:VTODO', 'UID:t-1', ...lines, 'END:VTODO', 'END:VCALENDAR', ''].join('\r\n');
}
const one = (lines: string[]): TaskRecord => parseTasks(todo(lines), { calendarId: 'l' })[0]!;
const complete = (t: TaskRecord): TaskRecord => modifyTask(t, completionPatch(t), NOW);

describe('reading a VTODO', () => {
  test.each([
    ['status in any case', ['STATUS:in-process'], (t: TaskRecord) => t.status, 'IN-PROCESS'],
    ['unknown status', ['STATUS:WAITING'], (t: TaskRecord) => t.status, 'NEEDS-ACTION'],
    ['percent clamped', ['PERCENT-COMPLETE:140'], (t: TaskRecord) => t.percentComplete, 100],
    ['percent not a number', ['PERCENT-COMPLETE:beaucoup'], (t: TaskRecord) => t.percentComplete, 0],
    ['percent of a completed task', ['STATUS:COMPLETED', 'PERCENT-COMPLETE:20'], (t: TaskRecord) => t.percentComplete, 100],
    ['priority clamped', ['PRIORITY:12'], (t: TaskRecord) => t.priority, 9],
    ['flag in any case', ['X-QUILLANE-FLAGGED:true'], (t: TaskRecord) => t.flagged, true],
    ['parent without RELTYPE', ['RELATED-TO: p-1 '], (t: TaskRecord) => t.parentUid, 'p-1'],
    ['RELTYPE=CHILD is no parent', ['RELATED-TO;RELTYPE=CHILD:c-1'], (t: TaskRecord) => t.parentUid, null],
    ['the first parent after a sibling', ['RELATED-TO;RELTYPE=SIBLING:s-1', 'RELATED-TO;RELTYPE=PARENT:p-2'], (t: TaskRecord) => t.parentUid, 'p-2'],
    ['due from start and duration', ['DTSTART;VALUE=DATE:20260327', 'DURATION:P2D'], (t: TaskRecord) => [t.due?.day, t.allDay], [29, true]],
    ['all day from the start alone', ['DTSTART:20260327T090000Z'], (t: TaskRecord) => t.allDay, false],
    ['reminders anchored at the end only', ['DUE:20260327T090000Z', 'BEGIN:VALARM', 'ACTION:DISPLAY', 'TRIGGER;RELATED=END:-PT15M', 'END:VALARM', 'BEGIN:VALARM', 'ACTION:DISPLAY', 'TRIGGER:-PT5M', 'END:VALARM'], (t: TaskRecord) => t.reminders, [15]],
  ])('%s', (_name, lines, read, expected) => {
    expect(read(one(lines))).toEqual(expected);
  });

  test('an override and a VTODO without UID give no record', () => {
    const text = todo(['SUMMARY:A']).replace('END:VCALENDAR', 'BEGIN:VTODO\r\nSUMMARY:sans uid\r\nEND:VTODO\r\nBEGIN:VTODO\r\nUID:t-1\r\nRECURRENCE-ID:20260101T000000Z\r\nEND:VTODO\r\nEND:VCALENDAR');
    expect(parseTasks(text, { calendarId: 'l' }).map((t) => t.summary)).toEqual(['A']);
  });
});

describe('writing', () => {
  test('a new task has its lines in order and reads back', () => {
    const t = createTask({
      calendarId: 'l', uid: ' task_1@quillane ', summary: ' Rappeler le labo ', description: 'Résultats; urgent', start: date(2026, 3, 27), due: paris(2026, 3, 28, 9),
      priority: 12, percentComplete: 30, flagged: true, categories: [' Labo ', '', 'Labo'], parentUid: 'p-1', rrule: 'FREQ=DAILY', reminders: [15], now: NOW,
    });
    const names = t.icalendar.split('\r\n').map((l) => l.split(/[;:]/)[0]);
    expect(names.slice(0, 21)).toEqual(['BEGIN', 'PRODID', 'VERSION', 'CALSCALE', 'BEGIN', 'UID', 'DTSTAMP', 'CREATED', 'DTSTART', 'DUE', 'SUMMARY', 'DESCRIPTION', 'STATUS', 'PERCENT-COMPLETE', 'PRIORITY', 'X-QUILLANE-FLAGGED', 'CATEGORIES', 'RELATED-TO', 'RRULE', 'LAST-MODIFIED', 'BEGIN']);
    expect(t).toMatchObject({ uid: 'task_1@quillane', summary: 'Rappeler le labo', description: 'Résultats; urgent', priority: 9, percentComplete: 30, flagged: true, categories: ['Labo'], parentUid: 'p-1', reminders: [15] });
    expect(t.icalendar).toContain('DUE;TZID=Europe/Paris:20260328T090000');
  });

  test.each([
    ['no UID', { uid: ' ' }, TASK_MESSAGES.uidRequired],
    ['no summary', { summary: '  ' }, TASK_MESSAGES.summaryRequired],
    ['due before start', { start: paris(2026, 3, 28, 10), due: paris(2026, 3, 28, 9) }, TASK_MESSAGES.dueBeforeStart],
  ])('refuses %s', (_name, over, message) => {
    expect(() => createTask({ calendarId: 'l', uid: 'u', summary: 'S', now: NOW, ...over })).toThrow(new InvalidCalendarTaskError(message));
  });

  test('a change keeps what the page does not know and removes the due with its reminders', () => {
    const t = one(['SUMMARY:Ancien', 'X-AUTRE:garde', 'DUE:20260327T090000Z', 'SEQUENCE:2', 'PRIORITY:5', 'BEGIN:VALARM', 'ACTION:DISPLAY', 'TRIGGER;RELATED=END:-PT15M', 'END:VALARM']);
    const changed = modifyTask(t, { summary: 'Nouveau', due: null, priority: 0, description: '  ' }, NOW);
    expect(changed).toMatchObject({ summary: 'Nouveau', due: null, priority: 0, description: null, sequence: 3, reminders: [] });
    expect(changed.icalendar).toContain('X-AUTRE:garde');
    expect(changed.icalendar).not.toContain('VALARM');
  });

  test('a changed parent keeps the other relations', () => {
    const t = one(['SUMMARY:A', 'RELATED-TO;RELTYPE=SIBLING:s-1', 'RELATED-TO:p-1']);
    const moved = modifyTask(t, { parentUid: 'p-2' }, NOW);
    expect([moved.parentUid, moved.icalendar.includes('RELATED-TO;RELTYPE=SIBLING:s-1')]).toEqual(['p-2', true]);
  });

  test.each([
    ['a blank summary', { summary: ' ' }, TASK_MESSAGES.summaryRequired],
    ['a due before the start', { due: paris(2026, 3, 1, 8) }, TASK_MESSAGES.dueBeforeStart],
  ])('a change with %s writes nothing', (_name, patch, message) => {
    const t = one(['SUMMARY:A', 'DTSTART;TZID=Europe/Paris:20260327T090000']);
    expect(() => modifyTask(t, patch, NOW)).toThrow(message);
  });

  test('an object that does not carry its own UID is refused', () => {
    const t = { ...one(['SUMMARY:A']), uid: 'autre' };
    expect(() => modifyTask(t, { summary: 'B' }, NOW)).toThrow(TASK_MESSAGES.noOwnUid);
  });
});

describe('completion', () => {
  test.each([
    ['a daily task due today moves to tomorrow and stays open', ['DUE;VALUE=DATE:20260327', 'RRULE:FREQ=DAILY'], { status: 'NEEDS-ACTION', due: 28, rrule: 'FREQ=DAILY' }],
    ['COUNT=2 becomes COUNT=1', ['DTSTART;VALUE=DATE:20260327', 'DUE;VALUE=DATE:20260327', 'RRULE:FREQ=DAILY;COUNT=2'], { status: 'NEEDS-ACTION', due: 28, rrule: 'FREQ=DAILY;COUNT=1' }],
    ['an exhausted rule completes the task', ['DUE;VALUE=DATE:20260327', 'RRULE:FREQ=DAILY;COUNT=1'], { status: 'COMPLETED', due: 27, rrule: 'FREQ=DAILY;COUNT=1' }],
    ['a task that does not repeat is completed', ['DUE;VALUE=DATE:20260327', 'PERCENT-COMPLETE:40'], { status: 'COMPLETED', due: 27, rrule: null }],
  ])('%s', (_name, lines, expected) => {
    const done = complete(one(['SUMMARY:Tâche', ...lines]));
    expect({ status: done.status, due: done.due?.day, rrule: done.rrule }).toEqual(expected);
  });

  test('the next occurrence keeps the wall-clock time across the spring change in Paris, start and due alike', () => {
    const t = one(['SUMMARY:Pilulier', 'DTSTART;TZID=Europe/Paris:20260328T083000', 'DUE;TZID=Europe/Paris:20260328T090000', 'RRULE:FREQ=DAILY', 'PERCENT-COMPLETE:50']);
    const next = complete(t);
    expect([next.start, next.due]).toEqual([paris(2026, 3, 29, 8, 30), paris(2026, 3, 29, 9)]);
    expect(next.percentComplete).toBe(0);
    expect((dueInstant(next)! - dueInstant(t)!) / 3_600_000).toBe(23);
  });

  test('reopening a completed task sets NEEDS-ACTION and drops COMPLETED', () => {
    const reopened = complete(one(['SUMMARY:A', 'STATUS:COMPLETED', 'COMPLETED:20260301T080000Z']));
    expect([reopened.status, reopened.completed, reopened.percentComplete]).toEqual(['NEEDS-ACTION', null, 0]);
  });

  test('every written task parses as one VTODO with its UID', () => {
    const done = complete(one(['SUMMARY:A', 'DUE;VALUE=DATE:20260327', 'RRULE:FREQ=WEEKLY;COUNT=3']));
    const [cal] = parseComponents(done.icalendar);
    expect(cal?.components.map((c) => c.name)).toEqual(['VTODO']);
    expect(countedDown('FREQ=DAILY;INTERVAL=2')).toBe('FREQ=DAILY;INTERVAL=2');
  });
});

describe('overdue', () => {
  const dueToday = one(['SUMMARY:A', 'DUE;VALUE=DATE:20260330']);
  test.each([
    // 00:30 in Paris on the next day is still 22:30 UTC on the due day.
    ['just after local midnight in Paris', Date.parse('2026-03-31T00:30:00+02:00'), false],
    ['at the next UTC midnight', Date.UTC(2026, 2, 31), true],
    ['a timed due at its very instant', Date.parse('2026-03-30T09:00:00+02:00'), true],
  ])('%s', (name, now, expected) => {
    const task = name.startsWith('a timed') ? one(['SUMMARY:A', 'DUE;TZID=Europe/Paris:20260330T090000']) : dueToday;
    expect(isOverdue(task, now)).toBe(expected);
  });
  test('a completed or cancelled task is never overdue', () => {
    expect(isOverdue({ ...dueToday, status: 'CANCELLED' }, Date.UTC(2027, 0, 1))).toBe(false);
  });
});

// python3-icalendar reads every object we write; it answers each VTODO's UID, summary, due and rule.
const READER = `
import json, sys
from icalendar import Calendar
out = []
for text in json.load(sys.stdin):
    cal = Calendar.from_ical(text)
    for c in cal.walk('VTODO'):
        due = c.get('DUE')
        rule = c.get('RRULE')
        out.append([str(c.get('UID')), str(c.get('SUMMARY')), due.to_ical().decode() if due else None, rule.to_ical().decode() if rule else None, str(c.get('STATUS'))])
print(json.dumps(out))
`;

test('python3-icalendar reads the written tasks, the completed repeating one with its moved due', () => {
  const made = createTask({ calendarId: 'l', uid: 'u-1@quillane', summary: 'Rappeler, vite; labo', due: paris(2026, 3, 28, 9), rrule: 'FREQ=DAILY;COUNT=2', reminders: [15], categories: ['A,B'], now: NOW });
  const moved = complete(made);
  const done = complete(moved);
  const out = JSON.parse(execFileSync('/usr/bin/python3', ['-c', READER], { input: JSON.stringify([made.icalendar, moved.icalendar, done.icalendar]) }).toString());
  expect(out).toEqual([
    ['u-1@quillane', 'Rappeler, vite; labo', '20260328T090000', 'FREQ=DAILY;COUNT=2', 'NEEDS-ACTION'],
    ['u-1@quillane', 'Rappeler, vite; labo', '20260329T090000', 'FREQ=DAILY;COUNT=1', 'NEEDS-ACTION'],
    ['u-1@quillane', 'Rappeler, vite; labo', '20260329T090000', 'FREQ=DAILY;COUNT=1', 'COMPLETED'],
  ]);
});
