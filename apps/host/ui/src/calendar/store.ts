// The calendar store: the agent's calendars and events as the page reads and writes them. An
// event record that arrives without its parsed fields is read again from its stored object.
import type { AgentCall } from '../agent/call';
import { parseEvents, type CalendarEvent } from './events';

export interface CalendarInfo {
  id: string;
  displayName: string;
  color: string | null;
  caldavUrl: string | null;
  readOnly: boolean;
  visible: boolean;
}

export const LOCAL_CALENDAR_ID = 'quillane.local';
export const LOCAL_CALENDAR_NAME = 'Quillane';
export const FALLBACK_COLOR = '#a8823f';

export function localCalendar(): CalendarInfo {
  return { id: LOCAL_CALENDAR_ID, displayName: LOCAL_CALENDAR_NAME, color: null, caldavUrl: null, readOnly: false, visible: true };
}

export function isCalendarColor(v: unknown): v is string {
  return typeof v === 'string' && /^#[0-9a-fA-F]{3,8}$/.test(v);
}

/** A listed calendar as the page keeps it; null when it has no usable id. */
export function readCalendarInfo(v: unknown): CalendarInfo | null {
  if (typeof v !== 'object' || v === null) return null;
  const r = v as Record<string, unknown>;
  if (typeof r['id'] !== 'string' || r['id'] === '') return null;
  return {
    id: r['id'],
    displayName: typeof r['displayName'] === 'string' ? r['displayName'] : r['id'],
    color: isCalendarColor(r['color']) ? r['color'] : null,
    caldavUrl: typeof r['caldavUrl'] === 'string' && r['caldavUrl'] !== '' ? r['caldavUrl'] : null,
    readOnly: r['readOnly'] === true,
    visible: r['visible'] !== false,
  };
}

function readEventRecord(v: unknown, calendarId: string): CalendarEvent[] {
  if (typeof v !== 'object' || v === null) return [];
  const r = v as Partial<CalendarEvent>;
  if (typeof r.id === 'string' && r.start && typeof r.start === 'object' && typeof r.icalendar === 'string') {
    return [{ ...(r as CalendarEvent), calendarId: r.calendarId ?? calendarId }];
  }
  if (typeof r.icalendar !== 'string') return [];
  try {
    return parseEvents(r.icalendar, { calendarId, caldavHref: r.caldavHref ?? null, caldavEtag: r.caldavEtag ?? null })
      .map((e) => (typeof r.id === 'string' ? { ...e, id: r.id } : e));
  } catch {
    return [];
  }
}

export interface CalendarStore {
  list(): Promise<CalendarInfo[]>;
  save(calendar: CalendarInfo): Promise<void>;
  remove(id: string): Promise<void>;
  events(calendarId: string): Promise<CalendarEvent[]>;
  saveEvent(calendarId: string, icalendar: string): Promise<void>;
  deleteEvent(calendarId: string, id: string): Promise<void>;
}

export function createCalendarStore(call: AgentCall): CalendarStore {
  return {
    async list() {
      const answer = await call('calendarList', {});
      return (Array.isArray(answer) ? answer : []).flatMap((c) => readCalendarInfo(c) ?? []);
    },
    async save(calendar) {
      await call('calendarSave', { calendar });
    },
    async remove(id) {
      await call('calendarDelete', { id });
    },
    async events(calendarId) {
      const answer = await call('calendarEventList', { calendarId });
      return (Array.isArray(answer) ? answer : []).flatMap((e) => readEventRecord(e, calendarId));
    },
    async saveEvent(calendarId, icalendar) {
      await call('calendarEventSave', { calendarId, icalendar });
    },
    async deleteEvent(calendarId, id) {
      await call('calendarEventDelete', { calendarId, id });
    },
  };
}

/** The name a calendar is shown under: the built-in one keeps its own label until renamed. */
export function calendarLabel(c: CalendarInfo, t: (key: string) => string): string {
  return c.id === LOCAL_CALENDAR_ID && c.displayName === LOCAL_CALENDAR_NAME ? t('agenda.calendar.local') : c.displayName;
}
