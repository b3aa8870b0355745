// The task record read from a stored VTODO, its creation, its modification by textual rewrite
// (everything the page does not use survives), and completion, which moves a repeating task on to
// its next occurrence. Pure.
import {
  addSeconds,
  allProperties,
  categoriesLines,
  dateTimeLine,
  escapeText,
  fieldsAsUtc,
  firstProperty,
  formatStamp,
  paramValue,
  parseComponents,
  parseDateTime,
  parseDuration,
  propertyText,
  readCategories,
  rewriteProperties,
  standaloneObject,
  textValue,
  writeObject,
  writeProperty,
  type CalendarDateTime,
  type ICalComponent,
} from '../calendar/ical';
import { alarmLines, readReminders, readReminderTimes, replaceReminders } from '../calendar/alarms';
import { PRODID } from '../calendar/events';
import { nextOccurrence } from '../calendar/recurrence';
import { toInstant } from '../calendar/zones';

export type TaskStatus = 'NEEDS-ACTION' | 'IN-PROCESS' | 'COMPLETED' | 'CANCELLED';

export interface TaskRecord {
  id: string;
  uid: string;
  calendarId: string;
  caldavHref: string | null;
  caldavEtag: string | null;
  summary: string;
  description: string | null;
  start: CalendarDateTime | null;
  due: CalendarDateTime | null;
  allDay: boolean;
  status: TaskStatus;
  percentComplete: number;
  priority: number;
  flagged: boolean;
  completed: CalendarDateTime | null;
  categories: string[];
  parentUid: string | null;
  rrule: string | null;
  reminders: number[];
  reminderTimes: CalendarDateTime[];
  sequence: number;
  icalendar: string;
}

export interface TaskSource {
  calendarId: string;
  caldavHref?: string | null;
  caldavEtag?: string | null;
}

export class InvalidCalendarTaskError extends Error {
  override name = 'InvalidCalendarTaskError';
}

export const TASK_MESSAGES = {
  uidRequired: 'Identifiant (UID) requis pour une tâche.',
  summaryRequired: 'Intitulé requis pour une tâche.',
  dueBeforeStart: "L'échéance d'une tâche ne peut précéder son début.",
  unreadableEdit: "L'objet iCalendar modifié est illisible — la tâche n'a pas été touchée.",
  noOwnUid: "L'objet iCalendar de cette tâche ne porte pas son propre UID — modification refusée.",
} as const;

const clamp = (n: number, low: number, high: number): number => Math.min(high, Math.max(low, Math.trunc(n)));

function wholeNumber(text: string | null | undefined): number | null {
  const t = (text ?? '').trim();
  return /^[+-]?\d+$/.test(t) ? Number(t) : null;
}

function readStatus(text: string | null): TaskStatus {
  const s = (text ?? '').toUpperCase();
  return s === 'COMPLETED' || s === 'CANCELLED' || s === 'IN-PROCESS' ? s : 'NEEDS-ACTION';
}

// The first RELATED-TO naming a parent (RELTYPE=PARENT, or no RELTYPE at all).
function readParent(c: ICalComponent, ownUid: string): string | null {
  for (const p of allProperties(c, 'RELATED-TO')) {
    const type = (paramValue(p, 'RELTYPE') ?? 'PARENT').trim().toUpperCase();
    if (type !== 'PARENT') continue;
    const v = (propertyText(p) ?? '').trim();
    if (v && v !== ownUid) return v;
  }
  return null;
}

function taskFrom(vtodo: ICalComponent, vcal: ICalComponent, source: TaskSource): TaskRecord | null {
  const uid = (textValue(vtodo, 'UID') ?? '').trim();
  if (!uid || firstProperty(vtodo, 'RECURRENCE-ID')) return null;
  const start = parseDateTime(firstProperty(vtodo, 'DTSTART'));
  let due = parseDateTime(firstProperty(vtodo, 'DUE'));
  const duration = firstProperty(vtodo, 'DURATION');
  if (!due && start && duration) {
    const seconds = parseDuration(duration.value);
    if (seconds !== null) due = addSeconds(start, seconds);
  }
  const status = readStatus(textValue(vtodo, 'STATUS'));
  const percent = wholeNumber(firstProperty(vtodo, 'PERCENT-COMPLETE')?.value);
  const priority = wholeNumber(firstProperty(vtodo, 'PRIORITY')?.value);
  const sequence = wholeNumber(firstProperty(vtodo, 'SEQUENCE')?.value);
  const rrule = (firstProperty(vtodo, 'RRULE')?.value ?? '').trim();
  return {
    id: uid,
    uid,
    calendarId: source.calendarId,
    caldavHref: source.caldavHref ?? null,
    caldavEtag: source.caldavEtag ?? null,
    summary: textValue(vtodo, 'SUMMARY') ?? '',
    description: textValue(vtodo, 'DESCRIPTION'),
    start,
    due,
    allDay: (due ?? start)?.dateOnly ?? false,
    status,
    percentComplete: status === 'COMPLETED' ? 100 : clamp(percent ?? 0, 0, 100),
    priority: clamp(priority ?? 0, 0, 9),
    flagged: (textValue(vtodo, 'X-QUILLANE-FLAGGED') ?? '').toUpperCase() === 'TRUE',
    completed: parseDateTime(firstProperty(vtodo, 'COMPLETED')),
    categories: readCategories(vtodo),
    parentUid: readParent(vtodo, uid),
    rrule: rrule || null,
    reminders: readReminders(vtodo, 'end'),
    reminderTimes: readReminderTimes(vtodo),
    sequence: Math.max(0, sequence ?? 0),
    icalendar: standaloneObject(vcal, [vtodo]),
  };
}

/** Every master VTODO with a UID in the text, as records of the given list. */
export function parseTasks(text: string, source: TaskSource): TaskRecord[] {
  const out: TaskRecord[] = [];
  for (const vcal of parseComponents(text)) {
    if (vcal.name !== 'VCALENDAR') continue;
    for (const c of vcal.components) {
      if (c.name !== 'VTODO') continue;
      const task = taskFrom(c, vcal, source);
      if (task) out.push(task);
    }
  }
  return out;
}

export function isOpenTask(t: Pick<TaskRecord, 'status'>): boolean {
  return t.status !== 'COMPLETED' && t.status !== 'CANCELLED';
}

/** The due as an instant: a date falls due at the UTC midnight after it. */
export function dueInstant(t: Pick<TaskRecord, 'due'>): number | null {
  if (!t.due) return null;
  return t.due.dateOnly ? fieldsAsUtc(t.due) + 86_400_000 : toInstant(t.due).instant;
}

export function isOverdue(t: Pick<TaskRecord, 'status' | 'due'>, now: number): boolean {
  const due = dueInstant(t);
  return isOpenTask(t) && due !== null && due <= now;
}

export interface NewTaskValues {
  calendarId: string;
  uid: string;
  summary: string;
  description?: string | null;
  start?: CalendarDateTime | null;
  due?: CalendarDateTime | null;
  status?: TaskStatus;
  percentComplete?: number;
  priority?: number;
  flagged?: boolean;
  categories?: string[];
  parentUid?: string | null;
  rrule?: string | null;
  reminders?: number[];
  now: number;
}

function checkTimes(start: CalendarDateTime | null | undefined, due: CalendarDateTime | null | undefined): void {
  if (start && due && toInstant(due).instant < toInstant(start).instant) throw new InvalidCalendarTaskError(TASK_MESSAGES.dueBeforeStart);
}

function textLines(name: string, v: string | null | undefined): string[] {
  const t = (v ?? '').trim();
  return t ? [`${name}:${escapeText(t)}`] : [];
}

function reparse(text: string, source: TaskSource, uid: string): TaskRecord {
  let parsed: TaskRecord | undefined;
  try {
    parsed = parseTasks(text, source).find((t) => t.uid === uid);
  } catch {
    parsed = undefined;
  }
  if (!parsed) throw new InvalidCalendarTaskError(TASK_MESSAGES.unreadableEdit);
  return parsed;
}

export function createTask(v: NewTaskValues): TaskRecord {
  const uid = v.uid.trim();
  const summary = v.summary.trim();
  if (!uid) throw new InvalidCalendarTaskError(TASK_MESSAGES.uidRequired);
  if (!summary) throw new InvalidCalendarTaskError(TASK_MESSAGES.summaryRequired);
  checkTimes(v.start, v.due);
  const status = v.status ?? 'NEEDS-ACTION';
  const percent = status === 'COMPLETED' ? 100 : clamp(v.percentComplete ?? 0, 0, 100);
  const priority = clamp(v.priority ?? 0, 0, 9);
  const stamp = formatStamp(v.now);
  const lines = ['BEGIN:VCALENDAR', `PRODID:${PRODID}`, 'VERSION:2.0', 'CALSCALE:GREGORIAN', 'BEGIN:VTODO'];
  lines.push(`UID:${escapeText(uid)}`, `DTSTAMP:${stamp}`, `CREATED:${stamp}`);
  if (v.start) lines.push(dateTimeLine('DTSTART', v.start));
  if (v.due) lines.push(dateTimeLine('DUE', v.due));
  lines.push(`SUMMARY:${escapeText(summary)}`, ...textLines('DESCRIPTION', v.description), `STATUS:${status}`);
  if (percent > 0) lines.push(`PERCENT-COMPLETE:${percent}`);
  if (status === 'COMPLETED') lines.push(`COMPLETED:${stamp}`);
  if (priority > 0) lines.push(`PRIORITY:${priority}`);
  if (v.flagged) lines.push('X-QUILLANE-FLAGGED:TRUE');
  lines.push(...categoriesLines(v.categories ?? []));
  const parent = (v.parentUid ?? '').trim();
  if (parent) lines.push(`RELATED-TO;RELTYPE=PARENT:${escapeText(parent)}`);
  const rule = (v.rrule ?? '').trim();
  if (rule) lines.push(`RRULE:${rule}`);
  lines.push(`LAST-MODIFIED:${stamp}`);
  if (v.due) lines.push(...alarmLines(v.reminders ?? [], summary, 'end'));
  lines.push('END:VTODO', 'END:VCALENDAR');
  return reparse(writeObject(lines), v, uid);
}

export interface TaskPatch {
  summary?: string;
  description?: string | null;
  start?: CalendarDateTime | null;
  due?: CalendarDateTime | null;
  priority?: number;
  flagged?: boolean;
  categories?: string[];
  rrule?: string | null;
  status?: TaskStatus;
  percentComplete?: number;
  reminders?: number[];
  /** The parent's UID; "" or null removes the parent link (other relations stay). */
  parentUid?: string | null;
}

function ownTodo(task: TaskRecord): { vcal: ICalComponent; vtodo: ICalComponent } | null {
  for (const vcal of parseComponents(task.icalendar)) {
    if (vcal.name !== 'VCALENDAR') continue;
    for (const c of vcal.components) {
      if (c.name === 'VTODO' && (textValue(c, 'UID') ?? '').trim() === task.uid && !firstProperty(c, 'RECURRENCE-ID')) return { vcal, vtodo: c };
    }
  }
  return null;
}

export function modifyTask(task: TaskRecord, patch: TaskPatch, now: number): TaskRecord {
  if (patch.summary !== undefined && !patch.summary.trim()) throw new InvalidCalendarTaskError(TASK_MESSAGES.summaryRequired);
  checkTimes(patch.start !== undefined ? patch.start : task.start, patch.due !== undefined ? patch.due : task.due);
  const own = ownTodo(task);
  if (!own) throw new InvalidCalendarTaskError(TASK_MESSAGES.noOwnUid);
  const stamp = formatStamp(now);
  const map = new Map<string, string[]>();
  if (patch.summary !== undefined) map.set('SUMMARY', textLines('SUMMARY', patch.summary));
  if (patch.description !== undefined) map.set('DESCRIPTION', textLines('DESCRIPTION', patch.description));
  if (patch.start !== undefined) map.set('DTSTART', patch.start ? [dateTimeLine('DTSTART', patch.start)] : []);
  if (patch.due !== undefined) {
    map.set('DUE', patch.due ? [dateTimeLine('DUE', patch.due)] : []);
    map.set('DURATION', []);
  }
  if (patch.priority !== undefined) {
    const p = clamp(patch.priority, 0, 9);
    map.set('PRIORITY', p > 0 ? [`PRIORITY:${p}`] : []);
  }
  if (patch.flagged !== undefined) map.set('X-QUILLANE-FLAGGED', patch.flagged ? ['X-QUILLANE-FLAGGED:TRUE'] : []);
  if (patch.categories !== undefined) map.set('CATEGORIES', categoriesLines(patch.categories));
  if (patch.rrule !== undefined) {
    const r = (patch.rrule ?? '').trim();
    map.set('RRULE', r ? [`RRULE:${r}`] : []);
  }
  if (patch.status !== undefined) {
    map.set('STATUS', [`STATUS:${patch.status}`]);
    map.set('COMPLETED', patch.status === 'COMPLETED' ? [`COMPLETED:${stamp}`] : []);
  }
  const percent = patch.status === 'COMPLETED' ? 100 : patch.percentComplete !== undefined ? clamp(patch.percentComplete, 0, 100) : patch.status === 'NEEDS-ACTION' ? 0 : undefined;
  if (percent !== undefined) map.set('PERCENT-COMPLETE', percent > 0 ? [`PERCENT-COMPLETE:${percent}`] : []);
  if (patch.parentUid !== undefined) {
    const others = allProperties(own.vtodo, 'RELATED-TO').filter((p) => (paramValue(p, 'RELTYPE') ?? 'PARENT').trim().toUpperCase() !== 'PARENT').map(writeProperty);
    const parent = (patch.parentUid ?? '').trim();
    map.set('RELATED-TO', [...(parent ? [`RELATED-TO;RELTYPE=PARENT:${escapeText(parent)}`] : []), ...others]);
  }
  map.set('SEQUENCE', [`SEQUENCE:${task.sequence + 1}`]);
  map.set('DTSTAMP', [`DTSTAMP:${stamp}`]);
  map.set('LAST-MODIFIED', [`LAST-MODIFIED:${stamp}`]);
  let lines = rewriteProperties(own.vtodo.rawLines, map);
  const dueAfter = patch.due !== undefined ? patch.due : task.due;
  // End-anchored reminders need a due: removing the due removes them.
  if (patch.reminders !== undefined || (patch.due === null && task.due !== null)) {
    lines = replaceReminders(lines, dueAfter ? (patch.reminders ?? task.reminders) : [], patch.summary ?? task.summary, 'end');
  }
  const text = standaloneObject(own.vcal, [{ ...own.vtodo, rawLines: lines }]);
  return reparse(text, task, task.uid);
}

/** The rule with its COUNT lowered by one, never below 1; unchanged without a COUNT. */
export function countedDown(rule: string): string {
  return rule.replace(/(^|;)COUNT=(\d+)/i, (_m, lead: string, n: string) => `${lead}COUNT=${Math.max(1, Number(n) - 1)}`);
}

/**
 * The patch that completes or reopens a task. A repeating task being completed moves on to its
 * next occurrence instead: start and due shift by the same wall-clock amount, so that a task due
 * at 09:00 stays at 09:00 across a change of summer time.
 */
export function completionPatch(task: TaskRecord): TaskPatch {
  if (!isOpenTask(task)) return { status: 'NEEDS-ACTION' };
  const anchor = task.start ?? task.due;
  if (task.rrule && anchor) {
    const next = nextOccurrence(anchor, task.rrule);
    if (next) {
      const shift = Math.round((fieldsAsUtc(next) - fieldsAsUtc(anchor)) / 1000);
      const patch: TaskPatch = { status: 'NEEDS-ACTION', percentComplete: 0, rrule: countedDown(task.rrule) };
      if (task.start) patch.start = addSeconds(task.start, shift);
      if (task.due) patch.due = addSeconds(task.due, shift);
      return patch;
    }
  }
  return { status: 'COMPLETED' };
}
