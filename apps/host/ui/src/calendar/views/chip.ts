// One occurrence as an event chip, with its zone labels, and a birthday as an all-day chip.
import type { BirthdayEntry } from '../../contacts/model';
import type { Texts } from '../../frame/texts-type';
import { html, inlineStyle, joinHtml, type SafeHtml } from '../../html';
import { isPrivate, normaliseEventUrl } from '../events';
import type { AgendaModel } from '../agenda-model';
import { seriesKey, type EventOccurrence } from '../recurrence';
import { calendarLabel, FALLBACK_COLOR, type CalendarInfo } from '../store';
import { resolveTimeZone } from '../zones';
import { clockOf, formatInstant } from './format';

interface Reading {
  day: string;
  clock: string;
}

function readingIn(instant: number, zone: string | undefined): Reading {
  const opts = zone ? { timeZone: zone } : {};
  return {
    day: formatInstant('en-CA', instant, { year: 'numeric', month: '2-digit', day: '2-digit', ...opts }),
    clock: formatInstant('en-GB', instant, { hour: '2-digit', minute: '2-digit', hourCycle: 'h23', ...opts }),
  };
}

function zoneLabel(texts: Texts, instant: number, zone: string, name: string): string | null {
  const device = readingIn(instant, undefined);
  const there = readingIn(instant, zone);
  if (device.day === there.day && device.clock === there.clock) return null;
  const weekday = device.day !== there.day ? `${formatInstant(texts.locale, instant, { weekday: 'short', timeZone: zone })} ` : '';
  return `${weekday}${clockOf(texts.locale, instant, zone)} ${name.replace(/_/g, ' ')}`;
}

export interface ZoneLabel {
  zone: string;
  text: string;
}

function ownZone(o: EventOccurrence): string | null {
  if (o.event.allDay || !o.exact) return null;
  const tzid = o.event.start.tzid;
  const zone = tzid ? resolveTimeZone(tzid) : null;
  return zone && !/^(Etc\/)?(UTC|GMT|Zulu|UCT)$/i.test(zone) ? zone : null;
}

/** The event's own zone label, for a timed event with a resolvable zone of its own (not UTC). */
export function ownZoneLabel(texts: Texts, o: EventOccurrence): ZoneLabel | null {
  const zone = ownZone(o);
  const text = zone ? zoneLabel(texts, o.start, zone, zone) : null;
  return zone && text ? { zone, text } : null;
}

/** The second zone's label; left out when the event's own label already shows that time. */
export function secondZoneLabel(texts: Texts, o: EventOccurrence, secondary: string | null, own: ZoneLabel | null): ZoneLabel | null {
  if (!secondary || o.event.allDay || !o.exact) return null;
  const zone = resolveTimeZone(secondary);
  const text = zone ? zoneLabel(texts, o.start, zone, secondary) : null;
  if (!zone || !text) return null;
  if (own) {
    const a = readingIn(o.start, own.zone);
    const b = readingIn(o.start, zone);
    if (a.day === b.day && a.clock === b.clock) return null;
  }
  return { zone, text };
}

export function calendarColor(calendars: readonly CalendarInfo[], id: string): string {
  return calendars.find((c) => c.id === id)?.color ?? FALLBACK_COLOR;
}

export interface ChipContext {
  texts: Texts;
  model: AgendaModel;
  /** The day of the column the chip sits in (the drag's origin). */
  day: string;
  /** The chip's placement on the timed grid, as inline custom properties. */
  place?: Readonly<Record<string, string>>;
  /** The time shown: the start's clock, or nothing for a continuation. */
  showTime?: boolean;
}

export function eventChip(o: EventOccurrence, c: ChipContext): SafeHtml {
  const { texts, model } = c;
  const e = o.event;
  const calendar = model.calendars.find((x) => x.id === e.calendarId);
  const writable = Boolean(calendar && !calendar.readOnly);
  const draggable = writable && !model.pending && !model.editor;
  const key = e.rrule || e.rdates.length || e.recurrenceId ? seriesKey(o) : null;
  const time = e.allDay ? texts.t('agenda.allDay') : clockOf(texts.locale, o.start);
  const own = ownZoneLabel(texts, o);
  const second = secondZoneLabel(texts, o, model.secondaryTimeZone, own);
  const summary = e.summary.trim() || texts.t('agenda.event.untitled');
  const url = model.openLink ? normaliseEventUrl(e.url) : null;
  const style = { '--agenda-event-color': calendarColor(model.calendars, e.calendarId), ...(c.place ?? {}) };
  const parts: SafeHtml[] = [
    html`<span class="agenda-chip-time">${time}${!o.exact ? html`<span class="agenda-chip-approx" title="${texts.t('agenda.approximate')}" aria-label="${texts.t('agenda.approximate')}">${texts.t('agenda.approximate.mark')}</span>` : ''}</span>`,
    html`<span class="agenda-chip-title">${summary}</span>`,
  ];
  if (model.calendars.length > 1 && calendar) parts.push(html`<span class="ql-visually-hidden">${texts.t('agenda.event.calendar.value', { calendar: calendarLabel(calendar, texts.t) })}</span>`);
  if (own) parts.push(html`<span class="agenda-chip-zone" title="${texts.t('agenda.event.timeZone.label')}">${own.text}</span>`);
  if (second) parts.push(html`<span class="agenda-chip-zone" data-zone="secondary" title="${texts.t('agenda.secondaryTimeZone.label')}">${second.text}</span>`);
  if (e.location) parts.push(html`<span class="agenda-chip-meta">${e.location}</span>`);
  if (e.transparency === 'TRANSPARENT') parts.push(html`<span class="agenda-chip-tag">${texts.t('agenda.event.showAs.free')}</span>`);
  if (isPrivate(e)) parts.push(html`<span class="agenda-chip-tag">${texts.t('agenda.event.privacy.private')}</span>`);
  if (e.categories.length) parts.push(html`<span class="agenda-chip-meta">${e.categories.join(', ')}</span>`);
  const disabled = model.pending ? html` disabled` : '';
  const chip = html`<button type="button" class="agenda-chip" data-action="agenda.editEvent" data-event-id="${e.id}" data-calendar-id="${e.calendarId}"${key ? html` data-occurrence="${key}"` : ''} data-from-day="${c.day}"${e.allDay ? html` data-all-day="true"` : ''}${draggable ? html` draggable="true"` : ''}${disabled}>${joinHtml(parts)}</button>`;
  const link = url
    ? html`<button type="button" class="agenda-chip-link" data-action="agenda.openEventUrl" data-event-id="${e.id}"${key ? html` data-occurrence="${key}"` : ''} title="${url}" aria-label="${texts.t('agenda.event.url.open')} – ${summary}"${disabled}>↗</button>`
    : '';
  // A chip with room for one line keeps its parts on that line (the title cut short) rather than
  // letting the title wrap into a second line of which only the top would show.
  const oneLine = c.place?.['--agenda-lines'] === '1' ? html` data-one-line` : '';
  return html`<div class="agenda-entry"${oneLine}${inlineStyle(style)}>${chip}${link}</div>`;
}

export function birthdayChip(texts: Texts, b: BirthdayEntry): SafeHtml {
  return html`<div class="agenda-entry agenda-birthday" data-contact-id="${b.contactId}">${texts.t('agenda.birthday', { name: b.displayName })}</div>`;
}
