// The task editor's values: drawn from a task, read back from the typed fields, and turned into
// the due, start, rule and reminders to write. Pure.
import { readDay } from '../calendar/days';
import { cleanCategories, type CalendarDateTime } from '../calendar/ical';
import { REMINDER_CHOICES, REPEAT_CHOICES, reminderChoice, reminderMinutes, repeatChoice, repeatRule, type ReminderChoice, type RepeatChoice } from '../calendar/event-form';
import { readClock } from '../calendar/options';
import { fieldsInZone } from '../calendar/zones';
import { toInstant } from '../calendar/zones';
import type { TaskPatch, TaskRecord } from './task-record';

export interface TaskFormValues {
  summary: string;
  description: string;
  startDay: string;
  dueDay: string;
  dueTime: string;
  priority: number;
  percentComplete: number;
  calendarId: string;
  parentUid: string;
  repeat: RepeatChoice;
  reminder: ReminderChoice;
  categories: string;
}

const pad = (n: number): string => String(n).padStart(2, '0');
const dayText = (d: CalendarDateTime): string => `${String(d.year).padStart(4, '0')}-${pad(d.month)}-${pad(d.day)}`;

export function emptyTaskValues(calendarId: string): TaskFormValues {
  return { summary: '', description: '', startDay: '', dueDay: '', dueTime: '', priority: 0, percentComplete: 0, calendarId, parentUid: '', repeat: 'none', reminder: 'none', categories: '' };
}

/** The values of a task as the editor shows them; timed values read in the device's zone. */
export function valuesFromTask(t: TaskRecord, zone: string): TaskFormValues {
  const local = (d: CalendarDateTime): CalendarDateTime => (d.dateOnly ? d : fieldsInZone(toInstant(d).instant, zone));
  const due = t.due ? local(t.due) : null;
  return {
    summary: t.summary,
    description: t.description ?? '',
    startDay: t.start ? dayText(local(t.start)) : '',
    dueDay: due ? dayText(due) : '',
    dueTime: due && !due.dateOnly ? `${pad(due.hour)}:${pad(due.minute)}` : '',
    priority: t.priority,
    percentComplete: t.percentComplete,
    calendarId: t.calendarId,
    parentUid: t.parentUid ?? '',
    repeat: repeatChoice(t.rrule),
    reminder: reminderChoice(t.reminders),
    categories: t.categories.join(', '),
  };
}

export type FieldReader = (name: string) => string | boolean | undefined;

function whole(v: string | boolean | undefined, low: number, high: number, previous: number): number {
  const t = typeof v === 'string' ? v.trim() : '';
  if (!/^[+-]?\d+$/.test(t)) return previous;
  return Math.min(high, Math.max(low, Number(t)));
}

/** The typed values: the due time only with a due day; unknown choices keep the previous ones. */
export function readTaskForm(field: FieldReader, previous: TaskFormValues, editing: boolean): TaskFormValues {
  const text = (name: string): string => {
    const v = field(name);
    return typeof v === 'string' ? v : '';
  };
  const dueDay = text('dueDay');
  const repeat = text('repeat') as RepeatChoice;
  const reminder = text('reminder') as ReminderChoice;
  return {
    summary: text('summary'),
    description: text('description'),
    startDay: text('startDay'),
    dueDay,
    dueTime: dueDay ? text('dueTime') : '',
    priority: whole(field('priority'), 0, 9, previous.priority),
    percentComplete: whole(field('percentComplete'), 0, 100, previous.percentComplete),
    calendarId: editing ? previous.calendarId : text('calendarId') || previous.calendarId,
    parentUid: text('parentUid'),
    repeat: REPEAT_CHOICES.includes(repeat) ? repeat : previous.repeat,
    reminder: REMINDER_CHOICES.includes(reminder) ? reminder : previous.reminder,
    categories: text('categories'),
  };
}

export interface TaskTimes {
  start: CalendarDateTime | null;
  due: CalendarDateTime | null;
  /** undefined: the rule stays as it is. */
  rrule: string | null | undefined;
  /** undefined: the reminders stay as they are. */
  reminders: number[] | undefined;
}

function dateOf(day: string): CalendarDateTime | null {
  const c = readDay(day);
  return c ? { year: c.year, month: c.month, day: c.day, hour: 0, minute: 0, second: 0, dateOnly: true, utc: false, tzid: null } : null;
}

/** The due (a date, or with a time a value in the device's zone), the start, the rule and the reminders. */
export function taskTimes(v: TaskFormValues, zone: string): TaskTimes {
  const dueDate = dateOf(v.dueDay);
  const clock = dueDate ? readClock(v.dueTime) : null;
  const timed = (d: CalendarDateTime, minutes: number): CalendarDateTime => ({ ...d, hour: Math.floor(minutes / 60), minute: minutes % 60, dateOnly: false, tzid: zone });
  const due = dueDate && clock !== null ? timed(dueDate, clock) : dueDate;
  const startDate = dateOf(v.startDay);
  const start = startDate && due && !due.dateOnly ? timed(startDate, 0) : startDate;
  const rrule = v.repeat === 'keep' ? undefined : due ? repeatRule(v.repeat) : null;
  return { start, due, rrule, reminders: reminderMinutes(v.reminder) ?? undefined };
}

export function categoryList(text: string): string[] {
  return cleanCategories(text.split(','));
}

/** The patch of an existing task: only what the form changed. */
export function taskPatch(task: TaskRecord, v: TaskFormValues, zone: string): TaskPatch {
  const times = taskTimes(v, zone);
  const before = valuesFromTask(task, zone);
  const patch: TaskPatch = { summary: v.summary, description: v.description, due: times.due, priority: v.priority, percentComplete: v.percentComplete };
  if (v.startDay !== before.startDay || Boolean(times.start?.dateOnly) !== Boolean(times.due?.dateOnly)) patch.start = times.start;
  if (times.rrule !== undefined) patch.rrule = times.rrule;
  if (times.reminders !== undefined) patch.reminders = times.reminders;
  const categories = categoryList(v.categories);
  if (categories.join('\n') !== task.categories.join('\n')) patch.categories = categories;
  if (v.parentUid !== before.parentUid) patch.parentUid = v.parentUid;
  return patch;
}
