// The agenda panel's model: what its views draw. Plain data; the controller owns it.
import type { BirthdayEntry } from '../contacts/model';
import type { AgendaView } from './days';
import type { EventEditorState } from './event-form';
import type { CalDavSection, IcsFileSection, SubscriptionsSection } from './sources';
import type { WorkHours } from './options';
import type { EventOccurrence, TimeRange } from './recurrence';
import type { CalendarInfo } from './store';

export const COLLECTION_NAME_MAX = 120;

export type NoticeKind =
  | 'error'
  | 'eventSaved'
  | 'eventDeleted'
  | 'eventFailed'
  | 'invitationFailed'
  | 'invitationSaved'
  | 'eventMoveLeftCopy';

export const ALERT_NOTICES: ReadonlySet<NoticeKind> = new Set(['error', 'eventFailed', 'invitationFailed', 'eventMoveLeftCopy']);

export interface AgendaSearch {
  query: string;
  results: EventOccurrence[];
  total: number;
  range: TimeRange;
}

/** The collection editor shared by calendars, task lists and note lists. */
export interface CollectionEditor {
  /** The form's name: `agendaCalendar`, `tasksList` or `notesList`. */
  form: 'agendaCalendar' | 'tasksList' | 'notesList';
  id: string;
  name: string;
  color: string;
  invalid: boolean;
}

export interface AgendaModel {
  calendars: CalendarInfo[];
  occurrences: EventOccurrence[];
  view: AgendaView;
  anchor: string;
  /** Absent when the contacts area is unavailable; empty when hidden. */
  birthdays?: BirthdayEntry[];
  miniMonth: { anchor: string; month: string } | null;
  miniMonthBusy: { month: string; days: Readonly<Record<string, number>> };
  todayCount: number;
  search: AgendaSearch | null;
  editor: EventEditorState | null;
  calendarEditor: CollectionEditor | null;
  confirm: string | null;
  notice: { kind: NoticeKind } | null;
  pending: boolean;
  defaultCalendarId: string | null;
  weekStart: number;
  workDays: number[];
  workHours: WorkHours;
  workHoursInvalid: boolean;
  showBirthdays: boolean;
  secondaryTimeZone: string | null;
  invitations: boolean;
  /** The sections of the calendar sources, present when their facility exists. */
  caldav?: CalDavSection;
  subscriptions?: SubscriptionsSection;
  icsFile?: IcsFileSection;
  canPrint: boolean;
  openLink: boolean;
  /** Today as a local day, and the instant the model was last drawn for (the now-line). */
  today: string;
  now: number;
  /** The device's zone and the zones the engine lists, for the second-zone choice. */
  deviceZone: string;
  timeZones: readonly string[];
  /** The contacts area exists (the birthdays switch shows). */
  contactsArea: boolean;
}

/** The default calendar: the stored one when it is writable, else the first writable one. */
export function effectiveDefaultCalendar(m: Pick<AgendaModel, 'calendars' | 'defaultCalendarId'>): CalendarInfo | null {
  const writable = m.calendars.filter((c) => !c.readOnly);
  return writable.find((c) => c.id === m.defaultCalendarId) ?? writable[0] ?? null;
}

export function hasWritableCalendar(m: Pick<AgendaModel, 'calendars'>): boolean {
  return m.calendars.some((c) => !c.readOnly);
}
