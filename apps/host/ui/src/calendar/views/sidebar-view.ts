// The agenda's sidebar: the mini month, the calendar list and the options.
import type { Texts } from '../../frame/texts-type';
import { html, inlineStyle, joinHtml, type SafeHtml } from '../../html';
import { effectiveDefaultCalendar, type AgendaModel } from '../agenda-model';
import { addDays, periodOf, weekday, weekNumber, weekStartOf } from '../days';
import { clockText, WEEK_STARTS, zoneChoiceLabel, zoneChoices } from '../options';
import { calendarLabel } from '../store';
import { formatDayText, LONG_DAY, weekdayName } from './format';

/** The month the mini month shows (its first day). */
export function miniMonthShown(model: AgendaModel): string {
  return model.miniMonth && model.miniMonth.anchor === model.anchor ? model.miniMonth.month : `${model.anchor.slice(0, 7)}-01`;
}

export function miniMonthView(texts: Texts, model: AgendaModel): SafeHtml {
  const month = miniMonthShown(model);
  const period = periodOf(model.view, model.anchor, model);
  const selected = new Set(period.days);
  const rows: SafeHtml[] = [];
  for (let w = weekStartOf(month, model.weekStart); w < month || w.slice(0, 7) === month.slice(0, 7); w = addDays(w, 7)) {
    const cells: SafeHtml[] = [];
    for (let i = 0; i < 7; i++) {
      const d = addDays(w, i);
      if (d.slice(0, 7) !== month.slice(0, 7)) {
        cells.push(html`<span class="agenda-mini-blank" role="gridcell"></span>`);
        continue;
      }
      const busy = model.miniMonthBusy.month === month ? model.miniMonthBusy.days[d] ?? 0 : 0;
      const isSelected = selected.has(d) && (model.view !== 'workWeek' || model.workDays.includes(weekday(d)));
      const label = formatDayText(texts.locale, d, LONG_DAY) + (busy ? ` — ${texts.t('agenda.year.busy', { count: busy })}` : '');
      cells.push(html`<button type="button" class="agenda-mini-day" role="gridcell" data-action="agenda.miniMonth.day" data-mini-day="${d}"${isSelected ? html` data-selected="true"` : ''}${busy ? html` data-busy="${busy}"` : ''}${d === model.today ? html` data-today="true" aria-current="date"` : ''} aria-label="${label}">${Number(d.slice(8))}</button>`);
    }
    const week = weekNumber(w);
    rows.push(html`<div class="agenda-mini-week" role="row"><button type="button" class="agenda-mini-weeknum" data-action="agenda.openPeriod" data-view="week" data-day="${w < month ? month : w}" aria-label="${texts.t('agenda.weekNumber', { week })}">${week}</button>${joinHtml(cells)}</div>`);
  }
  const head: SafeHtml[] = [html`<span class="agenda-mini-blank"></span>`];
  for (let i = 0; i < 7; i++) head.push(html`<span class="agenda-mini-weekday">${weekdayName(texts.locale, (model.weekStart + i) % 7, 'narrow')}</span>`);
  return html`<section class="agenda-mini" data-component="agenda-mini-month"><div class="agenda-mini-head"><button type="button" data-action="agenda.miniMonth.shift" data-step="-1" aria-label="${texts.t('agenda.miniMonth.previous')}">‹</button><h2>${formatDayText(texts.locale, month, { month: 'long', year: 'numeric' })}</h2><button type="button" data-action="agenda.miniMonth.shift" data-step="1" aria-label="${texts.t('agenda.miniMonth.next')}">›</button></div><div class="agenda-mini-grid" role="grid"><div class="agenda-mini-week" role="row">${joinHtml(head)}</div>${joinHtml(rows)}</div></section>`;
}

function calendarList(texts: Texts, model: AgendaModel): SafeHtml {
  if (model.calendars.length === 0) return html`<p>${texts.t('agenda.calendars.empty')}</p>`;
  const items = model.calendars.map((c) => {
    const name = calendarLabel(c, texts.t);
    return html`<li class="agenda-calendar"${inlineStyle({ '--agenda-calendar-color': c.color ?? '#a8823f' })}><label><input type="checkbox" role="switch" data-action="agenda.toggleCalendar" data-calendar-id="${c.id}"${c.visible ? html` checked` : ''}${model.pending ? html` disabled` : ''}><span class="agenda-swatch" aria-hidden="true"></span><span>${name}</span></label>${c.readOnly ? html`<span class="agenda-readonly">${texts.t('agenda.readOnly')}</span>` : ''}<button type="button" class="agenda-calendar-edit" data-action="agenda.editCalendar" data-calendar-id="${c.id}" data-name="${name}" aria-label="${texts.t('agenda.collection.edit', { name })}" title="${texts.t('agenda.collection.edit', { name })}"${model.pending ? html` disabled` : ''}>✎</button></li>`;
  });
  return html`<ul class="agenda-calendars" aria-label="${texts.t('agenda.calendars.label')}">${joinHtml(items)}</ul>`;
}

function optionsView(texts: Texts, model: AgendaModel, sections: SafeHtml): SafeHtml {
  const writable = model.calendars.filter((c) => !c.readOnly);
  const chosen = effectiveDefaultCalendar(model);
  const disabled = model.pending ? html` disabled` : '';
  const defaultChoice = writable.length
    ? html`<form data-form="agendaDefaultCalendar"><label>${texts.t('agenda.default.label')} <select name="calendarId"${disabled}>${joinHtml(writable.map((c) => html`<option value="${c.id}"${c.id === chosen?.id ? html` selected` : ''}>${calendarLabel(c, texts.t)}</option>`))}</select></label></form>`
    : '';
  const weekStart = html`<form data-form="agendaWeekStart"><label>${texts.t('agenda.weekStart.label')} <select name="weekStart" data-submit-on-change="true"${disabled}>${joinHtml(WEEK_STARTS.map((d) => html`<option value="${d}"${d === model.weekStart ? html` selected` : ''}>${weekdayName(texts.locale, d, 'long')}</option>`))}</select></label></form>`;
  const days: SafeHtml[] = [];
  for (let i = 0; i < 7; i++) {
    const d = (model.weekStart + i) % 7;
    const on = model.workDays.includes(d);
    const last = on && model.workDays.length === 1;
    days.push(html`<label class="agenda-workday"><input type="checkbox" data-action="agenda.toggleWorkDay" data-day-of-week="${d}"${on ? html` checked` : ''}${last || model.pending ? html` disabled` : ''}>${weekdayName(texts.locale, d, 'short')}</label>`);
  }
  const workDays = html`<fieldset class="agenda-workdays"><legend>${texts.t('agenda.workDays.label')}</legend>${joinHtml(days)}</fieldset>`;
  const workHours = html`<form data-form="agendaWorkHours" novalidate class="agenda-workhours"><fieldset><legend>${texts.t('agenda.workHours.label')}</legend><label>${texts.t('agenda.workHours.start')} <input type="time" name="workStart" value="${clockText(model.workHours.start)}" required${disabled}></label><label>${texts.t('agenda.workHours.end')} <input type="time" name="workEnd" value="${model.workHours.end >= 1440 ? '23:59' : clockText(model.workHours.end)}" required${disabled}></label><button type="submit"${disabled}>${texts.t('agenda.save')}</button></fieldset>${model.workHoursInvalid ? html`<p role="alert">${texts.t('agenda.workHours.invalid')}</p>` : ''}</form>`;
  const zones = zoneChoices(model.secondaryTimeZone, model.timeZones);
  const zone = html`<form data-form="agendaSecondaryTimeZone"><label>${texts.t('agenda.secondaryTimeZone.label')} <select name="secondaryTimeZone" data-submit-on-change="true"${disabled}><option value=""${model.secondaryTimeZone ? '' : html` selected`}>${texts.t('agenda.secondaryTimeZone.none')}</option>${joinHtml(zones.map((z) => html`<option value="${z}"${z === model.secondaryTimeZone ? html` selected` : ''}>${zoneChoiceLabel(z, model.now)}</option>`))}</select></label></form>`;
  const birthdays = model.contactsArea
    ? html`<label class="agenda-switch"><input type="checkbox" role="switch" data-action="agenda.toggleBirthdays"${model.showBirthdays ? html` checked` : ''}${disabled}>${texts.t('agenda.showBirthdays')}</label>`
    : '';
  return html`<details class="agenda-options" data-persist-key="agenda-options"><summary>${texts.t('app.panel.options')}</summary>${defaultChoice}${weekStart}${workDays}${workHours}${zone}${birthdays}${sections}</details>`;
}

export function sidebarView(texts: Texts, model: AgendaModel, sections: SafeHtml): SafeHtml {
  return html`<aside class="agenda-sidebar" aria-label="${texts.t('agenda.sidebar.label')}">${model.view !== 'year' ? miniMonthView(texts, model) : ''}<section><h2>${texts.t('agenda.calendars.title')}</h2>${calendarList(texts, model)}</section>${optionsView(texts, model, sections)}</aside>`;
}
