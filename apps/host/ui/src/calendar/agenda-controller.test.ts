// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { syntheticElement, syntheticEvent } from '../dom';
import { createAppLocaleStore } from '../i18n';
import type { ContactRecord } from '../contacts/model';
import { createAgendaController, type AgendaDeps } from './agenda-controller';
import { createEvent, type CalendarEvent } from './events';
import type { CalendarDateTime } from './ical';
import { agendaPrintDocument } from './print';
import type { CalendarInfo, CalendarStore } from './store';
import { agendaView } from './views/agenda-view';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: locale.t, plural: locale.plural };
// Saturday 19 December 2026, 10:00 on the device.
const NOW = new Date(2026, 11, 19, 10, 0).getTime();

const at = (day: string, time: string | null, tzid: string | null = null): CalendarDateTime => {
  const [y, m, d] = day.split('-').map(Number) as [number, number, number];
  const [h, min] = (time ?? '00:00').split(':').map(Number) as [number, number];
  return { year: y, month: m, day: d, hour: h, minute: min, second: 0, dateOnly: time === null, utc: false, tzid };
};

let counter = 0;
function event(calendarId: string, summary: string, start: CalendarDateTime, end: CalendarDateTime, more: Partial<Parameters<typeof createEvent>[0]> = {}): CalendarEvent {
  counter += 1;
  const e = createEvent({ calendarId, uid: `e${counter}@quillane`, summary, start, end, now: NOW, ...more });
  return { ...e, id: `id${counter}` };
}

function fakeStore(calendars: CalendarInfo[], events: Record<string, CalendarEvent[]>) {
  const saved: CalendarInfo[] = [];
  const listed: string[] = [];
  let failList = false;
  const store: CalendarStore = {
    async list() {
      if (failList) throw new Error('agent arrêté');
      return calendars.map((c) => ({ ...c }));
    },
    async save(c) {
      saved.push(c);
      const i = calendars.findIndex((x) => x.id === c.id);
      if (i >= 0) calendars[i] = c;
      else calendars.push(c);
    },
    async remove() {},
    async events(id) {
      listed.push(id);
      return events[id] ?? [];
    },
    async saveEvent() {},
    async deleteEvent() {},
  };
  return { store, saved, listed, failWith: () => { failList = true; } };
}

function controller(store: CalendarStore, extra: Partial<AgendaDeps> = {}, group: Record<string, unknown> = {}) {
  const writes: Array<Readonly<Record<string, unknown>>> = [];
  const c = createAgendaController({
    store,
    options: { read: async () => group, write: async (p) => void writes.push(p) },
    now: () => NOW,
    zones: () => ['UTC', 'Europe/Paris', 'America/New_York'],
    ...extra,
  });
  return { c, writes };
}

const el = (attributes: Record<string, string>, fields: Record<string, string> = {}) => {
  const base = syntheticElement(attributes);
  return { ...base, getAttribute: base.getAttribute, getFormFieldValue: (n: string) => fields[n] };
};
const run = async (c: ReturnType<typeof createAgendaController>, name: string, attributes: Record<string, string> = {}, fields: Record<string, string> = {}) => {
  await c.actions[name]!(el(attributes, fields), syntheticEvent());
};
const cal = (id: string, more: Partial<CalendarInfo> = {}): CalendarInfo => ({ id, displayName: id, color: '#336699', caldavUrl: null, readOnly: false, visible: true, ...more });

describe('agenda controller', () => {
  it('creates the local calendar when there is none and shows it as "Mon agenda" until renamed', async () => {
    const f = fakeStore([], {});
    const { c } = controller(f.store);
    await c.load();
    expect(f.saved).toEqual([{ id: 'quillane.local', displayName: 'Quillane', color: null, caldavUrl: null, readOnly: false, visible: true }]);
    expect(agendaView(texts, c.getModel()).html).toContain('Mon agenda');
    await run(c, 'agenda.editCalendar', { 'data-calendar-id': 'quillane.local', 'data-name': 'Mon agenda' });
    await run(c, 'agendaCalendar', {}, { name: '   ', color: '#a8823f' });
    expect(c.getModel().calendarEditor?.invalid).toBe(true);
    await run(c, 'agendaCalendar', {}, { name: `  Cabinet ${'x'.repeat(200)}`, color: '#A8823F' });
    const renamed = f.saved.at(-1)!;
    expect([renamed.displayName.length, renamed.color]).toEqual([120, null]);
    const html = agendaView(texts, c.getModel()).html;
    expect(html).not.toContain('Mon agenda');
    expect(html).toContain('Cabinet xxx');
  });

  it('lists visible calendars only, counts today, and navigates without listing again', async () => {
    const f = fakeStore([cal('a'), cal('b', { visible: false })], {
      a: [event('a', 'Consultation', at('2026-12-19', '11:00'), at('2026-12-19', '11:30')), event('a', 'Garde', at('2026-12-21', '08:00'), at('2026-12-21', '09:00'))],
      b: [event('b', 'Caché', at('2026-12-19', '12:00'), at('2026-12-19', '13:00'))],
    });
    const { c } = controller(f.store);
    await c.load();
    expect(f.listed).toEqual(['a']);
    expect(c.getModel().todayCount).toBe(1);
    expect(c.getModel().occurrences.map((o) => o.event.summary)).toEqual(['Consultation']);
    await run(c, 'agenda.next');
    expect(c.getModel().anchor).toBe('2026-12-26');
    expect(c.getModel().occurrences.map((o) => o.event.summary)).toEqual(['Garde']);
    await run(c, 'agenda.view', { 'data-view': 'month' });
    await run(c, 'agenda.today');
    expect([c.getModel().view, c.getModel().anchor, c.getModel().occurrences.length]).toEqual(['month', '2026-12-19', 2]);
    expect(f.listed).toEqual(['a']);
    await run(c, 'agenda.toggleCalendar', { 'data-calendar-id': 'b' });
    expect(f.listed.slice(1).sort()).toEqual(['a', 'b']);
  });

  it('a month day with six entries shows two and "+4 autres" opening that day', async () => {
    const six = Array.from({ length: 6 }, (_, i) => event('a', `RDV ${i}`, at('2026-12-09', `0${i + 1}:00`), at('2026-12-09', `0${i + 1}:30`)));
    const f = fakeStore([cal('a')], { a: six });
    const { c } = controller(f.store);
    await c.load();
    await run(c, 'agenda.view', { 'data-view': 'month' });
    const doc = new DOMParser().parseFromString(agendaView(texts, c.getModel()).html, 'text/html');
    const cell = doc.querySelector('.agenda-month-day[data-day="2026-12-09"]')!;
    expect(cell.querySelectorAll('.agenda-chip').length).toBe(2);
    const more = cell.querySelector('[data-action="agenda.openPeriod"][data-view="day"].agenda-month-more')!;
    expect(more.textContent).toBe('+4 autres');
    expect(doc.querySelector('[data-day="2026-11-30"]')?.getAttribute('data-outside')).toBe('true');
    expect(doc.querySelector('.agenda-month-day[data-day="2026-12-19"]')?.getAttribute('data-today')).toBe('true');
    expect(doc.querySelector('.agenda-week-number')?.textContent).toBe('S49');
  });

  it('options: the last working day cannot be removed; invalid hours save nothing; zones must resolve', async () => {
    const f = fakeStore([cal('a')], {});
    const { c, writes } = controller(f.store, {}, { workDays: [3] });
    await c.load();
    await run(c, 'agenda.toggleWorkDay', { 'data-day-of-week': '3' });
    expect(writes).toEqual([]);
    expect(agendaView(texts, c.getModel()).html).toMatch(/data-day-of-week="3" checked disabled/);
    await run(c, 'agenda.toggleWorkDay', { 'data-day-of-week': '5' });
    await run(c, 'agendaWorkHours', {}, { workStart: '18:00', workEnd: '09:00' });
    expect(c.getModel().workHoursInvalid).toBe(true);
    await run(c, 'agendaWorkHours', {}, { workStart: '07:30', workEnd: '18:00' });
    await run(c, 'agendaSecondaryTimeZone', {}, { secondaryTimeZone: 'Mars/Olympus' });
    await run(c, 'agendaSecondaryTimeZone', {}, { secondaryTimeZone: 'America/New_York' });
    await run(c, 'agendaWeekStart', {}, { weekStart: '3' });
    await run(c, 'agendaWeekStart', {}, { weekStart: '0' });
    await run(c, 'agendaDefaultCalendar', {}, { calendarId: 'nowhere' });
    expect(writes).toEqual([{ workDays: [3, 5] }, { workHours: { start: 450, end: 1080 } }, { secondaryTimeZone: 'America/New_York' }, { weekStart: 0 }]);
    expect([c.getModel().workHoursInvalid, c.getModel().weekStart]).toEqual([false, 0]);
  });

  it('a second zone equal to the device zone shows no second label; another one does', async () => {
    const f = fakeStore([cal('a')], { a: [event('a', 'Appel', at('2026-12-19', '15:00', 'UTC'), at('2026-12-19', '15:30', 'UTC'))] });
    const { c } = controller(f.store, {}, { secondaryTimeZone: 'UTC' });
    await c.load();
    expect(agendaView(texts, c.getModel()).html).not.toContain('data-zone="secondary"');
    await run(c, 'agendaSecondaryTimeZone', {}, { secondaryTimeZone: 'America/New_York' });
    expect(agendaView(texts, c.getModel()).html).toMatch(/data-zone="secondary"[^>]*>10:00 America\/New York</);
  });

  it('search lists again, shows the total and opens the day; a blank query clears it', async () => {
    const f = fakeStore([cal('a')], { a: [event('a', 'Réunion équipe', at('2027-02-03', '09:00'), at('2027-02-03', '10:00'), { location: 'Salle 2' })] });
    const { c } = controller(f.store);
    await c.load();
    await run(c, 'agendaSearch', {}, { query: 'reunion' });
    const s = c.getModel().search!;
    expect([s.total, f.listed.length]).toEqual([1, 2]);
    expect(agendaView(texts, c.getModel()).html).toContain('Rendez-vous trouvés : 1');
    await run(c, 'agenda.search.open', { 'data-day': '2027-02-03' });
    expect([c.getModel().view, c.getModel().anchor, c.getModel().search]).toEqual(['day', '2027-02-03', null]);
    await run(c, 'agendaSearch', {}, { query: 'zzz' });
    expect(agendaView(texts, c.getModel()).html).toContain('Aucun rendez-vous ne correspond à cette recherche.');
    await run(c, 'agendaSearch', {}, { query: '  ' });
    expect(c.getModel().search).toBeNull();
  });

  it('a listing failure sets the error notice as an alert', async () => {
    const f = fakeStore([cal('a')], {});
    f.failWith();
    const { c } = controller(f.store);
    await c.load();
    expect(c.getModel().notice).toEqual({ kind: 'error' });
    expect(agendaView(texts, c.getModel()).html).toContain('role="alert">L’agenda est indisponible pour le moment. Réessayez.');
  });

  it('birthdays come from the contacts and can be hidden', async () => {
    const contacts: ContactRecord[] = [{ id: 'c1', displayName: 'Jeanne Martin', birthday: '1980-12-17' } as ContactRecord];
    const f = fakeStore([cal('a')], {});
    const { c, writes } = controller(f.store, { contacts: async () => contacts });
    await c.load();
    expect(c.getModel().birthdays).toEqual([{ contactId: 'c1', displayName: 'Jeanne Martin', day: '2026-12-17' }]);
    expect(agendaView(texts, c.getModel()).html).toContain('Anniversaire de Jeanne Martin');
    expect(c.getModel().miniMonthBusy.days['2026-12-17']).toBe(1);
    await run(c, 'agenda.toggleBirthdays');
    expect([writes, c.getModel().birthdays]).toEqual([[{ showBirthdays: false }], []]);
  });

  it('timed grid: attributes, properties, the now-line and slots; read-only calendars get no slot', async () => {
    const f = fakeStore([cal('a'), cal('ro', { readOnly: true })], {
      a: [event('a', 'Nuit', at('2026-12-18', '23:30'), at('2026-12-19', '00:30'))],
      ro: [event('ro', 'Férié', at('2026-12-19', null), at('2026-12-20', null))],
    });
    const { c } = controller(f.store);
    await c.load();
    await run(c, 'agenda.view', { 'data-view': 'day' });
    const doc = new DOMParser().parseFromString(agendaView(texts, c.getModel()).html, 'text/html');
    const grid = doc.querySelector('.agenda-grid')!;
    expect([grid.getAttribute('data-first-minute'), grid.getAttribute('data-last-minute')]).toEqual(['0', '1140']);
    const style = (q: Element | null) => JSON.parse(q?.getAttribute('data-inline-style') ?? '{}') as Record<string, string>;
    expect(style(grid)).toEqual({ '--agenda-span': '1140', '--agenda-allday-rows': '1' });
    const chip = doc.querySelector('.agenda-timed .agenda-entry');
    expect(style(chip)).toMatchObject({ '--agenda-top': '0', '--agenda-height': '30', '--agenda-lines': '1', '--agenda-event-color': '#336699' });
    expect(style(doc.querySelector('.agenda-now-line'))['--agenda-top']).toBe('600');
    expect(doc.querySelectorAll('.agenda-slot').length).toBe(19);
    expect(doc.querySelector('.agenda-slot')?.getAttribute('data-time')).toBe('00:00');
    expect(doc.querySelector('.agenda-allday .agenda-chip')?.hasAttribute('draggable')).toBe(false);
    expect(doc.querySelector('.agenda-timed .agenda-chip')?.getAttribute('draggable')).toBe('true');
  });

  it('the print-out hides private events and keeps to the standalone policy', async () => {
    const f = fakeStore([cal('a')], {
      a: [
        event('a', 'Bilan secret', at('2026-12-19', '14:00'), at('2026-12-19', '15:00'), { classification: 'PRIVATE', location: 'Cabinet' }),
        event('a', 'Staff', at('2026-12-19', '16:00'), at('2026-12-19', '17:00'), { categories: ['Équipe'] }),
      ],
    });
    const { c } = controller(f.store);
    await c.load();
    await run(c, 'agenda.view', { 'data-view': 'day' });
    const out = agendaPrintDocument(texts, c.getModel(), NOW);
    expect(out).toContain('<meta http-equiv="Content-Security-Policy" content="default-src &#39;none&#39;; style-src &#39;unsafe-inline&#39;; img-src data:; font-src data:">'.replace(/&#39;/g, "'"));
    expect(out).toContain('size: A4 portrait; margin: 12mm 12mm 14mm;');
    expect(out).toContain('<title>Agenda – samedi 19 décembre 2026</title>');
    expect(out).toContain('Rendez-vous privé');
    expect(out).not.toMatch(/Bilan secret|Cabinet/);
    expect(out).toContain('Staff <span class="meta">· Équipe</span>');
    expect(out).not.toMatch(/<script/i);
  });
});
