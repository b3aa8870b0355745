// The note record read from a stored VJOURNAL, its creation, its modification by textual rewrite
// (everything the page does not use survives) and the order notes are listed in. Pure.
import {
  categoriesLines,
  dateTimeLine,
  escapeText,
  firstProperty,
  formatStamp,
  parseComponents,
  parseDateTime,
  readCategories,
  rewriteProperties,
  standaloneObject,
  textValue,
  writeObject,
  type CalendarDateTime,
  type ICalComponent,
} from '../calendar/ical';
import { PRODID } from '../calendar/events';
import { toInstant } from '../calendar/zones';

export interface JournalRecord {
  id: string;
  uid: string;
  calendarId: string;
  summary: string;
  description: string | null;
  start: CalendarDateTime | null;
  allDay: boolean;
  categories: string[];
  sequence: number;
  icalendar: string;
  caldavHref: string | null;
  caldavEtag: string | null;
}

export interface JournalSource {
  calendarId: string;
  caldavHref?: string | null;
  caldavEtag?: string | null;
}

export class InvalidCalendarJournalError extends Error {
  override name = 'InvalidCalendarJournalError';
}

export const JOURNAL_MESSAGES = {
  uidRequired: 'Identifiant (UID) requis pour une note.',
  emptyNew: 'Une note vide (ni titre ni corps) ne peut être créée.',
  emptyChange: 'Une note ne peut avoir ni titre ni corps.',
  unreadableEdit: "L'objet iCalendar modifié est illisible — la note n'a pas été touchée.",
  noOwnUid: "L'objet iCalendar de cette note ne porte pas son propre UID — modification refusée.",
} as const;

function journalFrom(c: ICalComponent, vcal: ICalComponent, source: JournalSource): JournalRecord | null {
  const uid = (textValue(c, 'UID') ?? '').trim();
  if (!uid || firstProperty(c, 'RECURRENCE-ID')) return null;
  const start = parseDateTime(firstProperty(c, 'DTSTART'));
  const seq = (firstProperty(c, 'SEQUENCE')?.value ?? '').trim();
  return {
    id: uid,
    uid,
    calendarId: source.calendarId,
    summary: textValue(c, 'SUMMARY') ?? '',
    description: textValue(c, 'DESCRIPTION'),
    start,
    allDay: start?.dateOnly ?? false,
    categories: readCategories(c),
    sequence: /^\d+$/.test(seq) ? Number(seq) : 0,
    icalendar: standaloneObject(vcal, [c]),
    caldavHref: source.caldavHref ?? null,
    caldavEtag: source.caldavEtag ?? null,
  };
}

export function parseJournals(text: string, source: JournalSource): JournalRecord[] {
  const out: JournalRecord[] = [];
  for (const vcal of parseComponents(text)) {
    if (vcal.name !== 'VCALENDAR') continue;
    for (const c of vcal.components) {
      if (c.name !== 'VJOURNAL') continue;
      const note = journalFrom(c, vcal, source);
      if (note) out.push(note);
    }
  }
  return out;
}

function reparse(text: string, source: JournalSource, uid: string): JournalRecord {
  let found: JournalRecord | undefined;
  try {
    found = parseJournals(text, source).find((n) => n.uid === uid);
  } catch {
    found = undefined;
  }
  if (!found) throw new InvalidCalendarJournalError(JOURNAL_MESSAGES.unreadableEdit);
  return found;
}

export interface NewJournalValues {
  calendarId: string;
  uid: string;
  summary: string;
  description?: string | null;
  /** A day as a date, or null. */
  start?: CalendarDateTime | null;
  categories?: string[];
  now: number;
}

export function createJournal(v: NewJournalValues): JournalRecord {
  const uid = v.uid.trim();
  const summary = v.summary.trim();
  const body = (v.description ?? '').trim();
  if (!uid) throw new InvalidCalendarJournalError(JOURNAL_MESSAGES.uidRequired);
  if (!summary && !body) throw new InvalidCalendarJournalError(JOURNAL_MESSAGES.emptyNew);
  const stamp = formatStamp(v.now);
  const lines = ['BEGIN:VCALENDAR', `PRODID:${PRODID}`, 'VERSION:2.0', 'CALSCALE:GREGORIAN', 'BEGIN:VJOURNAL'];
  lines.push(`UID:${escapeText(uid)}`, `DTSTAMP:${stamp}`, `CREATED:${stamp}`);
  if (v.start) lines.push(dateTimeLine('DTSTART', { ...v.start, dateOnly: true }));
  lines.push(`SUMMARY:${escapeText(summary)}`);
  if (body) lines.push(`DESCRIPTION:${escapeText(body)}`);
  lines.push(...categoriesLines(v.categories ?? []), `LAST-MODIFIED:${stamp}`, 'END:VJOURNAL', 'END:VCALENDAR');
  return reparse(writeObject(lines), v, uid);
}

export interface JournalPatch {
  summary?: string;
  description?: string | null;
  start?: CalendarDateTime | null;
  categories?: string[];
}

export function modifyJournal(note: JournalRecord, patch: JournalPatch, now: number): JournalRecord {
  const summary = (patch.summary ?? note.summary).trim();
  const body = (patch.description !== undefined ? patch.description ?? '' : note.description ?? '').trim();
  if (!summary && !body) throw new InvalidCalendarJournalError(JOURNAL_MESSAGES.emptyChange);
  let own: { vcal: ICalComponent; c: ICalComponent } | null = null;
  for (const vcal of parseComponents(note.icalendar)) {
    for (const c of vcal.components) {
      if (!own && c.name === 'VJOURNAL' && (textValue(c, 'UID') ?? '').trim() === note.uid && !firstProperty(c, 'RECURRENCE-ID')) own = { vcal, c };
    }
  }
  if (!own) throw new InvalidCalendarJournalError(JOURNAL_MESSAGES.noOwnUid);
  const stamp = formatStamp(now);
  const text = (name: string, v: string | null | undefined): string[] => ((v ?? '').trim() ? [`${name}:${escapeText((v ?? '').trim())}`] : []);
  const map = new Map<string, string[]>();
  if (patch.summary !== undefined) map.set('SUMMARY', text('SUMMARY', patch.summary));
  if (patch.description !== undefined) map.set('DESCRIPTION', text('DESCRIPTION', patch.description));
  if (patch.start !== undefined) map.set('DTSTART', patch.start ? [dateTimeLine('DTSTART', patch.start)] : []);
  if (patch.categories !== undefined) map.set('CATEGORIES', categoriesLines(patch.categories));
  map.set('SEQUENCE', [`SEQUENCE:${note.sequence + 1}`]);
  map.set('DTSTAMP', [`DTSTAMP:${stamp}`]);
  map.set('LAST-MODIFIED', [`LAST-MODIFIED:${stamp}`]);
  const rewritten = standaloneObject(own.vcal, [{ ...own.c, rawLines: rewriteProperties(own.c.rawLines, map) }]);
  return reparse(rewritten, note, note.uid);
}

/** Dated notes first, most recent first; ties and undated notes by title, empty titles last. */
export function sortNotes(notes: readonly JournalRecord[], locale: string): JournalRecord[] {
  const collator = new Intl.Collator(locale, { sensitivity: 'base', numeric: true });
  const at = new Map(notes.map((n) => [n, n.start ? toInstant(n.start).instant : null]));
  return [...notes].sort((a, b) => {
    const x = at.get(a) ?? null;
    const y = at.get(b) ?? null;
    if (x !== y) {
      if (x === null) return 1;
      if (y === null) return -1;
      if (x !== y) return y - x;
    }
    if (!a.summary !== !b.summary) return a.summary ? -1 : 1;
    return collator.compare(a.summary, b.summary);
  });
}

/** A body as the list previews it: white space collapsed, at most 140 characters. */
export function notePreview(body: string | null): string {
  const flat = (body ?? '').replace(/\s+/g, ' ').trim();
  return flat.length > 140 ? `${flat.slice(0, 140)}…` : flat;
}
