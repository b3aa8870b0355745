// The month, year and list views, and the search results that replace the views.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import type { AgendaModel } from '../agenda-model';
import { addDays, dayOf, occurrencesOn, weekday, weekNumber, weekStartOf, type Period } from '../days';
import { birthdayChip, eventChip, ownZoneLabel, secondZoneLabel } from './chip';
import { clockOf, formatDayText, LONG_DAY, weekdayName } from './format';
import { dayHeading } from './timed-view';

export const MONTH_DAY_ENTRIES = 3;

/** What a month cell shows of its entries: all when they fit, else two and the rest as a count. */
export function monthCellEntries(count: number): { shown: number; more: number } {
  return count <= MONTH_DAY_ENTRIES ? { shown: count, more: 0 } : { shown: MONTH_DAY_ENTRIES - 1, more: count - (MONTH_DAY_ENTRIES - 1) };
}

function weekdayHeader(texts: Texts, weekStart: number, width: 'short' | 'narrow'): SafeHtml {
  const names: SafeHtml[] = [];
  for (let i = 0; i < 7; i++) names.push(html`<div class="agenda-weekday" role="columnheader">${weekdayName(texts.locale, (weekStart + i) % 7, width)}</div>`);
  return joinHtml(names);
}

/** The day's entries, birthdays first, drawn only up to `limit` (the month shows a few). */
function dayEntries(texts: Texts, model: AgendaModel, day: string, limit = Infinity): { shown: SafeHtml[]; count: number } {
  const births = (model.birthdays ?? []).filter((b) => b.day === day);
  const occ = occurrencesOn(model.occurrences, day);
  const shown: SafeHtml[] = [];
  for (const b of births.slice(0, limit)) shown.push(birthdayChip(texts, b));
  for (const o of occ.slice(0, Math.max(0, limit - shown.length))) shown.push(eventChip(o, { texts, model, day }));
  return { shown, count: births.length + occ.length };
}

export function monthView(texts: Texts, model: AgendaModel, period: Period): SafeHtml {
  const month = model.anchor.slice(0, 7);
  const weeks: SafeHtml[] = [];
  for (let w = period.first; w < period.end; w = addDays(w, 7)) {
    const cells: SafeHtml[] = [];
    for (let i = 0; i < 7; i++) {
      const day = addDays(w, i);
      const count = (model.birthdays ?? []).filter((b) => b.day === day).length + occurrencesOn(model.occurrences, day).length;
      const { shown, more } = monthCellEntries(count);
      const entries = dayEntries(texts, model, day, shown).shown;
      const today = day === model.today;
      const week = weekNumber(w);
      const weekLabel = i === 0
        ? html`<button type="button" class="agenda-week-number" data-action="agenda.openPeriod" data-view="week" data-day="${day}" title="${texts.t('agenda.weekNumber', { week })}" aria-label="${texts.t('agenda.weekNumber', { week })}">${texts.t('agenda.weekNumber.short', { week })}</button>`
        : '';
      const moreButton = more > 0
        ? html`<button type="button" class="agenda-month-more" data-action="agenda.openPeriod" data-view="day" data-day="${day}">${texts.plural('agenda.month.more', more)}</button>`
        : '';
      cells.push(html`<div class="agenda-month-day" role="gridcell" data-day="${day}" data-drop-day="${day}"${day.slice(0, 7) !== month ? html` data-outside="true"` : ''}${today ? html` data-today="true"` : ''}>${weekLabel}${dayHeading(texts, model, day, { day: 'numeric' })}<div class="agenda-month-entries">${joinHtml(entries.slice(0, shown))}${moreButton}</div></div>`);
    }
    weeks.push(html`<div class="agenda-month-week" role="row">${joinHtml(cells)}</div>`);
  }
  return html`<div class="agenda-month" role="grid" data-view="month"><div class="agenda-month-head" role="row">${weekdayHeader(texts, model.weekStart, 'short')}</div>${joinHtml(weeks)}</div>`;
}

export function yearView(texts: Texts, model: AgendaModel, period: Period): SafeHtml {
  const year = Number(period.first.slice(0, 4));
  const busy = new Map<string, number>();
  for (const d of period.days) {
    const n = occurrencesOn(model.occurrences, d).length + (model.birthdays ?? []).filter((b) => b.day === d).length;
    if (n > 0) busy.set(d, n);
  }
  const months: SafeHtml[] = [];
  for (let m = 1; m <= 12; m++) {
    const first = `${String(year).padStart(4, '0')}-${String(m).padStart(2, '0')}-01`;
    const next = m === 12 ? `${String(year + 1).padStart(4, '0')}-01-01` : `${String(year).padStart(4, '0')}-${String(m + 1).padStart(2, '0')}-01`;
    const cells: SafeHtml[] = [];
    const lead = (weekday(first) - model.weekStart + 7) % 7;
    for (let i = 0; i < lead; i++) cells.push(html`<span class="agenda-year-blank"></span>`);
    for (let d = first; d < next; d = addDays(d, 1)) {
      const n = busy.get(d) ?? 0;
      const today = d === model.today;
      cells.push(html`<button type="button" class="agenda-year-day" data-action="agenda.openPeriod" data-view="day" data-day="${d}"${n ? html` data-busy="${n}" title="${texts.t('agenda.year.busy', { count: n })}"` : ''}${today ? html` data-today="true" aria-current="date"` : ''} aria-label="${formatDayText(texts.locale, d, LONG_DAY)}${n ? ` — ${texts.t('agenda.year.busy', { count: n })}` : ''}">${Number(d.slice(8))}</button>`);
    }
    months.push(html`<section class="agenda-year-month"><h3><button type="button" data-action="agenda.openPeriod" data-view="month" data-day="${first}">${formatDayText(texts.locale, first, { month: 'long' })}</button></h3><div class="agenda-year-grid">${weekdayHeader(texts, model.weekStart, 'narrow')}${joinHtml(cells)}</div></section>`);
  }
  return html`<div class="agenda-year" data-view="year">${joinHtml(months)}</div>`;
}

export function listView(texts: Texts, model: AgendaModel, period: Period): SafeHtml {
  const days = period.days
    .map((day) => ({ day, entries: dayEntries(texts, model, day).shown }))
    .filter((d) => d.entries.length > 0);
  if (days.length === 0) return html`<div class="agenda-list" data-view="list"><p class="agenda-empty">${texts.t('agenda.empty')}</p></div>`;
  return html`<div class="agenda-list" data-view="list">${joinHtml(days.map((d) => html`<section class="agenda-list-day" data-day="${d.day}" data-drop-day="${d.day}"${d.day === model.today ? html` data-today="true"` : ''}>${dayHeading(texts, model, d.day, LONG_DAY)}<div class="agenda-list-entries">${joinHtml(d.entries)}</div></section>`))}</div>`;
}

export function searchView(texts: Texts, model: AgendaModel): SafeHtml {
  const s = model.search;
  if (!s) return html``;
  const from = formatDayText(texts.locale, dayOf(s.range.from), { day: 'numeric', month: 'long', year: 'numeric' });
  const to = formatDayText(texts.locale, addDays(dayOf(s.range.to), -1), { day: 'numeric', month: 'long', year: 'numeric' });
  const head = html`<p role="status">${texts.t('agenda.search.count', { count: s.total })}</p>${s.total > s.results.length ? html`<p>${texts.t('agenda.search.truncated', { shown: s.results.length, total: s.total })}</p>` : ''}<p>${texts.t('agenda.search.window', { from, to })}</p>`;
  const rows = s.results.map((o) => {
    const day = o.event.allDay ? new Date(o.start).toISOString().slice(0, 10) : dayOf(o.start);
    const own = ownZoneLabel(texts, o);
    const second = secondZoneLabel(texts, o, model.secondaryTimeZone, own);
    const time = o.event.allDay ? texts.t('agenda.allDay') : clockOf(texts.locale, o.start);
    const meta = [own?.text, second?.text, o.event.location, o.event.categories.join(', ')].filter((x): x is string => Boolean(x));
    return html`<li><button type="button" class="agenda-search-result" data-action="agenda.search.open" data-day="${day}" data-event-id="${o.event.id}"><span class="agenda-search-date">${formatDayText(texts.locale, day, LONG_DAY)}</span> <span class="agenda-chip-time">${time}</span> <span class="agenda-chip-title">${o.event.summary.trim() || texts.t('agenda.event.untitled')}</span>${meta.length ? html` <span class="agenda-chip-meta">${meta.join(' · ')}</span>` : ''}</button></li>`;
  });
  const list = rows.length ? html`<ul class="agenda-search-list">${joinHtml(rows)}</ul>` : html`<p class="agenda-empty">${texts.t('agenda.search.empty')}</p>`;
  return html`<section class="agenda-search" data-role="agenda-search">${head}${list}<button type="button" data-action="agenda.search.clear">${texts.t('agenda.search.clear')}</button></section>`;
}
