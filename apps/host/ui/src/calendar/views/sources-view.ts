// The sidebar's sections of calendar sources: CalDAV servers, published calendars and files.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import type { AgendaModel } from '../agenda-model';
import { DAV_PRESETS, type CalDavSection, type IcsFileSection, type SubscriptionsSection } from '../sources';
import { calendarLabel } from '../store';
import { formatInstant } from './format';

const DATE_TIME: Intl.DateTimeFormatOptions = { dateStyle: 'medium', timeStyle: 'short' };

function when(texts: Texts, iso: string | undefined): string | null {
  const t = iso ? Date.parse(iso) : NaN;
  return Number.isFinite(t) ? formatInstant(texts.locale, t, DATE_TIME) : null;
}

/** Which collections a CalDAV section connects: its action prefix, form and texts. */
export interface CalDavKind {
  prefix: 'agenda' | 'tasks';
  form: 'caldavServer' | 'tasksCaldavServer';
  /** The key of a text of the section ("title", "error.sync", …). */
  key(name: string): string;
}

export const AGENDA_CALDAV: CalDavKind = { prefix: 'agenda', form: 'caldavServer', key: (name) => `agenda.caldav.${name}` };

/** The CalDAV section: the connected collections, the server form and what discovery found. */
export function caldavSectionView(texts: Texts, s: CalDavSection, disabled: SafeHtml, kind: CalDavKind = AGENDA_CALDAV): SafeHtml {
  const cards = s.accounts.map((a) => {
    const last = when(texts, a.lastSyncAt);
    return html`<li class="agenda-source-card"><strong>${a.displayName ?? a.calendarUrl}</strong><span>${a.serverUrl}</span><span>${last ? texts.t(kind.key('lastSync'), { date: last }) : texts.t(kind.key('never'))}</span><button type="button" data-action="${kind.prefix}.caldav.forget" data-caldav-url="${a.calendarUrl}"${disabled}>${texts.t(kind.key('forget'))}</button></li>`;
  });
  const form = s.form
    ? html`<form data-form="${kind.form}" class="agenda-source-form" novalidate>${s.form.invalid ? html`<p role="alert">${texts.t(kind.key('invalid'))}</p>` : ''}<label>${texts.t(kind.key('server.label'))} <input type="url" name="serverUrl" value="${s.form.serverUrl}" list="${kind.prefix}-dav-presets" placeholder="https://dav.exemple.fr/" required data-autofocus${disabled}></label><datalist id="${kind.prefix}-dav-presets">${joinHtml(DAV_PRESETS.map((p) => html`<option value="${p.caldav}">${p.name}</option>`))}</datalist><label>${texts.t(kind.key('username.label'))} <input type="text" name="username" value="${s.form.username}" autocomplete="username" required${disabled}></label><label>${texts.t(kind.key('password.label'))} <input type="password" name="password" value="" autocomplete="current-password" required${disabled}></label><div class="agenda-dialog-buttons"><button type="submit"${disabled}>${texts.t(kind.key('discover'))}</button><button type="button" data-action="${kind.prefix}.caldav.cancel"${disabled}>${texts.t('agenda.cancel')}</button></div></form>`
    : html`<button type="button" data-action="${kind.prefix}.caldav.connect"${disabled}>${texts.t(kind.key('connect'))}</button>`;
  const found = s.found.length
    ? html`<section aria-label="${texts.t(kind.key('found.label'))}"><h4>${texts.t(kind.key('found.label'))}</h4><ul>${joinHtml(s.found.map((f) => html`<li><span>${f.displayName ?? f.url}</span><button type="button" data-action="${kind.prefix}.caldav.choose" data-caldav-url="${f.url}"${disabled}>${texts.t(kind.key('choose'))}</button></li>`))}</ul></section>`
    : '';
  const status = s.status ? html`<p role="status">${texts.t(kind.key(s.status))}</p>` : '';
  const error = s.error ? html`<p role="alert">${texts.t(kind.key(`error.${s.error}`))}</p>` : '';
  const outcome = s.outcome ? html`<p role="status">${texts.t(kind.key('result'), { ...s.outcome })}</p>` : '';
  return html`<section class="agenda-source" data-role="${kind.prefix}-caldav"><h3>${texts.t(kind.key('title'))}</h3><p class="agenda-hint">${texts.t(kind.key('help'))}</p>${cards.length ? html`<ul class="agenda-source-cards">${joinHtml(cards)}</ul><button type="button" data-action="${kind.prefix}.caldav.sync"${disabled}>${texts.t(kind.key('syncNow'))}</button>` : ''}${status}${error}${outcome}${form}${found}</section>`;
}

function subscriptionsView(texts: Texts, s: SubscriptionsSection, model: AgendaModel, disabled: SafeHtml): SafeHtml {
  const items = s.list.map((sub) => {
    const c = model.calendars.find((x) => x.id === sub.calendarId);
    const last = when(texts, sub.lastRefreshAt);
    return html`<li class="agenda-source-card"><strong>${c ? calendarLabel(c, texts.t) : sub.displayName ?? sub.url}</strong><span>${sub.url}</span><span>${last ? texts.t('agenda.ics.lastRefresh', { date: last }) : texts.t('agenda.ics.never')}</span><span class="agenda-source-buttons"><button type="button" data-action="agenda.ics.refresh" data-calendar-id="${sub.calendarId}"${disabled}>${texts.t('agenda.ics.refresh')}</button><button type="button" data-action="agenda.ics.remove" data-calendar-id="${sub.calendarId}"${disabled}>${texts.t('agenda.ics.remove')}</button></span></li>`;
  });
  const list = items.length ? html`<ul class="agenda-source-cards" aria-label="${texts.t('agenda.ics.list.label')}">${joinHtml(items)}</ul>` : html`<p>${texts.t('agenda.ics.none')}</p>`;
  const form = s.form
    ? html`<form data-form="icsSubscription" class="agenda-source-form" novalidate>${s.form.invalid ? html`<p role="alert">${texts.t('agenda.ics.invalid')}</p>` : ''}<label>${texts.t('agenda.ics.url.label')} <input type="url" name="url" value="${s.form.url}" placeholder="webcal://calendrier.exemple.fr/feries.ics" required data-autofocus${disabled}></label><div class="agenda-dialog-buttons"><button type="submit"${disabled}>${texts.t('agenda.ics.add')}</button><button type="button" data-action="agenda.ics.cancel"${disabled}>${texts.t('agenda.cancel')}</button></div></form>`
    : html`<button type="button" data-action="agenda.ics.subscribe"${disabled}>${texts.t('agenda.ics.subscribe')}</button>`;
  const status = s.busy !== null ? html`<p role="status">${texts.t('agenda.ics.refreshing')}</p>` : '';
  const error = s.error ? html`<p role="alert">${texts.t(`agenda.ics.error.${s.error}`)}</p>` : '';
  const outcome = s.outcome ? html`<p role="status">${texts.t('agenda.ics.result', { ...s.outcome })}</p>` : '';
  return html`<section class="agenda-source" data-role="agenda-ics"><h3>${texts.t('agenda.ics.title')}</h3><p class="agenda-hint">${texts.t('agenda.ics.help')}</p>${list}${status}${error}${outcome}${form}</section>`;
}

function filesView(texts: Texts, s: IcsFileSection, model: AgendaModel, disabled: SafeHtml): SafeHtml {
  const writable = model.calendars.filter((c) => !c.readOnly);
  const options = (list: typeof writable): SafeHtml => joinHtml(list.map((c) => html`<option value="${c.id}">${calendarLabel(c, texts.t)}</option>`));
  const importForm = s.canImport && writable.length
    ? html`<form data-form="agendaImportFile"><label>${texts.t('agenda.file.import.target')} <select name="calendarId"${disabled}>${options(writable)}</select></label><button type="button" data-action="agenda.file.import"${disabled}>${texts.t('agenda.file.import')}</button></form>`
    : '';
  const exportForm = s.canExport && model.calendars.length
    ? html`<form data-form="agendaExportFile"><label>${texts.t('agenda.file.export.source')} <select name="calendarId"${disabled}>${options(model.calendars)}</select></label><button type="button" data-action="agenda.file.export"${disabled}>${texts.t('agenda.file.export')}</button></form>`
    : '';
  const r = s.result;
  const result = !r
    ? ''
    : r.kind === 'error'
      ? html`<p role="alert">${texts.t(`agenda.file.error.${r.reason}`)}</p>`
      : r.kind === 'imported'
        ? html`<p role="status">${texts.t('agenda.file.imported', { imported: r.imported, skipped: r.skipped })}</p>`
        : html`<p role="status">${texts.t('agenda.file.exported', { count: r.count })}</p>`;
  return html`<section class="agenda-source" data-role="agenda-ics-file"><h3>${texts.t('agenda.file.title')}</h3><p class="agenda-hint">${texts.t('agenda.file.help')}</p>${importForm}${exportForm}${s.busy ? html`<p role="status">${texts.t('agenda.file.busy')}</p>` : ''}${result}</section>`;
}

export function sourcesView(texts: Texts, model: AgendaModel): SafeHtml {
  const parts: SafeHtml[] = [];
  if (model.caldav) parts.push(caldavSectionView(texts, model.caldav, model.pending || model.caldav.status ? html` disabled` : html``));
  if (model.subscriptions) parts.push(subscriptionsView(texts, model.subscriptions, model, model.pending || model.subscriptions.busy !== null ? html` disabled` : html``));
  if (model.icsFile) parts.push(filesView(texts, model.icsFile, model, model.pending || model.icsFile.busy ? html` disabled` : html``));
  return joinHtml(parts);
}
