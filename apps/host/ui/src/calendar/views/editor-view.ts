// The event editor's dialog: the form, its messages, attendee answers and the availability block.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import { ALERT_NOTICES, type AgendaModel } from '../agenda-model';
import { REMINDER_CHOICES, REPEAT_CHOICES, type EventEditorState } from '../event-form';
import { calendarLabel } from '../store';
import { zoneChoiceLabel, zoneChoices } from '../options';
import { clockOf } from './format';
import { noticeView } from './agenda-view';

const STATUS_KEYS: Readonly<Record<string, string>> = {
  'NEEDS-ACTION': 'agenda.event.attendees.needsAction',
  ACCEPTED: 'agenda.event.attendees.accepted',
  DECLINED: 'agenda.event.attendees.declined',
  TENTATIVE: 'agenda.event.attendees.tentative',
};

function initials(text: string): string {
  const words = text.replace(/@.*$/, '').split(/[\s._-]+/).filter(Boolean);
  return words.slice(0, 2).map((w) => w[0]!.toUpperCase()).join('') || '?';
}

function option(value: string, label: string, selected: boolean): SafeHtml {
  return html`<option value="${value}"${selected ? html` selected` : ''}>${label}</option>`;
}

function statuses(texts: Texts, e: EventEditorState): SafeHtml {
  if (!e.attendeeStatuses.length) return html``;
  const items = e.attendeeStatuses.map((a) => {
    const who = a.name ?? a.email;
    const status = STATUS_KEYS[a.partstat ?? ''] ?? STATUS_KEYS['NEEDS-ACTION']!;
    return html`<li><span class="agenda-avatar" aria-hidden="true">${initials(who)}</span> <span>${who}</span> <span class="agenda-attendee-status">${texts.t(status)}</span></li>`;
  });
  return html`<section class="agenda-attendees"><h3>${texts.t('agenda.event.attendees.statuses')}</h3><ul>${joinHtml(items)}</ul></section>`;
}

function availabilityView(texts: Texts, e: EventEditorState, disabled: SafeHtml): SafeHtml {
  const a = e.availability;
  let body: SafeHtml = html``;
  if (a?.pending) body = html`<p role="status">${texts.t('agenda.availability.searching')}</p>`;
  else if (a) {
    const limited = a.limited ? html`<p role="status">${texts.t(`agenda.availability.limited.${a.limited}`)}</p>` : '';
    const slots = a.slots.length === 0
      ? html`<p>${texts.t('agenda.availability.empty')}</p>`
      : html`<ul class="agenda-slots" aria-label="${texts.t('agenda.availability.list')}">${joinHtml(a.slots.map((s) => {
        const label = texts.t('agenda.availability.slot', { start: clockOf(texts.locale, s.start), end: clockOf(texts.locale, s.end) });
        const detail = [
          s.free ? texts.t('agenda.availability.free') : '',
          s.busyEmails.length ? texts.t('agenda.availability.busy', { people: s.busyEmails.join(', ') }) : '',
          s.unknownEmails.length ? texts.t('agenda.availability.unknown', { people: s.unknownEmails.join(', ') }) : '',
        ].filter(Boolean).join(' · ');
        return html`<li><button type="button" data-action="agenda.chooseSlot" data-start="${s.start}" data-end="${s.end}" data-free="${String(s.free)}"${disabled}>${label}</button> <span>${detail}</span></li>`;
      }))}</ul>`;
    body = html`${limited}${slots}`;
  }
  return html`<section class="agenda-availability"><button type="button" data-action="agenda.availability"${disabled}>${texts.t('agenda.availability.show')}</button><p class="agenda-hint">${texts.t('agenda.availability.hint')}</p>${body}</section>`;
}

export function editorView(texts: Texts, model: AgendaModel): SafeHtml {
  const e = model.editor;
  if (!e) return html``;
  const v = e.values;
  const busy = e.pending || model.pending;
  const disabled = busy ? html` disabled` : html``;
  const isNew = !e.eventId;
  const occurrence = Boolean(e.occurrence) && e.scope === 'occurrence';
  const writable = model.calendars.filter((c) => !c.readOnly);
  const messages: SafeHtml[] = [];
  if (e.invalid) messages.push(html`<p role="alert" data-key="event-invalid">${texts.t('agenda.event.invalid')}</p>`);
  if (e.attendeesInvalid) messages.push(html`<p role="alert" data-key="event-attendees-invalid">${texts.t('agenda.event.attendees.invalid')}</p>`);
  if (e.urlInvalid) messages.push(html`<p role="alert" data-key="event-url-invalid">${texts.t('agenda.event.url.invalid')}</p>`);
  if (e.blocked) messages.push(html`<p role="alert" data-key="event-blocked">${texts.t(`agenda.event.blocked.${e.blocked}`)}</p>`);
  if (model.notice && ALERT_NOTICES.has(model.notice.kind)) messages.push(noticeView(texts, model));
  if (e.series && e.scope === 'series' && !e.occurrence) messages.push(html`<p role="status" data-key="event-series">${texts.t('agenda.event.series')}</p>`);
  const scope = e.occurrence
    ? html`<fieldset class="agenda-scope"><legend>${texts.t('agenda.event.scope.label')}</legend>${joinHtml((['occurrence', 'series'] as const).map((s) => html`<button type="button" data-action="agenda.scope" data-scope="${s}" aria-pressed="${String(e.scope === s)}"${disabled}>${texts.t(`agenda.event.scope.${s}`)}</button>`))}</fieldset>`
    : '';
  const calendarChoice = !isNew && (writable.length < 2 || occurrence)
    ? html`<p>${texts.t('agenda.event.calendar.value', { calendar: (() => { const c = model.calendars.find((x) => x.id === v.calendarId); return c ? calendarLabel(c, texts.t) : v.calendarId; })() })}</p>`
    : html`<label>${texts.t('agenda.event.calendar.label')} <select name="calendarId"${disabled}>${joinHtml(writable.map((c) => option(c.id, calendarLabel(c, texts.t), c.id === v.calendarId)))}</select></label>`;
  const repeat = occurrence
    ? ''
    : html`<label>${texts.t('agenda.event.repeat.label')} <select name="repeat"${disabled}>${joinHtml(REPEAT_CHOICES.filter((r) => r !== 'keep' || v.repeat === 'keep').map((r) => option(r, texts.t(`agenda.event.repeat.${r}`), r === v.repeat)))}</select></label>`;
  const reminder = html`<label>${texts.t('agenda.event.reminder.label')} <select name="reminder"${disabled}>${joinHtml(REMINDER_CHOICES.filter((r) => r !== 'keep' || v.reminder === 'keep').map((r) => option(r, texts.t(`agenda.event.reminder.${r}`), r === v.reminder)))}</select></label>`;
  const zones = zoneChoices(v.timeZone || null, model.timeZones);
  const zone = !v.allDay && v.timeZone
    ? html`<label>${texts.t('agenda.event.timeZone.label')} <select name="timeZone"${disabled}>${joinHtml(zones.map((z) => option(z, zoneChoiceLabel(z, model.now), z === v.timeZone)))}</select></label>`
    : '';
  const invitations = model.invitations
    ? e.organized
      ? html`<label>${texts.t('agenda.event.attendees.label')} <input type="text" name="attendees" value="${v.attendees}" autocomplete="off"${e.attendeesInvalid ? html` aria-invalid="true"` : ''}${disabled}></label><p class="agenda-hint">${texts.t('agenda.event.attendees.hint')}</p>${statuses(texts, e)}${v.allDay ? '' : availabilityView(texts, e, disabled)}`
      : html`<p>${texts.t('agenda.event.attendees.notOrganizer')}</p>${statuses(texts, e)}`
    : '';
  const urlOpen = model.openLink && v.url.trim() ? html`<button type="button" data-action="agenda.openUrl"${disabled}>${texts.t('agenda.event.url.open')}</button>` : '';
  const confirm = model.confirm === 'deleteEvent'
    ? html`<div class="agenda-confirm" role="alertdialog" aria-modal="true" aria-labelledby="agenda-confirm-text"><p id="agenda-confirm-text">${texts.t(e.series ? `agenda.event.delete.confirm.${e.scope}` : 'agenda.event.delete.confirm')}</p><button type="button" data-action="agenda.confirmDeleteEvent"${disabled}>${texts.t('agenda.event.delete.yes')}</button><button type="button" data-action="agenda.cancelDeleteEvent"${disabled}>${texts.t('agenda.cancel')}</button></div>`
    : '';
  return html`<div class="agenda-dialog" role="dialog" aria-modal="true" aria-labelledby="agenda-editor-title" data-role="event-editor"><form data-form="agendaEvent" novalidate data-key="event:${e.eventId ?? ''}:${e.occurrence ?? ''}" class="agenda-editor"${e.pending ? html` aria-busy="true"` : ''}><h2 id="agenda-editor-title">${texts.t(isNew ? 'agenda.event.new' : 'agenda.event.edit')}</h2>${joinHtml(messages)}${scope}
<label>${texts.t('agenda.event.summary.label')} <input type="text" name="summary" value="${v.summary}" required data-autofocus${e.invalid ? html` aria-invalid="true"` : ''}${disabled}></label>
<label class="agenda-check"><input type="checkbox" name="allDay" data-action="agenda.toggleAllDay"${v.allDay ? html` checked` : ''}${disabled}> ${texts.t('agenda.allDay')}</label>
<div class="agenda-when"><label>${texts.t('agenda.event.startDay')} <input type="date" name="startDay" value="${v.startDay}" required${disabled}></label>${v.allDay ? '' : html`<label>${texts.t('agenda.event.startTime')} <input type="time" name="startTime" value="${v.startTime}" required${disabled}></label>`}<label>${texts.t('agenda.event.endDay')} <input type="date" name="endDay" value="${v.endDay}" required${disabled}></label>${v.allDay ? '' : html`<label>${texts.t('agenda.event.endTime')} <input type="time" name="endTime" value="${v.endTime}" required${disabled}></label>`}</div>
${zone}<label>${texts.t('agenda.event.location.label')} <input type="text" name="location" value="${v.location}"${disabled}></label>
<div class="agenda-url"><label>${texts.t('agenda.event.url.label')} <input type="url" name="url" value="${v.url}" placeholder="https://"${e.urlInvalid ? html` aria-invalid="true"` : ''}${disabled}></label>${urlOpen}</div>
<label>${texts.t('agenda.event.description.label')} <textarea name="description" rows="3"${disabled}>${v.description}</textarea></label>
${calendarChoice}${repeat}${reminder}
<label>${texts.t('agenda.event.showAs.label')} <select name="showAs"${disabled}>${option('busy', texts.t('agenda.event.showAs.busy'), v.showAs === 'busy')}${option('free', texts.t('agenda.event.showAs.free'), v.showAs === 'free')}</select></label>
<label>${texts.t('agenda.event.privacy.label')} <select name="privacy"${disabled}>${option('public', texts.t('agenda.event.privacy.public'), v.privacy === 'public')}${option('private', texts.t('agenda.event.privacy.private'), v.privacy === 'private')}</select></label>
<label>${texts.t('agenda.event.categories.label')} <input type="text" name="categories" value="${v.categories}" aria-describedby="agenda-categories-hint"${disabled}></label><p class="agenda-hint" id="agenda-categories-hint">${texts.t('agenda.event.categories.hint')}</p>
${invitations}${confirm}<div class="agenda-dialog-buttons"><button type="submit"${disabled}${e.blocked ? html` aria-disabled="true"` : ''}>${texts.t('agenda.event.save')}</button>${isNew ? '' : html`<button type="button" data-action="agenda.duplicateEvent"${disabled}>${texts.t('agenda.event.duplicate')}</button><button type="button" data-action="agenda.deleteEvent"${disabled}>${texts.t('agenda.event.delete')}</button>`}<button type="button" data-action="agenda.cancelEvent"${disabled}>${texts.t('agenda.cancel')}</button></div></form></div>`;
}
