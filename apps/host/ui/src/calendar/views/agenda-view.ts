// The agenda panel as one pure function of the texts and the model.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import { ALERT_NOTICES, COLLECTION_NAME_MAX, hasWritableCalendar, type AgendaModel, type CollectionEditor } from '../agenda-model';
import { periodOf, periodTitle, weekNumber, weekStartOf, type AgendaView } from '../days';
import { listView, monthView, searchView, yearView } from './other-views';
import { sidebarView } from './sidebar-view';
import { timedView } from './timed-view';

const MAIN_VIEWS: readonly AgendaView[] = ['day', 'week', 'month', 'year'];
const MORE_VIEWS: readonly AgendaView[] = ['workWeek', 'list'];

export function noticeView(texts: Texts, model: AgendaModel): SafeHtml {
  if (!model.notice) return html``;
  const alert = ALERT_NOTICES.has(model.notice.kind);
  return html`<p class="agenda-notice" data-role="agenda-notice" data-kind="${model.notice.kind}" role="${alert ? 'alert' : 'status'}">${texts.t(`agenda.notice.${model.notice.kind}`)}</p>`;
}

function toolbar(texts: Texts, model: AgendaModel, title: string): SafeHtml {
  const disabled = model.pending ? html` disabled` : '';
  const viewButton = (v: AgendaView): SafeHtml =>
    html`<button type="button" data-action="agenda.view" data-view="${v}" aria-pressed="${String(model.view === v)}"${disabled}>${texts.t(`agenda.view.${v}`)}</button>`;
  const moreSummary = MORE_VIEWS.includes(model.view) ? texts.t(`agenda.view.${model.view}`) : '…';
  const timed = model.view === 'day' || model.view === 'week' || model.view === 'workWeek';
  const week = weekNumber(weekStartOf(model.anchor, model.weekStart));
  const printable = model.canPrint && !model.search && model.view !== 'year';
  return html`<div class="agenda-toolbar" role="toolbar" aria-label="${texts.t('agenda.toolbar.label')}">${hasWritableCalendar(model) ? html`<button type="button" class="agenda-new" data-action="agenda.newEvent" data-day="${model.anchor}"${disabled}>${texts.t('agenda.event.new')}</button>` : ''}<div class="agenda-nav"><button type="button" data-action="agenda.previous" aria-label="${texts.t('agenda.previous')}" title="${texts.t('agenda.previous')}"${disabled}>‹</button><button type="button" data-action="agenda.today"${disabled}>${texts.t('agenda.today')}</button><button type="button" data-action="agenda.next" aria-label="${texts.t('agenda.next')}" title="${texts.t('agenda.next')}"${disabled}>›</button></div><h1 class="agenda-title" role="status" data-role="agenda-title">${title}</h1><div class="agenda-views" role="group" aria-label="${texts.t('agenda.views.label')}">${joinHtml(MAIN_VIEWS.map(viewButton))}<details class="agenda-menu"><summary>${moreSummary}<span class="ql-visually-hidden"> — ${texts.t('agenda.view.more')}</span></summary><div class="agenda-menu-list">${joinHtml(MORE_VIEWS.map(viewButton))}</div></details></div><form class="agenda-search-form" data-form="agendaSearch" role="search"><input type="search" name="query" value="${model.search?.query ?? ''}" aria-label="${texts.t('agenda.search.label')}" placeholder="${texts.t('agenda.search.placeholder')}"${disabled}></form><details class="agenda-menu"><summary aria-label="${texts.t('agenda.toolbar.more')}" title="${texts.t('agenda.toolbar.more')}">⋯</summary><div class="agenda-menu-list">${timed ? html`<p class="agenda-week">${texts.t('agenda.weekNumber', { week })}</p>` : ''}<form data-form="agendaGoToDate"><label>${texts.t('agenda.goToDate.label')} <input type="date" name="date" min="1900-01-01" max="2199-12-31" value="${model.anchor}"${disabled}></label><button type="submit"${disabled}>${texts.t('agenda.goToDate.go')}</button></form>${printable ? html`<button type="button" data-action="agenda.print"${disabled}>${texts.t('agenda.print')}</button>` : ''}</div></details></div>`;
}

export function collectionEditorView(texts: Texts, editor: CollectionEditor, cancelAction: string): SafeHtml {
  return html`<div class="agenda-dialog" role="dialog" aria-modal="true" aria-labelledby="collection-editor-title" data-role="collection-editor"><form data-form="${editor.form}" novalidate><h2 id="collection-editor-title">${texts.t('agenda.collection.title')}</h2>${editor.invalid ? html`<p role="alert" data-key="collection-invalid">${texts.t('agenda.collection.invalid')}</p>` : ''}<label>${texts.t('agenda.collection.name')} <input type="text" name="name" value="${editor.name}" maxlength="${COLLECTION_NAME_MAX}" required data-autofocus></label><label>${texts.t('agenda.collection.color')} <input type="color" name="color" value="${editor.color}"></label><div class="agenda-dialog-buttons"><button type="submit">${texts.t('agenda.save')}</button><button type="button" data-action="${cancelAction}">${texts.t('agenda.cancel')}</button></div></form></div>`;
}

/** The main area's view of the displayed period. */
export function periodView(texts: Texts, model: AgendaModel): SafeHtml {
  const period = periodOf(model.view, model.anchor, model);
  switch (model.view) {
    case 'month':
      return monthView(texts, model, period);
    case 'year':
      return yearView(texts, model, period);
    case 'list':
      return listView(texts, model, period);
    default:
      return timedView(texts, model, period);
  }
}

export function agendaView(texts: Texts, model: AgendaModel, extra: { sections?: SafeHtml; editor?: SafeHtml } = {}): SafeHtml {
  const period = periodOf(model.view, model.anchor, model);
  const title = periodTitle(texts.locale, model.view, model.anchor, period);
  const main = model.search ? searchView(texts, model) : periodView(texts, model);
  const showNotice = !(model.editor && model.notice && ALERT_NOTICES.has(model.notice.kind));
  return html`<section class="agenda" data-panel="agenda" data-view="${model.view}" aria-labelledby="agenda-heading"${model.pending ? html` aria-busy="true"` : ''}><h1 id="agenda-heading" class="ql-visually-hidden">${texts.t('agenda.title')}</h1>${sidebarView(texts, model, extra.sections ?? html``)}<div class="agenda-main">${toolbar(texts, model, title)}${showNotice ? noticeView(texts, model) : ''}${main}</div>${model.calendarEditor ? collectionEditorView(texts, model.calendarEditor, 'agenda.cancelCalendar') : ''}${extra.editor ?? ''}</section>`;
}
