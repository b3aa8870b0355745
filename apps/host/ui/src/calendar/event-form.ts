// The event editor's form values: drawn from an event, read back from the typed fields, and
// turned into the start, end, rule, reminders and attendees to write. Pure.
import { isCalendarAddress, isPrivate, type CalendarEvent, type CalendarParticipant } from './events';
import type { AvailabilitySlot } from './queries';
import type { CalendarDateTime } from './ical';
import { readDay } from './days';
import { readClock, clockText } from './options';
import { fieldsInZone, resolveTimeZone, toInstant } from './zones';

export type RepeatChoice = 'none' | 'daily' | 'weekly' | 'monthly' | 'yearly' | 'keep';
export type ReminderChoice = 'none' | 'atTime' | 'm5' | 'm15' | 'm30' | 'h1' | 'd1' | 'keep';

export const REPEAT_CHOICES: readonly RepeatChoice[] = ['none', 'daily', 'weekly', 'monthly', 'yearly', 'keep'];
export const REMINDER_CHOICES: readonly ReminderChoice[] = ['none', 'atTime', 'm5', 'm15', 'm30', 'h1', 'd1', 'keep'];
const REMINDER_MINUTES: Readonly<Record<Exclude<ReminderChoice, 'keep'>, number[]>> = {
  none: [], atTime: [0], m5: [5], m15: [15], m30: [30], h1: [60], d1: [1440],
};

export interface EventFormValues {
  summary: string;
  startDay: string;
  endDay: string;
  startTime: string;
  endTime: string;
  allDay: boolean;
  timeZone: string;
  location: string;
  url: string;
  description: string;
  calendarId: string;
  repeat: RepeatChoice;
  reminder: ReminderChoice;
  showAs: 'busy' | 'free';
  privacy: 'public' | 'private';
  categories: string;
  attendees: string;
}

export function repeatChoice(rrule: string | null): RepeatChoice {
  if (!rrule || !rrule.trim()) return 'none';
  const m = /^FREQ=(DAILY|WEEKLY|MONTHLY|YEARLY)$/i.exec(rrule.trim());
  return m ? (m[1]!.toLowerCase() as RepeatChoice) : 'keep';
}

export function repeatRule(choice: RepeatChoice): string | null {
  return choice === 'none' || choice === 'keep' ? null : `FREQ=${choice.toUpperCase()}`;
}

export function reminderChoice(minutes: readonly number[]): ReminderChoice {
  if (minutes.length === 0) return 'none';
  if (minutes.length > 1) return 'keep';
  const found = (Object.entries(REMINDER_MINUTES) as Array<[ReminderChoice, number[]]>).find(([, list]) => list.length === 1 && list[0] === minutes[0]);
  return found ? found[0] : 'keep';
}

export function reminderMinutes(choice: ReminderChoice): number[] | null {
  return choice === 'keep' ? null : [...REMINDER_MINUTES[choice]];
}

const pad = (n: number): string => String(n).padStart(2, '0');
const dayOfFields = (f: { year: number; month: number; day: number }): string => `${String(f.year).padStart(4, '0')}-${pad(f.month)}-${pad(f.day)}`;

function addDaysText(day: string, n: number): string {
  const d = new Date(`${day}T12:00:00Z`);
  d.setUTCDate(d.getUTCDate() + n);
  return d.toISOString().slice(0, 10);
}

export function deviceZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}

export function defaultValues(day: string, calendarId: string, zone: string): EventFormValues {
  return {
    summary: '', startDay: day, endDay: day, startTime: '09:00', endTime: '09:30', allDay: false, timeZone: zone,
    location: '', url: '', description: '', calendarId, repeat: 'none', reminder: 'm15', showAs: 'busy', privacy: 'public',
    categories: '', attendees: '',
  };
}

/** Thirty minutes after a start time, at most 23:59. */
export function halfHourAfter(time: string): string {
  const m = readClock(time);
  return m === null ? '09:30' : clockText(Math.min(1439, m + 30));
}

/** One hour after a slot's hour with the same minutes (hour at most 23), or 23:59 from 23:00 on. */
export function hourAfter(time: string): string {
  const m = readClock(time);
  if (m === null) return '10:00';
  return m >= 23 * 60 ? '23:59' : clockText(m + 60);
}

function readingOf(instant: number, zone: string | null): { day: string; time: string } {
  if (zone) {
    const f = fieldsInZone(instant, zone);
    return { day: dayOfFields(f), time: `${pad(f.hour)}:${pad(f.minute)}` };
  }
  const d = new Date(instant);
  return { day: dayOfFields({ year: d.getFullYear(), month: d.getMonth() + 1, day: d.getDate() }), time: `${pad(d.getHours())}:${pad(d.getMinutes())}` };
}

/** The form's values for an existing event (or occurrence copy). */
export function valuesFromEvent(e: CalendarEvent, device: string): EventFormValues {
  const common = {
    summary: e.summary,
    location: e.location ?? '',
    url: e.url ?? '',
    description: e.description ?? '',
    calendarId: e.calendarId,
    repeat: repeatChoice(e.rrule),
    reminder: reminderChoice(e.reminders),
    showAs: e.transparency === 'TRANSPARENT' ? ('free' as const) : ('busy' as const),
    privacy: isPrivate(e) ? ('private' as const) : ('public' as const),
    categories: e.categories.join(', '),
    attendees: e.attendees.map((a) => a.email).join(', '),
  };
  if (e.allDay) {
    const startDay = dayOfFields(e.start);
    const endExclusive = e.end ? dayOfFields(e.end) : null;
    const last = endExclusive ? addDaysText(endExclusive, -1) : startDay;
    return { ...common, allDay: true, startDay, endDay: last < startDay ? startDay : last, startTime: '09:00', endTime: '09:30', timeZone: device };
  }
  const zone = e.start.tzid ? resolveTimeZone(e.start.tzid) : e.start.utc ? 'UTC' : null;
  const start = toInstant(e.start).instant;
  const end = e.end ? toInstant(e.end).instant : start + 30 * 60_000;
  const a = readingOf(start, zone);
  const b = readingOf(end, zone);
  return { ...common, allDay: false, startDay: a.day, startTime: a.time, endDay: b.day, endTime: b.time, timeZone: zone ?? device };
}

type FieldReader = (name: string) => string | boolean | undefined;

/** The typed values over the previous ones: empty choices and unknown values keep the previous. */
export function readForm(field: FieldReader, previous: EventFormValues): EventFormValues {
  const text = (name: string): string | undefined => {
    const v = field(name);
    return typeof v === 'string' ? v : undefined;
  };
  const keepIfEmpty = (name: keyof EventFormValues, valid: (v: string) => boolean = () => true): string => {
    const v = text(name);
    return v !== undefined && v.trim() !== '' && valid(v.trim()) ? v.trim() : (previous[name] as string);
  };
  const typed = (name: keyof EventFormValues): string => text(name) ?? (previous[name] as string);
  const allDay = field('allDay');
  const zoneText = text('timeZone');
  const zone = zoneText && zoneText.trim() && resolveTimeZone(zoneText.trim()) ? zoneText.trim() : previous.timeZone;
  return {
    summary: typed('summary'),
    startDay: keepIfEmpty('startDay', (v) => readDay(v) !== null),
    endDay: keepIfEmpty('endDay', (v) => readDay(v) !== null),
    startTime: keepIfEmpty('startTime', (v) => readClock(v) !== null),
    endTime: keepIfEmpty('endTime', (v) => readClock(v) !== null),
    allDay: typeof allDay === 'boolean' ? allDay : previous.allDay,
    timeZone: zone,
    location: typed('location'),
    url: typed('url'),
    description: typed('description'),
    calendarId: keepIfEmpty('calendarId'),
    repeat: keepIfEmpty('repeat', (v) => (REPEAT_CHOICES as readonly string[]).includes(v)) as RepeatChoice,
    reminder: keepIfEmpty('reminder', (v) => (REMINDER_CHOICES as readonly string[]).includes(v)) as ReminderChoice,
    showAs: keepIfEmpty('showAs', (v) => v === 'busy' || v === 'free') as 'busy' | 'free',
    privacy: keepIfEmpty('privacy', (v) => v === 'public' || v === 'private') as 'public' | 'private',
    categories: typed('categories'),
    attendees: typed('attendees'),
  };
}

function dateFields(day: string): { year: number; month: number; day: number } {
  const c = readDay(day);
  if (!c) throw new RangeError(day);
  return c;
}

/** The start and end to write: timed in the form's zone (floating without one), or all-day with the exclusive end. */
export function timesFromValues(v: EventFormValues): { start: CalendarDateTime; end: CalendarDateTime } {
  if (v.allDay) {
    const last = v.endDay > v.startDay ? v.endDay : v.startDay;
    const date = (day: string): CalendarDateTime => ({ ...dateFields(day), hour: 0, minute: 0, second: 0, dateOnly: true, utc: false, tzid: null });
    return { start: date(v.startDay), end: date(addDaysText(last, 1)) };
  }
  const zone = v.timeZone.trim();
  const utc = /^(Etc\/)?(UTC|GMT|Zulu|UCT)$/i.test(zone);
  const at = (day: string, time: string): CalendarDateTime => {
    const m = readClock(time) ?? 0;
    return { ...dateFields(day), hour: Math.min(23, Math.floor(m / 60)), minute: Math.min(59, m % 60), second: 0, dateOnly: false, utc, tzid: utc || !zone ? null : zone };
  };
  return { start: at(v.startDay, v.startTime), end: at(v.endDay, v.endTime) };
}

/** The attendee field as addresses: lower-cased, without the organizer, without repeats; null when one is invalid. */
export function parseAttendees(text: string, organizer: string | null): string[] | null {
  const own = organizer?.trim().toLowerCase() ?? null;
  const out: string[] = [];
  for (const part of text.split(/[,;\r\n]/)) {
    const a = part.trim().toLowerCase();
    if (!a || a === own) continue;
    if (!isCalendarAddress(a)) return null;
    if (!out.includes(a)) out.push(a);
  }
  return out;
}

/** The attendee records to write: each keeps its known name and answer; new ones wait for theirs. */
export function attendeeRecords(addresses: readonly string[], previous: readonly CalendarParticipant[]): CalendarParticipant[] {
  return addresses.map((email) => {
    const known = previous.find((p) => p.email.toLowerCase() === email);
    return known ? { ...known, email } : { email, name: null, partstat: 'NEEDS-ACTION' };
  });
}

/** Day shift of a drop: both ends move by the days between the two days. */
export function shiftValues(v: EventFormValues, days: number): EventFormValues {
  return { ...v, startDay: addDaysText(v.startDay, days), endDay: addDaysText(v.endDay, days) };
}

/** The editor as the model holds it. */
export interface EventEditorState {
  eventId?: string;
  values: EventFormValues;
  series: boolean;
  occurrence?: string;
  scope: 'occurrence' | 'series';
  organized: boolean;
  attendeeStatuses: CalendarParticipant[];
  blocked?: 'readOnly' | 'remote';
  invalid: boolean;
  attendeesInvalid: boolean;
  urlInvalid: boolean;
  availability?: { slots: AvailabilitySlot[]; day: string; pending: boolean; limited?: 'local' | 'server' };
  pending: boolean;
}
