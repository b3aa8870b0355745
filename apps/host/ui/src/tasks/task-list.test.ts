import { describe, expect, test } from 'vitest';
import { filterCounts, searchTasks, sortTasks, taskRows } from './task-list';
import { readTaskForm, taskTimes, emptyTaskValues } from './task-form';
import { parseTasks, type TaskRecord } from './task-record';
import { priorityBucket } from './views/tasks-view';

const NOW = Date.UTC(2026, 2, 27, 12);
function task(uid: string, lines: string[]): TaskRecord {
  const text = ['BEGIN:VCALENDAR', 'VERSION:2.0', 'BEGIN:VTODO', `UID:${uid}`, `SUMMARY:${uid}`, ...lines, 'END:VTODO', 'END:VCALENDAR', ''].join('\r\n');
  return parseTasks(text, { calendarId: 'l' })[0]!;
}
const uids = (list: readonly TaskRecord[]): string[] => list.map((t) => t.uid);

describe('sorting', () => {
  const tasks = [
    task('b-sans-echeance', ['PRIORITY:1']),
    task('a-fait', ['STATUS:COMPLETED', 'DUE;VALUE=DATE:20260101']),
    task('c-demain', ['DUE;VALUE=DATE:20260328', 'PRIORITY:9']),
    task('d-demain-haute', ['DUE;VALUE=DATE:20260328', 'PRIORITY:2']),
    task('e-demain-sans-priorite', ['DUE;VALUE=DATE:20260328']),
    task('tache 10', ['DUE;VALUE=DATE:20260401']),
    task('Tache 9', ['DUE;VALUE=DATE:20260402']),
  ];
  test.each([
    ['due', ['d-demain-haute', 'c-demain', 'e-demain-sans-priorite', 'tache 10', 'Tache 9', 'b-sans-echeance', 'a-fait']],
    ['priority', ['b-sans-echeance', 'd-demain-haute', 'c-demain', 'e-demain-sans-priorite', 'tache 10', 'Tache 9', 'a-fait']],
    ['title', ['b-sans-echeance', 'c-demain', 'd-demain-haute', 'e-demain-sans-priorite', 'Tache 9', 'tache 10', 'a-fait']],
  ] as const)('by %s, open tasks first (priority 0 counts as 10)', (sort, expected) => {
    expect(uids(sortTasks(tasks, sort, 'fr'))).toEqual(expected);
  });
});

describe('filters and search', () => {
  const tasks = [
    task('ouverte', []),
    task('plus-tard', ['DTSTART:20260401T080000Z']),
    task('faite', ['STATUS:COMPLETED']),
    task('annulee', ['STATUS:CANCELLED', 'DESCRIPTION:Ordonnance à renouveler', 'CATEGORIES:Pharmacie']),
  ];
  test('each filter counts what passes it', () => {
    expect(filterCounts(tasks, NOW)).toEqual({ open: 2, current: 1, all: 4 });
  });
  test.each([
    ['ORDONNANCE pharmacie', ['annulee']],
    ['ordonnance cabinet', []],
    ['  ', ['ouverte', 'plus-tard', 'faite', 'annulee']],
  ])('the search "%s" ignores case, accents and the filter', (query, expected) => {
    expect(uids(searchTasks(tasks, query))).toEqual(expected);
  });
});

test('subtasks: one level under a shown parent, deeper ones not drawn, an orphan at the top', () => {
  const rows = taskRows([
    task('parent', []),
    task('enfant', ['RELATED-TO:parent']),
    task('petit-enfant', ['RELATED-TO;RELTYPE=PARENT:enfant']),
    task('orphelin', ['RELATED-TO:absent']),
  ]);
  expect(rows.map((r) => [r.task.uid, uids(r.children)])).toEqual([['parent', ['enfant']], ['orphelin', []]]);
});

test.each([[0, 0], [1, 1], [3, 1], [4, 1], [5, 5], [6, 9], [7, 9], [9, 9]])('priority %i shows in bucket %i', (p, bucket) => {
  expect(priorityBucket(p)).toBe(bucket);
});

describe('the editor form', () => {
  const previous = { ...emptyTaskValues('l'), priority: 5, percentComplete: 20, repeat: 'weekly' as const };
  const reader = (fields: Record<string, string>) => (name: string) => fields[name];
  test('the due time needs a due day; bad numbers and unknown choices keep the previous values', () => {
    const v = readTaskForm(reader({ summary: ' A ', dueDay: '', dueTime: '10:00', priority: 'haute', percentComplete: '250', repeat: 'hourly', reminder: 'm15', calendarId: 'autre' }), previous, true);
    expect([v.dueTime, v.priority, v.percentComplete, v.repeat, v.reminder, v.calendarId]).toEqual(['', 5, 100, 'weekly', 'm15', 'l']);
  });
  test.each([
    ['a date due', { dueDay: '2026-03-28', startDay: '2026-03-27', repeat: 'daily' }, { due: true, startTimed: false, rrule: 'FREQ=DAILY' }],
    ['a timed due puts the start at midnight in the zone', { dueDay: '2026-03-28', dueTime: '09:30', startDay: '2026-03-27', repeat: 'none' }, { due: false, startTimed: true, rrule: null }],
    ['no due drops the repetition', { dueDay: '', startDay: '', repeat: 'daily' }, { due: null, startTimed: null, rrule: null }],
    ['no due keeps a repetition shown as kept', { dueDay: '', startDay: '', repeat: 'keep' }, { due: null, startTimed: null, rrule: undefined }],
  ] as const)('%s', (_name, over, expected) => {
    const times = taskTimes({ ...emptyTaskValues('l'), ...over }, 'Europe/Paris');
    expect({ due: times.due ? times.due.dateOnly : null, startTimed: times.start ? !times.start.dateOnly : null, rrule: times.rrule }).toEqual(expected);
  });
});
