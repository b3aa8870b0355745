// The event editor: opening a new or existing event (one occurrence or the whole series), saving
// with its invitations, deleting, duplicating, dropping on another day, and the availability
// search. It works on the agenda controller's model and cache. No document.
import type { ActionTable, ElementRef } from '../core/contract';
import { effectiveDefaultCalendar, type AgendaModel } from './agenda-model';
import type { AgendaController } from './agenda-controller';
import { addDays, daysBetween, readDay } from './days';
import { InvalidCalendarEventError } from './errors';
import {
  createEvent,
  modifyEvent,
  normaliseEventUrl,
  seriesObject,
  type CalendarEvent,
  type CalendarParticipant,
  type EventPatch,
} from './events';
import {
  attendeeRecords,
  defaultValues,
  deviceZone,
  halfHourAfter,
  hourAfter,
  parseAttendees,
  readForm,
  reminderMinutes,
  repeatRule,
  shiftValues,
  timesFromValues,
  valuesFromEvent,
  type EventEditorState,
  type EventFormValues,
} from './event-form';

export type { EventEditorState };
import type { CalendarDateTime } from './ical';
import { isOrphanedDav, type ItemWriter } from './items';
import { pageIdentifier } from './itip';
import { readClock } from './options';
import { busyTime, findSlots, type SlotParticipant } from './queries';
import { detachOccurrence, excludeOccurrence, occurrenceKey, seriesKey, type EventOccurrence } from './recurrence';
import type { CalendarInfo, CalendarStore } from './store';
import { toInstant } from './zones';

export interface OrganizerIdentity {
  address: string;
  name: string | null;
}

export interface InvitationToSend {
  method: 'REQUEST' | 'CANCEL';
  update: boolean;
  icalendar: string;
  to: string[];
  summary: string;
  start: number;
  allDay: boolean;
}

/** The frame's invitations service. */
export interface InvitationSender {
  organizer(): OrganizerIdentity | null;
  send(invitation: InvitationToSend): Promise<void>;
}

export interface FreeBusyAnswer {
  email: string;
  status: string;
  busy: { start: number; end: number }[];
}

/** Asks the first CalDAV account's server; null when no server can be asked. */
export type FreeBusyService = (q: { organizer: string; attendees: string[]; from: number; to: number }) => Promise<FreeBusyAnswer[]> | null;


export interface EventEditorDeps {
  agenda: AgendaController;
  store: CalendarStore;
  writer: ItemWriter;
  invitations?: InvitationSender | null;
  freeBusy?: FreeBusyService | null;
  openLink?: ((url: string) => Promise<void>) | null;
  now?: () => number;
}

export interface EventEditor {
  actions: ActionTable;
  /** Anchors at the values' start day, reloads, and opens a new event with those values. */
  startEvent(values: Partial<EventFormValues>): Promise<void>;
}

/** What the editor edits, kept beside the model. */
interface Editing {
  /** The record whose values fill the form (the event, the override or the detached copy). */
  record: CalendarEvent | null;
  /** The series master, when the record belongs to a series. */
  master: CalendarEvent | null;
  /** The recurrence value of the edited occurrence. */
  value: CalendarDateTime | null;
  /** The override stored for that occurrence, when one exists. */
  storedOverride: CalendarEvent | null;
}

const NO_EDIT: Editing = { record: null, master: null, value: null, storedOverride: null };

export function createEventEditor(deps: EventEditorDeps): EventEditor {
  const { agenda, writer } = deps;
  const now = deps.now ?? Date.now;
  let editing: Editing = NO_EDIT;
  let availabilityTicket = 0;

  const model = (): AgendaModel => agenda.getModel();
  const editor = (): EventEditorState | null => model().editor;
  const setEditor = (next: EventEditorState | null, more: Partial<AgendaModel> = {}): void => agenda.patch({ editor: next, ...more });
  const updateEditor = (change: Partial<EventEditorState>): void => {
    const e = editor();
    if (e) setEditor({ ...e, ...change });
  };
  const calendarOf = (id: string): CalendarInfo | undefined => model().calendars.find((c) => c.id === id);
  const blockedFor = (c: CalendarInfo | undefined): EventEditorState['blocked'] => {
    if (!c || c.readOnly) return 'readOnly';
    return isOrphanedDav(c, writer.accountFor) ? 'remote' : undefined;
  };
  const identity = (): OrganizerIdentity | null => deps.invitations?.organizer() ?? null;
  const zone = (): string => model().deviceZone || deviceZone();
  const overridesOf = (master: CalendarEvent): CalendarEvent[] =>
    agenda.cachedEvents().filter((e) => e.uid === master.uid && e.calendarId === master.calendarId && e.recurrenceId);
  const organizedBy = (record: CalendarEvent): boolean => {
    const me = identity();
    return Boolean(me) && (!record.organizer || record.organizer.email === me!.address.trim().toLowerCase());
  };

  const openNew = (day: string, given: Partial<EventFormValues> = {}, time?: string | null): boolean => {
    const m = model();
    const writable = m.calendars.filter((c) => !c.readOnly);
    const target = writable.find((c) => c.id === given.calendarId) ?? effectiveDefaultCalendar(m) ?? writable[0];
    if (!target) return false;
    let values: EventFormValues = { ...defaultValues(day, target.id, zone()), ...given, calendarId: target.id };
    if (given.startTime && !given.endTime) values.endTime = halfHourAfter(given.startTime);
    if (time && readClock(time) !== null) values = { ...values, startTime: time, endTime: hourAfter(time) };
    editing = NO_EDIT;
    setEditor({
      values, series: false, scope: 'occurrence', organized: Boolean(identity()), attendeeStatuses: [], invalid: false,
      attendeesInvalid: false, urlInvalid: false, pending: false, ...(blockedFor(target) ? { blocked: blockedFor(target) } : {}),
    }, { confirm: null });
    return true;
  };

  const findOccurrence = (eventId: string, occurrence: string | null): EventOccurrence | null => {
    const m = model();
    const pool = [...m.occurrences, ...(m.search?.results ?? [])].filter((o) => o.event.id === eventId);
    const hit = pool.find((o) => (seriesKey(o) ?? '') === (occurrence ?? '')) ?? pool[0];
    if (hit) return hit;
    const e = agenda.cachedEvents().find((x) => x.id === eventId);
    if (!e) return null;
    const start = toInstant(e.start).instant;
    return { event: e, start, end: e.end ? toInstant(e.end).instant : start, recurrenceId: e.recurrenceId, exact: true };
  };

  const stateFor = (record: CalendarEvent, master: CalendarEvent, value: CalendarDateTime | null, scope: EventEditorState['scope']): EventEditorState => ({
    eventId: record.id,
    values: valuesFromEvent(record, zone()),
    series: Boolean(master.rrule),
    ...(value ? { occurrence: occurrenceKey(value) } : {}),
    scope,
    organized: organizedBy(record),
    attendeeStatuses: record.attendees,
    invalid: false,
    attendeesInvalid: false,
    urlInvalid: false,
    pending: false,
    ...(blockedFor(calendarOf(record.calendarId)) ? { blocked: blockedFor(calendarOf(record.calendarId)) } : {}),
  });

  const openExisting = (eventId: string, occurrence: string | null): boolean => {
    const occ = findOccurrence(eventId, occurrence);
    if (!occ) return false;
    const event = occ.event;
    const master = event.recurrenceId
      ? agenda.cachedEvents().find((e) => e.uid === event.uid && e.calendarId === event.calendarId && !e.recurrenceId) ?? event
      : event;
    const value = event.recurrenceId ?? occ.recurrenceId;
    if (master.rrule && value) {
      const stored = event.recurrenceId ? event : overridesOf(master).find((o) => o.recurrenceId && occurrenceKey(o.recurrenceId) === occurrenceKey(value)) ?? null;
      let record: CalendarEvent;
      try {
        record = stored ?? detachOccurrence(master, value);
      } catch {
        record = event;
      }
      editing = { record, master, value, storedOverride: stored };
      setEditor(stateFor(record, master, value, 'occurrence'), { confirm: null });
      return true;
    }
    editing = { record: event, master: master.rrule ? master : null, value: null, storedOverride: null };
    setEditor(stateFor(event, master, null, master.rrule ? 'series' : 'occurrence'), { confirm: null });
    return true;
  };

  const formValues = (el: ElementRef, e: EventEditorState): EventFormValues => {
    const form = el.getAttribute('data-form') === 'agendaEvent' ? el : el.closest('form');
    return form ? readForm((n) => form.getFormFieldValue(n), e.values) : e.values;
  };

  /** Sends; answers false when a sending failed (the event stays saved). */
  const sendAll = async (list: InvitationToSend[]): Promise<boolean> => {
    let ok = true;
    for (const inv of list) {
      if (inv.to.length === 0) continue;
      try {
        await deps.invitations!.send(inv);
      } catch {
        ok = false;
      }
    }
    return ok;
  };

  const failInEditor = (): void => {
    updateEditor({ pending: false });
    agenda.patch({ pending: false, notice: { kind: 'eventFailed' } });
  };

  const saveValues = async (values: EventFormValues): Promise<void> => {
    const e = editor();
    if (!e || e.pending || model().pending) return;
    const { record, master, value } = editing;
    const occurrenceEdit = Boolean(record && master && value && e.scope === 'occurrence');
    const targetId = occurrenceEdit ? record!.calendarId : values.calendarId;
    const target = calendarOf(targetId);
    const blocked = blockedFor(target);
    if (blocked) {
      setEditor({ ...e, values, blocked });
      return;
    }
    if (normaliseEventUrl(values.url) === undefined) {
      setEditor({ ...e, values, urlInvalid: true, invalid: false, attendeesInvalid: false });
      return;
    }
    const me = identity();
    const organising = Boolean(me) && e.organized;
    let attendees: CalendarParticipant[] | null = null;
    let removed: string[] = [];
    const previousAttendees = record?.attendees ?? [];
    if (organising) {
      const list = parseAttendees(values.attendees, me!.address);
      if (!list) {
        setEditor({ ...e, values, attendeesInvalid: true, urlInvalid: false, invalid: false });
        return;
      }
      attendees = attendeeRecords(list, previousAttendees);
      removed = previousAttendees.map((a) => a.email).filter((a) => !list.includes(a));
    }
    const organizer: CalendarParticipant | null = attendees && attendees.length ? { email: me!.address.trim().toLowerCase(), name: me!.name, partstat: null } : null;
    let written: CalendarEvent;
    let text: string;
    try {
      const { start, end } = timesFromValues(values);
      const reminders = reminderMinutes(values.reminder);
      const rule = values.repeat === 'keep' ? undefined : repeatRule(values.repeat);
      const categories = values.categories.split(',').map((c) => c.trim()).filter(Boolean);
      const classification = values.privacy === 'private' ? 'PRIVATE' : 'PUBLIC';
      const transparency = values.showAs === 'free' ? 'TRANSPARENT' : 'OPAQUE';
      if (record) {
        const base = occurrenceEdit ? record : e.scope === 'series' && master ? master : record;
        const patch: EventPatch = {
          summary: values.summary, description: values.description, location: values.location, start, end, transparency,
        };
        if ((normaliseEventUrl(values.url) ?? null) !== (base.url ?? null)) patch.url = values.url;
        if (rule !== undefined && !occurrenceEdit) patch.rrule = rule;
        if (reminders) patch.reminders = reminders;
        if ((classification === 'PRIVATE') !== (base.classification !== 'PUBLIC')) patch.classification = classification;
        if (categories.join('\n') !== base.categories.join('\n')) patch.categories = categories;
        if (attendees) {
          patch.attendees = attendees;
          patch.organizer = organizer;
        }
        written = modifyEvent(base, patch, now());
        if (occurrenceEdit) {
          const others = overridesOf(master!).filter((o) => !o.recurrenceId || occurrenceKey(o.recurrenceId) !== occurrenceKey(value!));
          text = seriesObject(master!, [...others, written]);
        } else if (master && e.scope === 'series') {
          text = seriesObject(written, overridesOf(master));
        } else {
          text = written.icalendar;
        }
      } else {
        written = createEvent({
          calendarId: targetId, uid: `${pageIdentifier('event')}@quillane`, summary: values.summary, start, end,
          description: values.description, location: values.location, url: values.url, rrule: rule ?? null,
          reminders: reminders ?? [15], classification, transparency, categories,
          ...(attendees && attendees.length ? { attendees, organizer } : {}), now: now(),
        });
        text = written.icalendar;
      }
    } catch (error) {
      if (error instanceof InvalidCalendarEventError || error instanceof RangeError) {
        setEditor({ ...e, values, invalid: true, urlInvalid: false, attendeesInvalid: false });
        return;
      }
      throw error;
    }
    setEditor({ ...e, values, invalid: false, urlInvalid: false, attendeesInvalid: false, pending: true }, { pending: true, notice: null });
    const previous = record && !occurrenceEdit && e.scope === 'series' && master ? master : (master ?? record);
    const moved = Boolean(previous && previous.calendarId !== targetId);
    try {
      await writer.write(target!, text, moved || !previous ? null : previous);
    } catch {
      failInEditor();
      return;
    }
    if (moved && previous) {
      try {
        await writer.remove(calendarOf(previous.calendarId)!, previous, overridesOf(previous));
      } catch {
        editing = NO_EDIT;
        agenda.patch({ editor: null, pending: false, notice: { kind: 'eventMoveLeftCopy' } });
        await agenda.reload();
        return;
      }
    }
    let sent = true;
    if (organising && attendees) {
      const when = { summary: written.summary, start: toInstant(written.start).instant, allDay: written.allDay };
      const list: InvitationToSend[] = [{ method: 'REQUEST', update: previousAttendees.length > 0, icalendar: text, to: attendees.map((a) => a.email), ...when }];
      if (removed.length) {
        try {
          list.push({ method: 'CANCEL', update: false, icalendar: modifyEvent(written, { status: 'CANCELLED' }, now()).icalendar, to: removed, ...when });
        } catch {
          sent = false;
        }
      }
      sent = (await sendAll(list)) && sent;
    }
    editing = NO_EDIT;
    agenda.patch({ editor: null, pending: false, notice: { kind: sent ? 'eventSaved' : 'invitationFailed' } });
    await agenda.reload();
  };

  const deleteEdited = async (): Promise<void> => {
    const e = editor();
    const { record, master, value, storedOverride } = editing;
    if (!e || !record || e.pending || model().pending) return;
    const occurrenceOnly = Boolean(master && value && e.scope === 'occurrence');
    const item = master ?? record;
    const calendar = calendarOf(item.calendarId);
    const blocked = blockedFor(calendar);
    if (blocked) {
      agenda.patch({ confirm: null });
      updateEditor({ blocked });
      return;
    }
    agenda.patch({ pending: true, confirm: null, notice: null });
    updateEditor({ pending: true });
    try {
      if (occurrenceOnly) {
        let next: CalendarEvent;
        try {
          next = excludeOccurrence(master!, value!, now());
        } catch {
          failInEditor();
          return;
        }
        const others = overridesOf(master!).filter((o) => !o.recurrenceId || occurrenceKey(o.recurrenceId) !== occurrenceKey(value!));
        await writer.write(calendar!, seriesObject(next, others), master!);
        if (storedOverride && !writer.accountFor(calendar!)) {
          try {
            await deps.store.deleteEvent(calendar!.id, storedOverride.id);
          } catch {
            // The rewritten series no longer holds it.
          }
        }
      } else {
        await writer.remove(calendar!, item, overridesOf(item));
      }
    } catch {
      failInEditor();
      return;
    }
    let sent = true;
    const cancelled = occurrenceOnly ? record : item;
    if (identity() && e.organized && cancelled.attendees.length) {
      try {
        const text = modifyEvent(cancelled, { status: 'CANCELLED' }, now()).icalendar;
        sent = await sendAll([{ method: 'CANCEL', update: false, icalendar: text, to: cancelled.attendees.map((a) => a.email), summary: cancelled.summary, start: toInstant(cancelled.start).instant, allDay: cancelled.allDay }]);
      } catch {
        sent = false;
      }
    }
    editing = NO_EDIT;
    agenda.patch({ editor: null, pending: false, notice: { kind: sent ? 'eventDeleted' : 'invitationFailed' } });
    await agenda.reload();
  };

  const availability = async (el: ElementRef): Promise<void> => {
    const e = editor();
    if (!e || e.pending || model().pending) return;
    const values = formValues(el, e);
    const me = identity();
    const list = me ? parseAttendees(values.attendees, me.address) : null;
    if (!me || !list) {
      setEditor({ ...e, values, attendeesInvalid: Boolean(me), availability: undefined });
      return;
    }
    const day = values.startDay;
    if (!readDay(day)) return;
    const { start, end } = timesFromValues(values);
    const duration = Math.max(5, Math.round((toInstant(end).instant - toInstant(start).instant) / 60000));
    const from = new Date(`${day}T00:00:00`).getTime();
    const to = new Date(`${addDays(day, 1)}T00:00:00`).getTime();
    const ticket = ++availabilityTicket;
    setEditor({ ...e, values, attendeesInvalid: false, availability: { slots: [], day, pending: true } });
    const visible = new Set(model().calendars.filter((c) => c.visible).map((c) => c.id));
    const own = busyTime(agenda.cachedEvents().filter((x) => visible.has(x.calendarId)), { from, to }, editing.record ? { ignoreUid: editing.record.uid } : {});
    const participants: SlotParticipant[] = [{ email: me.address, status: 'ok', busy: own }];
    let limited: 'local' | 'server' | undefined;
    if (list.length) {
      const asked = deps.freeBusy?.({ organizer: me.address, attendees: list, from, to }) ?? null;
      if (!asked) limited = 'local';
      let answers: FreeBusyAnswer[] = [];
      if (asked) {
        try {
          answers = await asked;
        } catch {
          limited = 'server';
        }
      }
      for (const a of list) {
        const found = answers.find((x) => x.email.toLowerCase() === a);
        participants.push(found && found.status === 'ok' ? { email: a, status: 'ok', busy: found.busy } : { email: a, status: 'unknown', busy: [] });
      }
    }
    const current = editor();
    // A result for a day the form has left, or after the search was cleared, is dropped.
    if (ticket !== availabilityTicket || !current?.availability || current.availability.day !== day) return;
    const slots = findSlots({ durationMinutes: duration, dayStartMinutes: model().workHours.start, dayEndMinutes: model().workHours.end, from, to, participants });
    setEditor({ ...current, availability: { slots, day, pending: false, ...(limited ? { limited } : {}) } });
  };

  const actions: ActionTable = {
    'agenda.newEvent': (el) => {
      if (model().pending) return;
      const day = el.getAttribute('data-day');
      openNew(readDay(day) ? day! : model().anchor, {}, el.getAttribute('data-time'));
    },
    'agenda.editEvent': (el) => {
      if (model().pending || editor()) return;
      openExisting(el.getAttribute('data-event-id') ?? '', el.getAttribute('data-occurrence'));
    },
    /** Runs after the agenda has moved to the result's day and reloaded. */
    'agenda.search.open': (el) => {
      const id = el.getAttribute('data-event-id');
      if (id) openExisting(id, el.getAttribute('data-occurrence'));
    },
    'agenda.scope': (el) => {
      const e = editor();
      const scope = el.getAttribute('data-scope');
      const { master, value, storedOverride } = editing;
      if (!e || !master || !value || (scope !== 'occurrence' && scope !== 'series') || scope === e.scope) return;
      const record = scope === 'series' ? master : storedOverride ?? detachOccurrence(master, value);
      editing = { ...editing, record: scope === 'series' ? master : record };
      setEditor(stateFor(record, master, value, scope));
    },
    'agenda.toggleAllDay': (el) => {
      const e = editor();
      if (!e) return;
      const values = formValues(el, e);
      setEditor({ ...e, values: { ...values, allDay: !e.values.allDay } });
    },
    'agenda.duplicateEvent': (el) => {
      const e = editor();
      if (!e || !e.eventId) return;
      const values = formValues(el, e);
      openNew(values.startDay, { ...values, attendees: '', repeat: values.repeat === 'keep' ? 'none' : values.repeat, reminder: values.reminder === 'keep' ? 'm15' : values.reminder });
    },
    'agenda.openUrl': async (el) => {
      const e = editor();
      if (!e) return;
      const values = formValues(el, e);
      const url = normaliseEventUrl(values.url);
      if (url === undefined) {
        setEditor({ ...e, values, urlInvalid: true });
        return;
      }
      if (url === null || !deps.openLink) return;
      try {
        await deps.openLink(url);
      } catch {
        agenda.setNotice('error');
      }
    },
    'agenda.availability': availability,
    'agenda.chooseSlot': (el) => {
      const e = editor();
      const start = Number(el.getAttribute('data-start'));
      const end = Number(el.getAttribute('data-end'));
      if (!e || !Number.isFinite(start) || !Number.isFinite(end)) return;
      const values = formValues(el, e);
      const zoneName = values.timeZone && values.timeZone !== zone() ? values.timeZone : null;
      const a = zoneName ? readInZone(start, zoneName) : localReading(start);
      const b = zoneName ? readInZone(end, zoneName) : localReading(end);
      setEditor({ ...e, values: { ...values, startDay: a.day, startTime: a.time, endDay: b.day, endTime: b.time } });
    },
    agendaEvent: async (el) => {
      const e = editor();
      if (!e) return;
      await saveValues(formValues(el, e));
    },
    'agenda.deleteEvent': () => {
      if (editor()?.eventId && !model().pending) agenda.patch({ confirm: 'deleteEvent' });
    },
    'agenda.cancelDeleteEvent': () => agenda.patch({ confirm: null }),
    'agenda.confirmDeleteEvent': deleteEdited,
    'agenda.cancelEvent': () => {
      editing = NO_EDIT;
      availabilityTicket += 1;
      setEditor(null, { confirm: null, notice: null });
    },
    'agenda.dropEvent': async (el) => {
      const from = el.getAttribute('data-from-day');
      const to = el.getAttribute('data-day');
      const copy = el.getAttribute('data-copy') === 'true';
      if (!readDay(from) || !readDay(to) || editor() || model().pending || (from === to && !copy)) return;
      if (!openExisting(el.getAttribute('data-event-id') ?? '', el.getAttribute('data-occurrence') || null)) return;
      const e = editor()!;
      const values = shiftValues(e.values, daysBetween(from!, to!));
      if (copy) {
        openNew(values.startDay, { ...values, attendees: '', repeat: values.repeat === 'keep' ? 'none' : values.repeat, reminder: values.reminder === 'keep' ? 'm15' : values.reminder });
        return;
      }
      setEditor({ ...e, values });
      await saveValues(values);
    },
  };

  return {
    actions,
    async startEvent(values) {
      const day = readDay(values.startDay) ? values.startDay! : agenda.getModel().today;
      agenda.patch({ anchor: day, search: null });
      await agenda.reload();
      openNew(day, { ...values, startDay: day, endDay: readDay(values.endDay) ? values.endDay! : day });
    },
  };
}

const pad = (n: number): string => String(n).padStart(2, '0');

function localReading(t: number): { day: string; time: string } {
  const d = new Date(t);
  return { day: `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`, time: `${pad(d.getHours())}:${pad(d.getMinutes())}` };
}

function readInZone(t: number, zone: string): { day: string; time: string } {
  try {
    const parts = new Intl.DateTimeFormat('en-CA', { timeZone: zone, year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' }).formatToParts(new Date(t));
    const get = (type: string): string => parts.find((p) => p.type === type)?.value ?? '00';
    return { day: `${get('year')}-${get('month')}-${get('day')}`, time: `${get('hour')}:${get('minute')}` };
  } catch {
    return localReading(t);
  }
}
