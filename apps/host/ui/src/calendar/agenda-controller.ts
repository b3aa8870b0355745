// The agenda controller: loads calendars, events and options, navigates the six views, keeps the
// mini month, the badge count, the search and the sidebar options. No document.
import type { ActionTable, Controller, ElementRef } from '../core/contract';
import { createModelStore } from '../core/store';
import { birthdaysInRange, type BirthdayEntry, type ContactRecord } from '../contacts/model';
import { COLLECTION_NAME_MAX, effectiveDefaultCalendar, type AgendaModel, type NoticeKind } from './agenda-model';
import {
  acceptedGoToDate,
  addDays,
  anchorOr,
  dayOf,
  isAgendaView,
  localMidnight,
  occurrencesOn,
  periodOf,
  readDay,
  stepAnchor,
  type Period,
} from './days';
import { normaliseEventUrl, type CalendarEvent } from './events';
import {
  platformZones,
  readAgendaOptions,
  readSecondaryZone,
  workHoursFromForm,
  type AgendaOptions,
} from './options';
import { defaultSearchRange, searchEvents } from './queries';
import { expandEvents, seriesKey, type EventOccurrence, type TimeRange } from './recurrence';
import { FALLBACK_COLOR, isCalendarColor, localCalendar, type CalendarInfo, type CalendarStore } from './store';

/** The settings group `calendar` as the agenda reads and patches it. */
export interface AgendaOptionStore {
  read(): Promise<Readonly<Record<string, unknown>> | undefined>;
  write(patch: Readonly<Record<string, unknown>>): Promise<void>;
}

export interface AgendaPrinter {
  /** Prints a standalone document; the print of the displayed period is built by the caller. */
  print(documentHtml: string): Promise<void>;
}

export interface AgendaDeps {
  store: CalendarStore;
  options: AgendaOptionStore;
  /** The address book's contacts; absent without the contacts area. */
  contacts?: (() => Promise<ContactRecord[]>) | null;
  printer?: AgendaPrinter | null;
  /** Builds the print document of the displayed period from the model. */
  printDocument?: ((model: AgendaModel) => string) | null;
  openLink?: ((url: string) => Promise<void>) | null;
  now?: () => number;
  zones?: () => string[];
  /** Reads the sources' stored accounts and subscriptions (before the calendars are listed). */
  loadSections?: () => void;
  /** Synchronises the calendar servers in the background. */
  syncSources?: () => Promise<void>;
}

export interface AgendaController extends Controller<AgendaModel> {
  /** Recomputes the badge count from the cache; notifies only when it changed. */
  refreshToday(): void;
  /** Moves the now-line (and the displayed today after midnight). */
  tick(): void;
  backgroundSync(): Promise<void>;
  /** The cached events of the visible calendars (for the editor and the print-out). */
  cachedEvents(): readonly CalendarEvent[];
  /** Sets a notice (the editor and the sources use it too). */
  setNotice(kind: NoticeKind | null): void;
  /** Replaces part of the model and notifies (for the editor and the sources). */
  patch(change: Partial<AgendaModel>): void;
  /** Lists again and redraws. */
  reload(): Promise<void>;
}

function deviceZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}

function monthOf(day: string): string {
  return `${day.slice(0, 7)}-01`;
}

export function createAgendaController(deps: AgendaDeps): AgendaController {
  const now = deps.now ?? Date.now;
  const today = (): string => dayOf(now());
  let events: CalendarEvent[] = [];
  let contacts: ContactRecord[] | null = null;
  let loadedOnce = false;

  let model: AgendaModel = {
    calendars: [],
    occurrences: [],
    view: 'week',
    anchor: today(),
    ...(deps.contacts ? { birthdays: [] } : {}),
    miniMonth: null,
    miniMonthBusy: { month: monthOf(today()), days: {} },
    todayCount: 0,
    search: null,
    editor: null,
    calendarEditor: null,
    confirm: null,
    notice: null,
    pending: false,
    defaultCalendarId: null,
    weekStart: 1,
    workDays: [1, 2, 3, 4, 5],
    workHours: { start: 480, end: 1140 },
    workHoursInvalid: false,
    showBirthdays: true,
    secondaryTimeZone: null,
    invitations: false,
    canPrint: Boolean(deps.printer && deps.printDocument),
    openLink: Boolean(deps.openLink),
    today: today(),
    now: now(),
    deviceZone: deviceZone(),
    timeZones: [],
    contactsArea: Boolean(deps.contacts),
  };

  // The model is also kept beside the store: some steps change it quietly before one notice.
  const modelStore = createModelStore(model);
  const set = (change: Partial<AgendaModel>): void => {
    model = { ...model, ...change };
    modelStore.set(model);
  };

  const period = (): Period => periodOf(model.view, model.anchor, model);
  const rangeOf = (p: Period): TimeRange => {
    // All-day values sit at UTC midnights: the range covers both readings of the first and last day.
    const from = Math.min(localMidnight(p.first), Date.parse(`${p.first}T00:00:00Z`));
    const to = Math.max(localMidnight(p.end), Date.parse(`${p.end}T00:00:00Z`));
    return { from, to };
  };
  const expand = (p: Period): EventOccurrence[] => {
    try {
      return expandEvents(events, rangeOf(p));
    } catch {
      return [];
    }
  };
  const birthdaysFor = (first: string, end: string): BirthdayEntry[] | undefined => {
    if (!deps.contacts) return undefined;
    if (!model.showBirthdays || !contacts) return [];
    return birthdaysInRange(contacts, new Date(localMidnight(first)), new Date(localMidnight(end)));
  };

  const miniMonthShown = (m: AgendaModel = model): string => (m.miniMonth && m.miniMonth.anchor === m.anchor ? m.miniMonth.month : monthOf(m.anchor));
  const miniBusy = (month: string): AgendaModel['miniMonthBusy'] => {
    const end = monthOf(addDays(month, 32));
    const p: Period = { first: month, end, days: [] };
    for (let d = month; d < end; d = addDays(d, 1)) p.days.push(d);
    const occ = expand(p);
    const births = birthdaysFor(month, end) ?? [];
    const days: Record<string, number> = {};
    for (const d of p.days) {
      const n = occurrencesOn(occ, d).length + births.filter((b) => b.day === d).length;
      if (n > 0) days[d] = n;
    }
    return { month, days };
  };
  const countToday = (): number => {
    const d = today();
    return occurrencesOn(expand({ first: d, end: addDays(d, 1), days: [d] }), d).length;
  };

  /** Re-expands the cache over the displayed period (no listing). */
  const expandShown = (change: Partial<AgendaModel> = {}): void => {
    const next = { ...model, ...change };
    model = next;
    const p = period();
    const birthdays = birthdaysFor(p.first, p.end);
    set({
      occurrences: expand(p),
      ...(birthdays ? { birthdays } : {}),
      miniMonthBusy: miniBusy(miniMonthShown(next)),
      todayCount: countToday(),
      today: today(),
      now: now(),
    });
  };

  const applyOptions = (o: AgendaOptions): Partial<AgendaModel> => ({
    defaultCalendarId: o.defaultCalendarId,
    weekStart: o.weekStart,
    workDays: o.workDays,
    workHours: o.workHours,
    showBirthdays: o.showBirthdays,
    secondaryTimeZone: o.secondaryTimeZone,
  });

  const listCalendars = async (): Promise<CalendarInfo[]> => {
    let list = await deps.store.list();
    if (list.length === 0) {
      await deps.store.save(localCalendar());
      list = await deps.store.list();
    }
    return list;
  };

  const listEvents = async (calendars: readonly CalendarInfo[]): Promise<CalendarEvent[]> => {
    const lists = await Promise.all(calendars.filter((c) => c.visible).map((c) => deps.store.events(c.id)));
    return lists.flat();
  };

  const reload = async (): Promise<void> => {
    try {
      const calendars = await listCalendars();
      events = await listEvents(calendars);
      model = { ...model, calendars };
      if (deps.contacts && model.showBirthdays) {
        try {
          contacts = await deps.contacts();
        } catch {
          contacts = [];
        }
      }
      loadedOnce = true;
      expandShown();
    } catch {
      set({ notice: { kind: 'error' } });
    }
  };

  const load = async (): Promise<void> => {
    try {
      const group = await deps.options.read();
      model = { ...model, ...applyOptions(readAgendaOptions(group)), timeZones: deps.zones ? deps.zones() : platformZones() };
      deps.loadSections?.();
    } catch {
      model = { ...model, notice: { kind: 'error' } };
    }
    await reload();
  };

  /** Saves an option patch; a failure sets the notice and keeps the shown value. */
  const saveOption = async (patch: Readonly<Record<string, unknown>>, change: Partial<AgendaModel>, relist = false): Promise<void> => {
    try {
      await deps.options.write(patch);
    } catch {
      set({ notice: { kind: 'error' } });
      return;
    }
    model = { ...model, ...change };
    if (relist) await reload();
    else expandShown();
  };

  const navigate = (change: Partial<AgendaModel>): void => {
    const next = { search: null, ...change };
    if (loadedOnce) expandShown(next);
    else set(next);
  };

  const runSearch = async (query: string): Promise<void> => {
    const q = query.trim();
    if (!q) {
      navigate({});
      return;
    }
    try {
      events = await listEvents(model.calendars);
    } catch {
      set({ notice: { kind: 'error' } });
      return;
    }
    const range = defaultSearchRange(new Date(localMidnight(today())));
    const found = searchEvents(events, q, { range, now: now() });
    set({ search: { query: q, results: found.occurrences, total: found.total, range }, editor: null, confirm: null });
  };

  const findOccurrence = (eventId: string, occurrence: string | null): EventOccurrence | undefined => {
    const pool = [...model.occurrences, ...(model.search?.results ?? [])];
    const same = pool.filter((o) => o.event.id === eventId);
    return same.find((o) => (seriesKey(o) ?? '') === (occurrence ?? '')) ?? same[0];
  };

  const field = (el: ElementRef, name: string): string => {
    const v = el.getFormFieldValue(name);
    return typeof v === 'string' ? v : '';
  };

  const actions: ActionTable = {
    'agenda.view': (el) => {
      const view = el.getAttribute('data-view');
      if (isAgendaView(view)) navigate({ view });
    },
    'agenda.previous': () => navigate({ anchor: stepAnchor(model.view, model.anchor, -1) }),
    'agenda.next': () => navigate({ anchor: stepAnchor(model.view, model.anchor, 1) }),
    'agenda.today': () => navigate({ anchor: today() }),
    agendaGoToDate: (el) => {
      const day = acceptedGoToDate(field(el, 'date'));
      if (day) navigate({ anchor: day });
    },
    'agenda.openPeriod': (el) => {
      const view = el.getAttribute('data-view');
      const day = el.getAttribute('data-day');
      if ((view === 'day' || view === 'week' || view === 'month') && readDay(day)) navigate({ view, anchor: day! });
    },
    'agenda.miniMonth.shift': (el) => {
      const step = el.getAttribute('data-step') === '-1' ? -1 : el.getAttribute('data-step') === '1' ? 1 : 0;
      if (step === 0) return;
      const month = stepAnchor('month', miniMonthShown(), step);
      set({ miniMonth: { anchor: model.anchor, month }, miniMonthBusy: miniBusy(month) });
    },
    'agenda.miniMonth.day': (el) => {
      const day = el.getAttribute('data-mini-day');
      if (readDay(day)) navigate({ anchor: day! });
    },
    'agenda.print': async () => {
      if (!deps.printer || !deps.printDocument) return;
      try {
        await deps.printer.print(deps.printDocument(model));
      } catch {
        set({ notice: { kind: 'error' } });
      }
    },
    agendaSearch: (el) => runSearch(field(el, 'query')),
    'agenda.search.clear': () => navigate({}),
    'agenda.search.open': async (el) => {
      const day = el.getAttribute('data-day');
      if (!readDay(day)) return;
      model = { ...model, view: 'day', anchor: day!, search: null };
      await reload();
    },
    'agenda.toggleCalendar': async (el) => {
      const id = el.getAttribute('data-calendar-id');
      const calendar = model.calendars.find((c) => c.id === id);
      if (!calendar || model.pending) return;
      try {
        await deps.store.save({ ...calendar, visible: !calendar.visible });
      } catch {
        set({ notice: { kind: 'error' } });
        return;
      }
      await reload();
    },
    agendaDefaultCalendar: async (el) => {
      const id = field(el, 'calendarId');
      if (!model.calendars.some((c) => c.id === id && !c.readOnly)) return;
      await saveOption({ defaultCalendarId: id }, { defaultCalendarId: id });
    },
    agendaWeekStart: async (el) => {
      const v = field(el, 'weekStart');
      if (v !== '0' && v !== '1' && v !== '6') return;
      await saveOption({ weekStart: Number(v) }, { weekStart: Number(v) }, true);
    },
    'agenda.toggleWorkDay': async (el) => {
      const d = Number(el.getAttribute('data-day-of-week'));
      if (!Number.isInteger(d) || d < 0 || d > 6) return;
      const next = model.workDays.includes(d) ? model.workDays.filter((x) => x !== d) : [...model.workDays, d].sort((a, b) => a - b);
      if (next.length === 0) return;
      await saveOption({ workDays: [...next] }, { workDays: next }, true);
    },
    'agenda.toggleBirthdays': async () => {
      const showBirthdays = !model.showBirthdays;
      await saveOption({ showBirthdays }, { showBirthdays }, true);
    },
    agendaSecondaryTimeZone: async (el) => {
      const v = field(el, 'secondaryTimeZone').trim();
      if (v === '') {
        await saveOption({ secondaryTimeZone: null }, { secondaryTimeZone: null });
        return;
      }
      const zone = readSecondaryZone(v);
      if (zone) await saveOption({ secondaryTimeZone: zone }, { secondaryTimeZone: zone });
    },
    agendaWorkHours: async (el) => {
      const hours = workHoursFromForm(field(el, 'workStart'), field(el, 'workEnd'));
      if (!hours) {
        set({ workHoursInvalid: true });
        return;
      }
      await saveOption({ workHours: { ...hours } }, { workHours: hours, workHoursInvalid: false });
    },
    'agenda.editCalendar': (el) => {
      const id = el.getAttribute('data-calendar-id');
      const calendar = model.calendars.find((c) => c.id === id);
      if (!calendar) return;
      set({ calendarEditor: { form: 'agendaCalendar', id: calendar.id, name: el.getAttribute('data-name') ?? calendar.displayName, color: calendar.color ?? FALLBACK_COLOR, invalid: false } });
    },
    'agenda.cancelCalendar': () => set({ calendarEditor: null }),
    agendaCalendar: async (el) => {
      const editor = model.calendarEditor;
      const calendar = model.calendars.find((c) => c.id === editor?.id);
      if (!editor || !calendar || model.pending) return;
      const name = collectionName(field(el, 'name'));
      if (!name) {
        set({ calendarEditor: { ...editor, invalid: true } });
        return;
      }
      const color = collectionColor(field(el, 'color'), calendar.color);
      try {
        await deps.store.save({ ...calendar, displayName: name, color });
      } catch {
        set({ notice: { kind: 'error' } });
        return;
      }
      model = { ...model, calendarEditor: null };
      await reload();
    },
    'agenda.openEventUrl': async (el) => {
      const occ = findOccurrence(el.getAttribute('data-event-id') ?? '', el.getAttribute('data-occurrence'));
      const url = normaliseEventUrl(occ?.event.url);
      if (!url || !deps.openLink) return;
      try {
        await deps.openLink(url);
      } catch {
        set({ notice: { kind: 'error' } });
      }
    },
  };

  return {
    getModel: () => model,
    subscribe: (listener) => modelStore.subscribe(listener),
    actions,
    load,
    reload,
    refreshToday() {
      const count = countToday();
      const day = today();
      if (count === model.todayCount && day === model.today) {
        model = { ...model, now: now() };
        return;
      }
      set({ todayCount: count, today: day, now: now() });
    },
    tick() {
      if (dayOf(now()) !== model.today) {
        expandShown();
        return;
      }
      set({ now: now() });
    },
    async backgroundSync() {
      await deps.syncSources?.();
    },
    cachedEvents: () => events,
    setNotice: (kind) => set({ notice: kind ? { kind } : null }),
    patch: set,
  };
}

/** The collection editor's name: trimmed and cut to 120 characters; empty when nothing is left. */
export function collectionName(typed: string): string {
  return typed.trim().slice(0, COLLECTION_NAME_MAX).trim();
}

/** The colour to store: the typed one when valid and different from the current, else the current. */
export function collectionColor(typed: string, current: string | null): string | null {
  const t = typed.trim();
  if (!isCalendarColor(t)) return current;
  return t.toLowerCase() === (current ?? FALLBACK_COLOR).toLowerCase() ? current : t;
}

export { effectiveDefaultCalendar };
