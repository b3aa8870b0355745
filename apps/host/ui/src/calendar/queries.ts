// Time queries over events: reminders that fall due, busy time, free meeting slots and search.
// All pure; times are milliseconds.
import { isPrivate } from './events';
import type { CalendarEvent } from './events';
import type { CalendarDateTime } from './ical';
import { expandEvents } from './recurrence';
import type { EventOccurrence, TimeRange } from './recurrence';
import { toInstant } from './zones';

export const REMINDER_LATENESS_MS = 3600000;
export const REMINDER_LOOKAHEAD_MS = 14 * 3600000;
export const SEARCH_LIMIT = 200;

export interface DueReminder {
  eventId: string;
  calendarId: string;
  uid: string;
  summary: string;
  private: boolean;
  start: number;
  allDay: boolean;
  minutesBefore: number;
  dueAt: number;
}

// What reminders need of a task (the task record itself belongs to the tasks area).
export interface ReminderTask {
  id: string;
  calendarId: string;
  uid: string;
  summary: string;
  status: string;
  due: CalendarDateTime | null;
  reminders: number[];
  reminderTimes: CalendarDateTime[];
}

export interface DueTaskReminder {
  taskId: string;
  calendarId: string;
  uid: string;
  summary: string;
  due: number;
  allDay: boolean;
  minutesBefore: number;
  dueAt: number;
}

export interface ReminderWindow {
  now: number;
  after: number;
  maxLateMs?: number;
}

function windowOf(w: ReminderWindow): [number, number] | null {
  const from = Math.max(w.after, w.now - (w.maxLateMs ?? REMINDER_LATENESS_MS));
  return from < w.now ? [from, w.now] : null;
}

// Local midnight of a calendar date, built from the fields so that DST days stay whole.
function localMidnight(year: number, month: number, day: number): number {
  const d = new Date(2000, month - 1, day);
  d.setFullYear(year, month - 1, day);
  return d.getTime();
}

export function dueEventReminders(events: CalendarEvent[], w: ReminderWindow): DueReminder[] {
  const win = windowOf(w);
  if (!win) return [];
  const [from, to] = win;
  const inside = (t: number) => t > from && t <= to;
  const out: DueReminder[] = [];
  const record = (e: CalendarEvent, start: number, minutesBefore: number, dueAt: number) =>
    out.push({
      eventId: e.id,
      calendarId: e.calendarId,
      uid: e.uid,
      summary: e.summary,
      private: isPrivate(e),
      start,
      allDay: e.allDay,
      minutesBefore,
      dueAt,
    });
  for (const e of events) {
    if (e.status === 'CANCELLED') continue;
    for (const r of e.reminderTimes) {
      const t = toInstant(r).instant;
      if (!inside(t)) continue;
      const start = toInstant(e.start).instant;
      record(e, start, Math.round((start - t) / 60000), t);
    }
  }
  const largest = Math.min(40320, Math.max(-1, ...events.flatMap((e) => e.reminders)));
  if (largest >= 0) {
    const range = { from, to: to + largest * 60000 + 1 + REMINDER_LOOKAHEAD_MS };
    for (const o of expandEvents(events, range)) {
      const e = o.event;
      if (e.status === 'CANCELLED' || !e.reminders.length) continue;
      let anchor = o.start;
      if (e.allDay) {
        const d = new Date(o.start);
        anchor = localMidnight(d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate());
      }
      for (const m of e.reminders) {
        const dueAt = anchor - m * 60000;
        if (inside(dueAt)) record(e, o.start, m, dueAt);
      }
    }
  }
  return out.sort((a, b) => a.dueAt - b.dueAt);
}

export function dueTaskReminders(tasks: ReminderTask[], w: ReminderWindow): DueTaskReminder[] {
  const win = windowOf(w);
  if (!win) return [];
  const [from, to] = win;
  const inside = (t: number) => t > from && t <= to;
  const out: DueTaskReminder[] = [];
  for (const t of tasks) {
    const status = t.status.toUpperCase();
    if (status === 'COMPLETED' || status === 'CANCELLED') continue;
    const allDay = t.due?.dateOnly ?? false;
    const anchor = t.due ? (t.due.dateOnly ? localMidnight(t.due.year, t.due.month, t.due.day) : toInstant(t.due).instant) : null;
    const base = { taskId: t.id, calendarId: t.calendarId, uid: t.uid, summary: t.summary, allDay };
    for (const r of t.reminderTimes) {
      const at = toInstant(r).instant;
      if (!inside(at)) continue;
      const due = t.due ? toInstant(t.due).instant : at;
      out.push({ ...base, due, minutesBefore: Math.round(((anchor ?? at) - at) / 60000), dueAt: at });
    }
    if (anchor === null || !t.due) continue;
    for (const m of t.reminders) {
      const dueAt = anchor - m * 60000;
      if (inside(dueAt)) out.push({ ...base, due: toInstant(t.due).instant, minutesBefore: m, dueAt });
    }
  }
  return out.sort((a, b) => a.dueAt - b.dueAt);
}

export type BusyType = 'BUSY' | 'BUSY-TENTATIVE';

export interface BusyInterval {
  start: number;
  end: number;
  type: BusyType;
}

export function busyTime(events: CalendarEvent[], range: TimeRange, options: { ignoreUid?: string } = {}): BusyInterval[] {
  const wanted = events.filter(
    (e) => e.transparency !== 'TRANSPARENT' && e.status !== 'CANCELLED' && (options.ignoreUid === undefined || e.uid !== options.ignoreUid),
  );
  const raw: BusyInterval[] = expandEvents(wanted, range)
    .filter((o) => o.end > o.start)
    .map((o) => ({ start: o.start, end: o.end, type: o.event.status === 'TENTATIVE' ? 'BUSY-TENTATIVE' : 'BUSY' }));
  raw.sort((a, b) => a.start - b.start || a.end - b.end);
  const merged: BusyInterval[] = [];
  for (const i of raw) {
    const last = merged[merged.length - 1];
    if (last && i.start <= last.end) {
      last.end = Math.max(last.end, i.end);
      if (i.type === 'BUSY') last.type = 'BUSY';
    } else merged.push({ ...i });
  }
  return merged;
}

export interface SlotParticipant {
  email: string;
  status: 'ok' | 'unknown';
  busy: { start: number; end: number }[];
}

export interface SlotQuery {
  durationMinutes: number;
  stepMinutes?: number;
  dayStartMinutes?: number;
  dayEndMinutes?: number;
  from: number;
  to: number;
  participants: SlotParticipant[];
}

export interface AvailabilitySlot {
  start: number;
  end: number;
  freeEmails: string[];
  busyEmails: string[];
  unknownEmails: string[];
  free: boolean;
}

// Candidate times are built from the local calendar day and minutes, not by adding 24 hours,
// so that slots keep their wall-clock hour across a daylight-saving change.
export function findSlots(q: SlotQuery): AvailabilitySlot[] {
  const duration = Math.max(5, Math.round(q.durationMinutes));
  const step = Math.max(5, Math.round(q.stepMinutes ?? 30));
  const dayStart = Math.min(1439, Math.max(0, Math.round(q.dayStartMinutes ?? 480)));
  const dayEnd = Math.max(dayStart + 1, Math.min(1440, Math.round(q.dayEndMinutes ?? 1140)));
  const first = new Date(q.from);
  const slots: AvailabilitySlot[] = [];
  for (let i = 0; i < 62 && slots.length < 512; i++) {
    const day = new Date(first.getFullYear(), first.getMonth(), first.getDate() + i);
    if (day.getTime() >= q.to) break;
    for (let m = dayStart; m + duration <= dayEnd && slots.length < 512; m += step) {
      const start = new Date(day.getFullYear(), day.getMonth(), day.getDate(), 0, m).getTime();
      const end = new Date(day.getFullYear(), day.getMonth(), day.getDate(), 0, m + duration).getTime();
      if (start < q.from || end > q.to) continue;
      const slot: AvailabilitySlot = { start, end, freeEmails: [], busyEmails: [], unknownEmails: [], free: true };
      for (const p of q.participants) {
        if (p.status === 'unknown') slot.unknownEmails.push(p.email);
        else if (p.busy.some((b) => b.start < end && b.end > start)) slot.busyEmails.push(p.email);
        else slot.freeEmails.push(p.email);
      }
      slot.free = !slot.busyEmails.length && !slot.unknownEmails.length;
      slots.push(slot);
    }
  }
  return slots;
}

export function normaliseSearchText(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
}

function searchText(e: CalendarEvent): string {
  const people = [e.organizer, ...e.attendees].flatMap((p) => (p ? [p.name ?? '', p.email] : []));
  return normaliseSearchText([e.summary, e.description ?? '', e.location ?? '', ...e.categories, ...people].join(' '));
}

export function defaultSearchRange(day: Date): TimeRange {
  return {
    from: new Date(day.getFullYear() - 1, day.getMonth(), day.getDate()).getTime(),
    to: new Date(day.getFullYear() + 1, day.getMonth(), day.getDate() + 1).getTime(),
  };
}

export function searchEvents(
  events: CalendarEvent[],
  query: string,
  options: { range: TimeRange; now: number; limit?: number },
): { occurrences: EventOccurrence[]; total: number; truncated: boolean } {
  const words = [...new Set(normaliseSearchText(query).split(/\s+/).filter(Boolean))];
  if (!words.length) return { occurrences: [], total: 0, truncated: false };
  const texts = new Map<CalendarEvent, boolean>();
  const matches = (e: CalendarEvent) => {
    let hit = texts.get(e);
    if (hit === undefined) {
      const t = searchText(e);
      hit = words.every((w) => t.includes(w));
      texts.set(e, hit);
    }
    return hit;
  };
  const found = expandEvents(events, options.range).filter((o) => matches(o.event));
  const limit = options.limit ?? SEARCH_LIMIT;
  if (found.length <= limit) return { occurrences: found, total: found.length, truncated: false };
  const nearest = [...found].sort((a, b) => Math.abs(a.start - options.now) - Math.abs(b.start - options.now)).slice(0, limit);
  return { occurrences: nearest.sort((a, b) => a.start - b.start), total: found.length, truncated: true };
}
