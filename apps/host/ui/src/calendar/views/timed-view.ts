// The day, week and work-week views: day headings, the all-day row and the timed grid.
import type { Texts } from '../../frame/texts-type';
import { html, inlineStyle, joinHtml, type SafeHtml } from '../../html';
import { hasWritableCalendar, type AgendaModel } from '../agenda-model';
import { addDays, localMidnight, occurrencesOn, type Period } from '../days';
import { dayMinutes, gridSpan, layoutDay, type DayInterval } from '../grid-layout';
import type { EventOccurrence } from '../recurrence';
import { birthdayChip, eventChip } from './chip';
import { clockOfMinutes, formatDayText, LONG_DAY } from './format';

interface DayColumn {
  day: string;
  allDay: EventOccurrence[];
  timed: EventOccurrence[];
  intervals: DayInterval[];
}

function columnOf(model: AgendaModel, day: string): DayColumn {
  const list = occurrencesOn(model.occurrences, day);
  const from = localMidnight(day);
  const to = localMidnight(addDays(day, 1));
  const timed = list.filter((o) => !o.event.allDay);
  return {
    day,
    allDay: list.filter((o) => o.event.allDay),
    timed,
    intervals: timed.map((o) => ({ start: dayMinutes(o.start, from, to), end: dayMinutes(o.end, from, to) })),
  };
}

export function dayHeading(texts: Texts, model: AgendaModel, day: string, options: Intl.DateTimeFormatOptions): SafeHtml {
  const label = formatDayText(texts.locale, day, options);
  const today = day === model.today;
  const create = hasWritableCalendar(model)
    ? html`<button type="button" class="agenda-new-on" data-action="agenda.newEvent" data-day="${day}" aria-label="${texts.t('agenda.event.newOn', { date: formatDayText(texts.locale, day, LONG_DAY) })}"${model.pending ? html` disabled` : ''}>+</button>`
    : '';
  return html`<div class="agenda-day-heading"${today ? html` data-today="true"` : ''}><button type="button" class="agenda-day-title" data-action="agenda.openPeriod" data-view="day" data-day="${day}"${today ? html` aria-current="date"` : ''}>${label}</button>${create}</div>`;
}

export function timedView(texts: Texts, model: AgendaModel, period: Period): SafeHtml {
  const columns = period.days.map((d) => columnOf(model, d));
  const birthdays = model.birthdays ?? [];
  const span = gridSpan(model.workHours, columns.flatMap((c) => c.intervals));
  const allDayRows = Math.max(0, ...columns.map((c) => c.allDay.length + birthdays.filter((b) => b.day === c.day).length));
  const hours: number[] = [];
  for (let m = span.first; m < span.last; m += 60) hours.push(m);
  const slots = hasWritableCalendar(model) && !model.pending;
  const headingFormat: Intl.DateTimeFormatOptions = model.view === 'day' ? LONG_DAY : { weekday: 'short', day: 'numeric' };
  const gridStyle: Record<string, string> = {
    '--agenda-span': String(span.last - span.first),
    '--agenda-allday-rows': String(allDayRows),
    ...(model.view === 'workWeek' ? { '--agenda-columns': String(period.days.length) } : {}),
  };
  const nowMinute = dayMinutes(model.now, localMidnight(model.today), localMidnight(addDays(model.today, 1)));

  const dayColumns = columns.map((c) => {
    const births = birthdays.filter((b) => b.day === c.day);
    const places = layoutDay(c.intervals, span.first);
    const chips = c.timed.map((o, i) => {
      const p = places[i]!;
      return eventChip(o, {
        texts,
        model,
        day: c.day,
        place: {
          '--agenda-top': String(p.top),
          '--agenda-height': String(p.height),
          '--agenda-lane': String(p.lane),
          '--agenda-lanes': String(p.lanes),
          '--agenda-indent': String(p.indent),
          '--agenda-lines': String(p.lines),
        },
      });
    });
    const empty = births.length + c.allDay.length + c.timed.length === 0;
    const today = c.day === model.today;
    const nowLine = today && model.now >= localMidnight(c.day) && nowMinute >= span.first && nowMinute <= span.last
      ? html`<div class="agenda-now-line" aria-hidden="true"${inlineStyle({ '--agenda-top': String(nowMinute - span.first) })}></div>`
      : '';
    const slotButtons = slots
      ? joinHtml(hours.map((m) => {
        const hour = `${String(m / 60).padStart(2, '0')}:00`;
        return html`<button type="button" class="agenda-slot" data-action="agenda.newEvent" data-day="${c.day}" data-time="${hour}" aria-label="${texts.t('agenda.slot.label', { date: formatDayText(texts.locale, c.day, LONG_DAY), time: clockOfMinutes(texts.locale, m) })}"${inlineStyle({ '--agenda-top': String(m - span.first) })}></button>`;
      }))
      : '';
    return html`<div class="agenda-column" data-day="${c.day}" data-drop-day="${c.day}"${today ? html` data-today="true"` : ''}>${dayHeading(texts, model, c.day, headingFormat)}<div class="agenda-allday">${joinHtml(births.map((b) => birthdayChip(texts, b)))}${joinHtml(c.allDay.map((o) => eventChip(o, { texts, model, day: c.day })))}</div>${empty ? html`<p class="agenda-day-empty">${texts.t('agenda.day.empty')}</p>` : ''}<div class="agenda-timed">${slotButtons}${joinHtml(chips)}${nowLine}</div></div>`;
  });
  const labels = joinHtml(hours.map((m) => html`<div class="agenda-hour"${inlineStyle({ '--agenda-top': String(m - span.first) })}>${clockOfMinutes(texts.locale, m)}</div>`));
  return html`<div class="agenda-grid" data-view="${model.view}" data-timed="true" data-first-minute="${span.first}" data-last-minute="${span.last}"${inlineStyle(gridStyle)}><div class="agenda-hours" aria-hidden="true">${labels}</div>${joinHtml(dayColumns)}</div>`;
}
