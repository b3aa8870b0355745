import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { eventReminderNotice, taskReminderNotice } from '../desktop/reminders';
import { createAppLocaleStore } from '../i18n';
import { listAllTasks } from '../tasks/tasks-controller';
import { createEvent } from './events';
import { parseDateTimeText } from './ical';
import type { DueReminder, DueTaskReminder } from './queries';
import { createPageReminders, startRemindersAfter } from './reminders';

const START = Date.UTC(2026, 11, 19, 15, 0, 0);
const at = (text: string) => parseDateTimeText(text, false, null)!;
const vtodo = (uid: string, lines: string[]): string =>
  ['BEGIN:VCALENDAR', 'VERSION:2.0', 'PRODID:-//Essai//FR', 'BEGIN:VTODO', `UID:${uid}`, ...lines, 'END:VTODO', 'END:VCALENDAR', ''].join('\r\n');
const alarm = (minutes: number) => ['BEGIN:VALARM', 'ACTION:DISPLAY', 'DESCRIPTION:Rappel', `TRIGGER;RELATED=END:-PT${minutes}M`, 'END:VALARM'];

// The agent's side as the loop reads it: one list of tasks and one calendar, with revisions.
function agent() {
  const tasks = [
    // Due 15:10, reminded 15 min before: 14:55, after the stored 14:50, so at start.
    vtodo('ordonnance@essai', ['SUMMARY:Renouveler l’ordonnance', 'DUE:20261219T151000Z', ...alarm(15)]),
    // Due 15:20, reminded 18 min before: 15:02, on the third run.
    vtodo('labo@essai', ['SUMMARY:Rappeler le laboratoire', 'DUE:20261219T152000Z', ...alarm(18)]),
    // Done: never reminded.
    vtodo('fait@essai', ['SUMMARY:Commande', 'STATUS:COMPLETED', 'DUE:20261219T151000Z', ...alarm(12)]),
  ];
  const event = createEvent({ calendarId: 'cal', uid: 'visite@essai', summary: 'Visite', start: at('20261219T153000Z'), end: at('20261219T160000Z'), reminders: [28], now: START });
  const calls: string[] = [];
  const call = async (method: string, params: Record<string, unknown>): Promise<unknown> => {
    calls.push(method);
    switch (method) {
      case 'taskListList': return [{ id: 'quillane.local.tasks', displayName: 'Quillane' }];
      case 'taskList': return params['calendarId'] === 'quillane.local.tasks' ? tasks.map((icalendar, i) => ({ id: `t${i}`, icalendar })) : [];
      case 'taskRevision': return { revision: 'r1' };
      case 'calendarList': return [{ id: 'cal', displayName: 'Cabinet' }];
      case 'calendarEventList': return [event];
      case 'calendarRevision': return 'r1';
      default: throw new Error(`méthode inattendue : ${method}`);
    }
  };
  return { call, calls };
}

describe('the reminder loop', () => {
  beforeEach(() => vi.useFakeTimers({ now: START }));
  afterEach(() => vi.useRealTimers());

  it('runs once the settings are read, then every 30 s, announcing each task and event reminder once', async () => {
    const { call, calls } = agent();
    const group: Record<string, unknown> = { remindersNotifiedUntil: '2026-12-19T14:50:00.000Z' };
    const heard: string[] = [];
    const stamp = (kind: string, due: readonly (DueReminder | DueTaskReminder)[]) =>
      heard.push(`${new Date(Date.now()).toISOString().slice(11, 19)} ${kind} ${due.map((d) => d.summary).join(', ')}`);
    let settingsRead!: () => void;
    const scheduler = createPageReminders({
      call,
      listTasks: () => listAllTasks(call),
      readGroup: async () => group,
      writeGroup: async (patch) => void Object.assign(group, patch),
      onEvents: (due) => stamp('rendez-vous', due),
      onTasks: (due) => stamp('tâches', due),
    });
    const stop = startRemindersAfter(new Promise<void>((r) => (settingsRead = r)), scheduler);
    await vi.advanceTimersByTimeAsync(45_000);
    expect(calls).toEqual([]);
    settingsRead();
    // Started at 15:00:45: the 14:55 reminder at once; those of 15:02 (a task's and the event's) on the run at 15:02:15.
    await vi.advanceTimersByTimeAsync(0);
    expect(heard).toEqual(['15:00:45 tâches Renouveler l’ordonnance']);
    expect(group['remindersNotifiedUntil']).toBe('2026-12-19T15:00:45.000Z');
    await vi.advanceTimersByTimeAsync(30_000);
    expect(heard).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(30_000 * 4);
    expect(heard).toEqual(['15:00:45 tâches Renouveler l’ordonnance', '15:02:15 rendez-vous Visite', '15:02:15 tâches Rappeler le laboratoire']);
    expect(group['remindersNotifiedUntil']).toBe('2026-12-19T15:02:15.000Z');
    // The revisions never moved: each side was listed once over six runs.
    expect(calls.filter((m) => m === 'taskList' || m === 'calendarEventList')).toEqual(['calendarEventList', 'taskList']);
    expect(calls.filter((m) => m === 'taskRevision')).toHaveLength(6);
    stop();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(calls.filter((m) => m === 'taskRevision')).toHaveLength(6);
  });

  it('a pass whose settings cannot be read decides nothing: the next one notifies from the stored instant', async () => {
    const { call } = agent();
    let readable = false;
    const heard: string[] = [];
    const scheduler = createPageReminders({
      call,
      listTasks: () => listAllTasks(call),
      readGroup: async () => {
        if (!readable) throw new Error('agent local arrêté');
        return { remindersNotifiedUntil: '2026-12-19T14:50:00.000Z' };
      },
      writeGroup: async () => undefined,
      onEvents: () => undefined,
      onTasks: (due) => heard.push(...due.map((d) => d.summary)),
    });
    const stop = startRemindersAfter(Promise.resolve(), scheduler);
    await vi.advanceTimersByTimeAsync(0);
    expect(heard).toEqual([]);
    readable = true;
    await vi.advanceTimersByTimeAsync(30_000);
    expect(heard).toEqual(['Renouveler l’ordonnance']);
    stop();
  });

  it('never starts when stopped before the settings were read', async () => {
    const { call, calls } = agent();
    let settingsRead!: () => void;
    const scheduler = createPageReminders({ call, listTasks: () => listAllTasks(call), readGroup: async () => undefined, writeGroup: async () => undefined, onEvents: () => undefined, onTasks: () => undefined });
    const stop = startRemindersAfter(new Promise<void>((r) => (settingsRead = r)), scheduler);
    stop();
    settingsRead();
    await vi.advanceTimersByTimeAsync(90_000);
    expect(calls).toEqual([]);
  });
});

describe('reminder notices', () => {
  const locale = createAppLocaleStore();
  const texts = { locale: 'fr', t: (k: string, p?: Readonly<Record<string, string | number>>) => locale.t(k, p), plural: (k: string, n: number) => locale.plural(k, n) };
  const start = Date.UTC(2026, 11, 19, 15, 30);
  const time = new Intl.DateTimeFormat('fr', { timeStyle: 'short' }).format(start);
  const event = (over: Partial<DueReminder> = {}): DueReminder => ({ eventId: 'e', calendarId: 'c', uid: 'e@x', summary: 'Visite', private: false, start, allDay: false, minutesBefore: 30, dueAt: start - 1_800_000, ...over });
  const task = (over: Partial<DueTaskReminder> = {}): DueTaskReminder => ({ taskId: 't', calendarId: 'c', uid: 't@x', summary: 'Rendre le rapport', due: start, allDay: false, minutesBefore: 5, dueAt: start - 300_000, ...over });

  it.each<[string, DueReminder[], boolean, string]>([
    ['one event, previews on', [event()], true, `Visite — ${time}`],
    ['an untitled event', [event({ summary: '  ' })], true, `Sans intitulé — ${time}`],
    ['an all-day event: its date, read in UTC', [event({ allDay: true, start: Date.UTC(2026, 11, 24) })], true, 'Visite — 24 déc. 2026'],
    ['a private event is never named', [event({ private: true })], true, '1 rendez-vous à venir'],
    ['previews off', [event()], false, '1 rendez-vous à venir'],
    ['two events', [event(), event({ eventId: 'f' })], true, '2 rendez-vous à venir'],
  ])('event: %s', (_what, due, previews, body) => {
    expect(eventReminderNotice(texts, due, previews)).toEqual({ tag: 'quillane-agenda-reminder', title: 'Rappel de rendez-vous', body });
  });

  it.each<[string, DueTaskReminder[], boolean, string]>([
    ['one task, previews on', [task()], true, `Rendre le rapport — ${time}`],
    ['an untitled task', [task({ summary: '' })], true, `Sans intitulé — ${time}`],
    ['a task due on a day', [task({ allDay: true, due: Date.UTC(2026, 11, 24) })], true, 'Rendre le rapport — 24 déc. 2026'],
    ['previews off', [task()], false, '1 tâche arrive à échéance'],
    ['three tasks', [task(), task(), task()], true, '3 tâches arrivent à échéance'],
  ])('task: %s', (_what, due, previews, body) => {
    expect(taskReminderNotice(texts, due, previews)).toEqual({ tag: 'quillane-task-reminder', title: 'Rappel de tâche', body });
  });
});
