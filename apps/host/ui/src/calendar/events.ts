// The event record read from a stored object, its creation, and its modification by textual
// rewrite of the stored VEVENT so that everything the page does not use survives.
import {
  addSeconds,
  allProperties,
  categoriesLines,
  cleanCategories,
  dateTimeLine,
  escapeText,
  firstProperty,
  formatDateTime,
  formatStamp,
  paramValue,
  parseComponents,
  parseDateTime,
  parseDateTimeList,
  parseDuration,
  propertyText,
  readCategories,
  rewriteProperties,
  standaloneObject,
  textValue,
  walkComponents,
  writeObject,
} from './ical';
import type { CalendarDateTime, ICalComponent, ICalProperty } from './ical';
import { alarmLines, normaliseReminders, readReminders, readReminderTimes, replaceReminders } from './alarms';
import { InvalidCalendarEventError, InvalidIcsFileError, MESSAGES } from './errors';
import { toInstant } from './zones';

export const PRODID = '-//BRELLOC//QUILLANE//EN';

export interface CalendarParticipant {
  email: string;
  name: string | null;
  partstat: string | null;
}

export type EventStatus = 'CONFIRMED' | 'TENTATIVE' | 'CANCELLED';
export type EventTransparency = 'OPAQUE' | 'TRANSPARENT';
export type EventClassification = 'PUBLIC' | 'PRIVATE' | 'CONFIDENTIAL';

export interface CalendarEvent {
  id: string;
  calendarId: string;
  uid: string;
  summary: string;
  description: string | null;
  location: string | null;
  url: string | null;
  start: CalendarDateTime;
  end: CalendarDateTime | null;
  allDay: boolean;
  status: EventStatus;
  transparency: EventTransparency;
  classification: EventClassification;
  categories: string[];
  organizer: CalendarParticipant | null;
  attendees: CalendarParticipant[];
  rrule: string | null;
  reminders: number[];
  reminderTimes: CalendarDateTime[];
  exdates: CalendarDateTime[];
  rdates: CalendarDateTime[];
  recurrenceId: CalendarDateTime | null;
  sequence: number;
  icalendar: string;
  caldavHref: string | null;
  caldavEtag: string | null;
}

export interface EventSource {
  calendarId: string;
  caldavHref?: string | null;
  caldavEtag?: string | null;
}

const ADDRESS = /^[^\s@<>(),;:"\\[\]]+@[^\s@<>(),;:"\\[\]]+\.[^\s@<>(),;:"\\[\]]+$/;

export function isCalendarAddress(text: string): boolean {
  return ADDRESS.test(text);
}

export function readParticipant(p: ICalProperty): CalendarParticipant | null {
  const email = p.value.trim().replace(/^mailto:/i, '').toLowerCase();
  if (!ADDRESS.test(email)) return null;
  const cn = (paramValue(p, 'CN') ?? '').trim();
  const partstat = paramValue(p, 'PARTSTAT');
  return { email, name: cn || null, partstat: partstat ? partstat.toUpperCase() : null };
}

export function participantLine(name: string, who: CalendarParticipant): string {
  const email = who.email.trim().toLowerCase();
  if (!ADDRESS.test(email)) throw new InvalidCalendarEventError(MESSAGES.badParticipant + who.email);
  let line = name;
  const cn = (who.name ?? '').replace(/["\r\n]/g, '').trim();
  if (cn) line += `;CN="${cn}"`;
  const status = (who.partstat ?? '').toUpperCase().replace(/[^A-Z-]/g, '');
  if (status) line += `;PARTSTAT=${status}`;
  return `${line}:mailto:${email}`;
}

// The canonical http(s) form of a link, null for a blank text, undefined when invalid.
export function normaliseEventUrl(text: string | null | undefined): string | null | undefined {
  const t = (text ?? '').trim();
  if (!t) return null;
  const withScheme = !/^[a-z][a-z0-9+.-]*:/i.test(t) || /^[a-z0-9.-]+:\d/i.test(t) ? `https://${t}` : t;
  try {
    const u = new URL(withScheme);
    if ((u.protocol !== 'http:' && u.protocol !== 'https:') || !u.hostname) return undefined;
    return u.href;
  } catch {
    return undefined;
  }
}

function urlLines(text: string | null | undefined): string[] {
  const u = normaliseEventUrl(text);
  if (u === undefined) throw new InvalidCalendarEventError(MESSAGES.badUrl);
  return u === null ? [] : [`URL:${u}`];
}

export function isPrivate(e: { classification?: string; icalendar: string }): boolean {
  if (e.classification !== undefined) return e.classification !== 'PUBLIC';
  const m = /^CLASS[^:\r\n]*:(.*)$/im.exec(e.icalendar);
  const v = (m?.[1] ?? '').trim().toUpperCase();
  return v !== '' && v !== 'PUBLIC';
}

function readStatus(v: string | null): EventStatus {
  const s = (v ?? '').toUpperCase();
  return s === 'CANCELLED' || s === 'TENTATIVE' ? s : 'CONFIRMED';
}

function readClass(v: string | null): EventClassification {
  const s = (v ?? '').toUpperCase();
  if (s === '' || s === 'PUBLIC') return 'PUBLIC';
  return s === 'CONFIDENTIAL' ? 'CONFIDENTIAL' : 'PRIVATE';
}

// A parsed record: its fields as plain data, and its standalone text written on first read (a
// large import lists thousands of events of which few are ever written back). The text is an
// own enumerable property, so copies, spreads and JSON carry it like any other field; one shared
// accessor keeps the records cheap to build.
class ParsedEvent {
  readonly #vcal: ICalComponent;
  readonly #vevent: ICalComponent;
  #text: string | null = null;

  static readonly #icalendar: PropertyDescriptor = {
    enumerable: true,
    configurable: true,
    get(this: ParsedEvent): string {
      return (this.#text ??= standaloneObject(this.#vcal, [this.#vevent]));
    },
    set(this: ParsedEvent, v: string) {
      this.#text = v;
    },
  };

  constructor(fields: Omit<CalendarEvent, 'icalendar'>, vcal: ICalComponent, vevent: ICalComponent) {
    Object.assign(this, fields);
    this.#vcal = vcal;
    this.#vevent = vevent;
    Object.defineProperty(this, 'icalendar', ParsedEvent.#icalendar);
  }
}

function eventFrom(vevent: ICalComponent, vcal: ICalComponent, source: EventSource): CalendarEvent | null {
  // One pass over the properties: the first of each name, and every attendee and date list.
  let uidP: ICalProperty | null = null;
  let startP: ICalProperty | null = null;
  let endP: ICalProperty | null = null;
  let durationP: ICalProperty | null = null;
  let recurrenceP: ICalProperty | null = null;
  let organizerP: ICalProperty | null = null;
  let sequenceP: ICalProperty | null = null;
  let rruleP: ICalProperty | null = null;
  let summaryP: ICalProperty | null = null;
  let descriptionP: ICalProperty | null = null;
  let locationP: ICalProperty | null = null;
  let urlP: ICalProperty | null = null;
  let statusP: ICalProperty | null = null;
  let transpP: ICalProperty | null = null;
  let classP: ICalProperty | null = null;
  const attendees: CalendarParticipant[] = [];
  const exdates: CalendarDateTime[] = [];
  const rdates: CalendarDateTime[] = [];
  for (const p of vevent.properties) {
    switch (p.name) {
      case 'UID': uidP ??= p; break;
      case 'DTSTART': startP ??= p; break;
      case 'DTEND': endP ??= p; break;
      case 'DURATION': durationP ??= p; break;
      case 'RECURRENCE-ID': recurrenceP ??= p; break;
      case 'ORGANIZER': organizerP ??= p; break;
      case 'SEQUENCE': sequenceP ??= p; break;
      case 'RRULE': rruleP ??= p; break;
      case 'SUMMARY': summaryP ??= p; break;
      case 'DESCRIPTION': descriptionP ??= p; break;
      case 'LOCATION': locationP ??= p; break;
      case 'URL': urlP ??= p; break;
      case 'STATUS': statusP ??= p; break;
      case 'TRANSP': transpP ??= p; break;
      case 'CLASS': classP ??= p; break;
      case 'ATTENDEE': {
        const a = readParticipant(p);
        if (a) attendees.push(a);
        break;
      }
      case 'EXDATE': for (const d of parseDateTimeList(p)) exdates.push(d); break;
      case 'RDATE': for (const d of parseDateTimeList(p)) rdates.push(d); break;
    }
  }
  const uid = (propertyText(uidP) ?? '').trim();
  const start = parseDateTime(startP);
  if (!uid || !start) return null;
  let end = parseDateTime(endP);
  if (!end && durationP) {
    const seconds = parseDuration(durationP.value);
    if (seconds !== null) end = addSeconds(start, seconds);
  }
  const recurrenceId = parseDateTime(recurrenceP);
  const seqText = (sequenceP?.value ?? '').trim();
  const seq = /^\d+$/.test(seqText) ? Number(seqText) : 0;
  const rrule = (rruleP?.value ?? '').trim();
  const fields: Omit<CalendarEvent, 'icalendar'> = {
    id: recurrenceId ? `${uid}#${formatDateTime(recurrenceId)}` : uid,
    calendarId: source.calendarId,
    uid,
    summary: propertyText(summaryP) ?? '',
    description: propertyText(descriptionP),
    location: propertyText(locationP),
    url: normaliseEventUrl(propertyText(urlP)) ?? null,
    start,
    end,
    allDay: start.dateOnly,
    status: readStatus(propertyText(statusP)),
    transparency: (propertyText(transpP) ?? '').toUpperCase() === 'TRANSPARENT' ? 'TRANSPARENT' : 'OPAQUE',
    classification: readClass(propertyText(classP)),
    categories: readCategories(vevent),
    organizer: organizerP ? readParticipant(organizerP) : null,
    attendees,
    rrule: rrule || null,
    reminders: readReminders(vevent, 'start'),
    reminderTimes: readReminderTimes(vevent),
    exdates,
    rdates,
    recurrenceId,
    sequence: seq,
    caldavHref: source.caldavHref ?? null,
    caldavEtag: source.caldavEtag ?? null,
  };
  return new ParsedEvent(fields, vcal, vevent) as unknown as CalendarEvent;
}

export function parseEvents(text: string, source: EventSource): CalendarEvent[] {
  const out: CalendarEvent[] = [];
  let pending: CalendarEvent[] = [];
  // Records are built as each event closes, so that its parsed lines can go at once (the record
  // keeps only where its text lies); they count once their calendar closes at the top.
  walkComponents(text, (done, parent, depth) => {
    if (!parent) {
      if (done.name === 'VCALENDAR') for (const e of pending) out.push(e);
      pending = [];
      return true;
    }
    if (depth !== 1 || done.name !== 'VEVENT' || parent.name !== 'VCALENDAR') return true;
    const e = eventFrom(done, parent, source);
    if (e) pending.push(e);
    done.properties.length = 0;
    done.components.length = 0;
    return false;
  });
  return out;
}

export interface NewEventValues {
  calendarId: string;
  uid: string;
  summary: string;
  start: CalendarDateTime;
  end?: CalendarDateTime | null;
  description?: string | null;
  location?: string | null;
  url?: string | null;
  status?: EventStatus;
  transparency?: EventTransparency;
  classification?: EventClassification;
  categories?: string[];
  sequence?: number;
  rrule?: string | null;
  organizer?: CalendarParticipant | null;
  attendees?: CalendarParticipant[];
  reminders?: number[];
  now: number;
}

function checkTimes(start: CalendarDateTime, end: CalendarDateTime | null | undefined): void {
  if (end && toInstant(end).instant <= toInstant(start).instant) {
    throw new InvalidCalendarEventError(MESSAGES.endBeforeStart);
  }
}

function textLine(name: string, v: string | null | undefined): string[] {
  const t = (v ?? '').trim();
  return t ? [`${name}:${escapeText(t)}`] : [];
}

export function createEvent(v: NewEventValues): CalendarEvent {
  const uid = v.uid.trim();
  const summary = v.summary.trim();
  if (!uid) throw new InvalidCalendarEventError(MESSAGES.uidRequired);
  if (!summary) throw new InvalidCalendarEventError(MESSAGES.summaryRequired);
  checkTimes(v.start, v.end);
  const stamp = formatStamp(v.now);
  const classification = v.classification ?? 'PUBLIC';
  const lines = ['BEGIN:VCALENDAR', `PRODID:${PRODID}`, 'VERSION:2.0', 'CALSCALE:GREGORIAN', 'BEGIN:VEVENT'];
  lines.push(`UID:${escapeText(uid)}`, `DTSTAMP:${stamp}`, dateTimeLine('DTSTART', v.start));
  if (v.end) lines.push(dateTimeLine('DTEND', v.end));
  lines.push(`SUMMARY:${escapeText(summary)}`, ...textLine('DESCRIPTION', v.description), ...textLine('LOCATION', v.location));
  lines.push(...urlLines(v.url));
  lines.push(`STATUS:${v.status ?? 'CONFIRMED'}`, `TRANSP:${v.transparency ?? 'OPAQUE'}`);
  if (classification !== 'PUBLIC') lines.push(`CLASS:${classification}`);
  lines.push(...categoriesLines(v.categories ?? []));
  if ((v.sequence ?? 0) > 0) lines.push(`SEQUENCE:${v.sequence}`);
  if ((v.rrule ?? '').trim()) lines.push(`RRULE:${(v.rrule ?? '').trim()}`);
  if (v.organizer) lines.push(participantLine('ORGANIZER', v.organizer));
  for (const a of v.attendees ?? []) lines.push(participantLine('ATTENDEE', a));
  lines.push(`LAST-MODIFIED:${stamp}`, ...alarmLines(v.reminders ?? [], summary, 'start'), 'END:VEVENT', 'END:VCALENDAR');
  const text = writeObject(lines);
  const parsed = parseEvents(text, { calendarId: v.calendarId })[0];
  if (!parsed) throw new InvalidCalendarEventError(MESSAGES.unreadableEdit);
  return { ...parsed, categories: cleanCategories(v.categories ?? []), reminders: normaliseReminders(v.reminders ?? []) };
}

export interface EventPatch {
  summary?: string;
  description?: string | null;
  location?: string | null;
  url?: string | null;
  start?: CalendarDateTime;
  end?: CalendarDateTime | null;
  rrule?: string | null;
  status?: EventStatus;
  transparency?: EventTransparency;
  classification?: EventClassification;
  categories?: string[];
  organizer?: CalendarParticipant | null;
  attendees?: CalendarParticipant[];
  reminders?: number[];
  keepSequence?: boolean;
}

// The VCALENDAR and VEVENT of the stored object that carry the given UID (and recurrence key).
export function findOwnEvent(
  text: string,
  uid: string,
  recurrenceKey: string | null,
): { vcal: ICalComponent; vevent: ICalComponent } | null {
  for (const vcal of parseComponents(text)) {
    if (vcal.name !== 'VCALENDAR') continue;
    for (const c of vcal.components) {
      if (c.name !== 'VEVENT' || (textValue(c, 'UID') ?? '').trim() !== uid) continue;
      const rid = parseDateTime(firstProperty(c, 'RECURRENCE-ID'));
      const key = rid ? formatDateTime(rid) : null;
      if (key === recurrenceKey) return { vcal, vevent: c };
    }
  }
  return null;
}

export function modifyEvent(event: CalendarEvent, patch: EventPatch, now: number): CalendarEvent {
  if (patch.summary !== undefined && !patch.summary.trim()) {
    throw new InvalidCalendarEventError(MESSAGES.summaryRequired);
  }
  const start = patch.start ?? event.start;
  const end = patch.end !== undefined ? patch.end : event.end;
  checkTimes(start, end);
  const map = new Map<string, string[]>();
  if (patch.summary !== undefined) map.set('SUMMARY', [`SUMMARY:${escapeText(patch.summary.trim())}`]);
  if (patch.description !== undefined) map.set('DESCRIPTION', textLine('DESCRIPTION', patch.description));
  if (patch.location !== undefined) map.set('LOCATION', textLine('LOCATION', patch.location));
  if (patch.url !== undefined) map.set('URL', urlLines(patch.url));
  if (patch.start !== undefined) map.set('DTSTART', [dateTimeLine('DTSTART', patch.start)]);
  if (patch.end !== undefined) {
    map.set('DTEND', patch.end ? [dateTimeLine('DTEND', patch.end)] : []);
    map.set('DURATION', []);
  }
  if (patch.rrule !== undefined) {
    const r = (patch.rrule ?? '').trim();
    map.set('RRULE', r ? [`RRULE:${r}`] : []);
  }
  if (patch.status !== undefined) map.set('STATUS', [`STATUS:${patch.status}`]);
  if (patch.transparency !== undefined) map.set('TRANSP', [`TRANSP:${patch.transparency}`]);
  if (patch.classification !== undefined) {
    map.set('CLASS', patch.classification === 'PUBLIC' ? [] : [`CLASS:${patch.classification}`]);
  }
  if (patch.categories !== undefined) map.set('CATEGORIES', categoriesLines(patch.categories));
  if (patch.organizer !== undefined) {
    map.set('ORGANIZER', patch.organizer ? [participantLine('ORGANIZER', patch.organizer)] : []);
  }
  if (patch.attendees !== undefined) map.set('ATTENDEE', patch.attendees.map((a) => participantLine('ATTENDEE', a)));
  if (!patch.keepSequence) map.set('SEQUENCE', [`SEQUENCE:${event.sequence + 1}`]);
  const stamp = formatStamp(now);
  map.set('DTSTAMP', [`DTSTAMP:${stamp}`]);
  map.set('LAST-MODIFIED', [`LAST-MODIFIED:${stamp}`]);

  const key = event.recurrenceId ? formatDateTime(event.recurrenceId) : null;
  const own = findOwnEvent(event.icalendar, event.uid, key) ?? findOwnEvent(event.icalendar, event.uid, null);
  if (!own) throw new InvalidCalendarEventError(MESSAGES.noOwnUidModify);
  let lines = rewriteProperties(own.vevent.rawLines, map);
  if (patch.reminders !== undefined) {
    lines = replaceReminders(lines, patch.reminders, patch.summary ?? event.summary, 'start');
  }
  const rewritten: ICalComponent = { ...own.vevent, rawLines: lines };
  const text = standaloneObject(own.vcal, [rewritten]);
  const parsed = parseEvents(text, event)[0];
  if (!parsed) throw new InvalidCalendarEventError(MESSAGES.unreadableEdit);
  return parsed;
}

// The master's VEVENT followed by one VEVENT per recurrence key (a later override wins).
export function seriesObject(master: CalendarEvent, overrides: CalendarEvent[]): string {
  const own = findOwnEvent(master.icalendar, master.uid, null);
  if (!own) throw new InvalidCalendarEventError(MESSAGES.noOwnUidWrite);
  const byKey = new Map<string, ICalComponent>();
  for (const o of overrides) {
    if (o.uid !== master.uid || !o.recurrenceId) continue;
    const key = formatDateTime(o.recurrenceId);
    const found = findOwnEvent(o.icalendar, o.uid, key);
    if (!found) throw new InvalidCalendarEventError(MESSAGES.noOwnUidWrite);
    byKey.set(key, found.vevent);
  }
  return standaloneObject(own.vcal, [own.vevent, ...byKey.values()]);
}

export function exportCalendar(events: CalendarEvent[], options: { name: string }): string {
  const keys = new Set<string>();
  const zones = new Map<string, string[]>();
  const vevents: string[] = [];
  for (const e of events) {
    if (keys.has(e.id)) continue;
    for (const vcal of parseComponents(e.icalendar)) {
      if (vcal.name !== 'VCALENDAR' || !vcal.components.some((c) => c.name === 'VEVENT')) continue;
      for (const c of vcal.components) {
        if (c.name === 'VTIMEZONE') {
          const tzid = (firstProperty(c, 'TZID')?.value ?? '').trim();
          if (!zones.has(tzid)) zones.set(tzid, c.rawLines);
        } else if (c.name === 'VEVENT') {
          const uid = (textValue(c, 'UID') ?? '').trim();
          if (!uid) continue;
          const rid = (firstProperty(c, 'RECURRENCE-ID')?.value ?? '').trim();
          const key = rid ? `${uid}#${rid}` : uid;
          if (keys.has(key)) continue;
          keys.add(key);
          vevents.push(...c.rawLines);
        }
      }
    }
    keys.add(e.id);
  }
  const lines = ['BEGIN:VCALENDAR', `PRODID:${PRODID}`, 'VERSION:2.0', 'CALSCALE:GREGORIAN'];
  if (options.name.trim()) lines.push(`X-WR-CALNAME:${escapeText(options.name.trim())}`);
  for (const z of zones.values()) lines.push(...z);
  lines.push(...vevents, 'END:VCALENDAR');
  return writeObject(lines);
}

export const MAX_IMPORTED_EVENTS = 5000;

export interface ImportResult {
  resources: string[];
  imported: number;
  skipped: number;
}

export function importCalendar(text: string, options: { calendarId: string; existingUids: Iterable<string> }): ImportResult {
  if (!parseComponents(text).some((c) => c.name === 'VCALENDAR')) throw new InvalidIcsFileError(MESSAGES.notIcs);
  const existing = new Set(options.existingUids);
  let skipped = 0;
  const groups = new Map<string, { master: CalendarEvent | null; overrides: CalendarEvent[] }>();
  for (const e of parseEvents(text, { calendarId: options.calendarId })) {
    if (existing.has(e.uid)) {
      skipped++;
      continue;
    }
    let g = groups.get(e.uid);
    if (!g) groups.set(e.uid, (g = { master: null, overrides: [] }));
    if (e.recurrenceId) g.overrides.push(e);
    else {
      if (g.master) skipped++;
      g.master = e;
    }
  }
  const resources: string[] = [];
  let imported = 0;
  for (const g of groups.values()) {
    const n = g.overrides.length + (g.master ? 1 : 0);
    if (imported + n > MAX_IMPORTED_EVENTS) {
      skipped += n;
      continue;
    }
    if (g.master) resources.push(seriesObject(g.master, g.overrides));
    else resources.push(...g.overrides.map((o) => o.icalendar));
    imported += n;
  }
  return { resources, imported, skipped };
}
