// The tasks panel: the sidebar (filters, lists, options), the toolbar with search and sort, the
// list with one level of subtasks, the editor and the confirmations. Pure.
import { collectionEditorView } from '../../calendar/views/agenda-view';
import { caldavSectionView, type CalDavKind } from '../../calendar/views/sources-view';
import { REMINDER_CHOICES, REPEAT_CHOICES } from '../../calendar/event-form';
import { toInstant } from '../../calendar/zones';
import type { CalendarDateTime } from '../../calendar/ical';
import type { Texts } from '../../frame/texts-type';
import { html, inlineStyle, joinHtml, type SafeHtml } from '../../html';
import { filterCounts, passesFilter, searchTasks, taskRows, TASK_FILTERS, TASK_SORTS, type TaskRow } from '../task-list';
import { isOpenTask, isOverdue, type TaskRecord } from '../task-record';
import { LOCAL_TASKS_ID, LOCAL_TASKS_NAME, type TasksModel } from '../tasks-controller';
import type { CalendarInfo } from '../../calendar/store';

export function taskListLabel(list: CalendarInfo, t: Texts['t']): string {
  return list.id === LOCAL_TASKS_ID && list.displayName === LOCAL_TASKS_NAME ? t('tasks.list.local') : list.displayName;
}

/** The priority bucket: 1 (high, 1-4), 5 (medium) or 9 (low, 6-9); 0 for none. */
export function priorityBucket(p: number): 0 | 1 | 5 | 9 {
  if (p <= 0) return 0;
  return p < 5 ? 1 : p === 5 ? 5 : 9;
}
const PRIORITY_KEY = { 1: 'tasks.priority.high', 5: 'tasks.priority.medium', 9: 'tasks.priority.low' } as const;

// The task lists' own texts of the CalDAV section; the address, user name, password, status and
// result texts are the calendar's.
const OWN_CALDAV_TEXTS = new Set(['title', 'help', 'connect', 'discover', 'found.label', 'choose', 'forget', 'error.discover', 'error.sync']);
const TASKS_CALDAV: CalDavKind = { prefix: 'tasks', form: 'tasksCaldavServer', key: (name) => `${OWN_CALDAV_TEXTS.has(name) ? 'tasks' : 'agenda'}.caldav.${name}` };

function dateText(locale: string, d: CalendarDateTime): string {
  if (d.dateOnly) return new Intl.DateTimeFormat(locale, { dateStyle: 'long', timeZone: 'UTC' }).format(new Date(Date.UTC(d.year, d.month - 1, d.day)));
  return new Intl.DateTimeFormat(locale, { dateStyle: 'long', timeStyle: 'short' }).format(new Date(toInstant(d).instant));
}

const option = (value: string | number, label: string, selected: boolean): SafeHtml => html`<option value="${String(value)}"${selected ? html` selected` : ''}>${label}</option>`;

function rowView(texts: Texts, m: TasksModel, task: TaskRecord, now: number, child: boolean): SafeHtml {
  const { t, locale } = texts;
  const list = m.lists.find((l) => l.id === task.calendarId);
  const done = !isOpenTask(task);
  const overdue = isOverdue(task, now);
  const title = task.summary || t('tasks.untitled');
  const bucket = priorityBucket(task.priority);
  const meta: SafeHtml[] = [];
  if (task.start && task.status !== 'COMPLETED') meta.push(html`<span>${t('tasks.start', { date: dateText(locale, task.start) })}</span>`);
  if (task.due) meta.push(html`<span${overdue ? html` data-overdue="true"` : ''}>${t('tasks.due', { date: dateText(locale, task.due) })}</span>`);
  if (task.rrule) meta.push(html`<span class="tasks-repeat" data-role="task-repeat">↻ ${/^FREQ=(DAILY|WEEKLY|MONTHLY|YEARLY)$/i.test(task.rrule) ? t(`agenda.event.repeat.${task.rrule.slice(5).toLowerCase()}`) : ''}</span>`);
  if (overdue) meta.push(html`<span class="tasks-overdue">${t('tasks.overdue')}</span>`);
  if (bucket) meta.push(html`<span class="tasks-priority" data-priority="${String(bucket)}">${t(PRIORITY_KEY[bucket])}</span>`);
  if (task.percentComplete > 0 && !done) meta.push(html`<span>${t('tasks.progress.value', { percent: task.percentComplete })}</span>`);
  if (task.status === 'CANCELLED') meta.push(html`<span>${t('tasks.status.cancelled')}</span>`);
  for (const c of task.categories) meta.push(html`<span class="tasks-category">${c}</span>`);
  if (list && m.lists.length > 1) meta.push(html`<span>${taskListLabel(list, t)}</span>`);
  const readOnly = list?.readOnly === true;
  return html`<li class="tasks-row${child ? ' tasks-row-child' : ''}" data-task-id="${task.id}"${done ? html` data-done="true"` : ''}${overdue ? html` data-overdue="true"` : ''}${m.editor?.taskId === task.id ? html` aria-current="true"` : ''}><input type="checkbox" data-action="tasks.toggleComplete" data-task-id="${task.id}" aria-label="${t('tasks.complete.label')} – ${title}"${done ? html` checked` : ''}${readOnly || m.pending ? html` disabled` : ''}><button type="button" class="tasks-row-title" data-action="tasks.editTask" data-task-id="${task.id}">${title}</button><span class="tasks-row-meta">${joinHtml(meta)}</span></li>`;
}

function rowsView(texts: Texts, m: TasksModel, rows: TaskRow[], now: number): SafeHtml {
  return html`<ul class="tasks-list" data-role="tasks-list">${joinHtml(rows.map((r) => html`${rowView(texts, m, r.task, now, false)}${r.children.length ? html`<li class="tasks-children"><ul>${joinHtml(r.children.map((c) => rowView(texts, m, c, now, true)))}</ul></li>` : ''}`))}</ul>`;
}

function filtersView(texts: Texts, m: TasksModel, counts: Record<string, number>, where: string): SafeHtml {
  return html`<div class="tasks-filters" role="group" aria-label="${texts.t('tasks.filters.label')}">${joinHtml(TASK_FILTERS.map((f) => html`<button type="button" data-action="tasks.filter" data-filter="${f}" data-place="${where}" aria-pressed="${String(m.filter === f && !m.query)}" title="${texts.t(`tasks.filter.${f}.hint`)}">${texts.t(`tasks.filter.${f}`)}${counts[f] ? html` <span class="tasks-count">${String(counts[f])}</span>` : ''}</button>`))}</div>`;
}

function editorView(texts: Texts, m: TasksModel): SafeHtml {
  const e = m.editor;
  if (!e) return html``;
  const { t } = texts;
  const v = e.values;
  const editing = e.taskId !== null;
  const list = m.lists.find((l) => l.id === v.calendarId);
  const priorities = [0, 1, 5, 9, ...(editing && ![0, 1, 5, 9].includes(v.priority) ? [v.priority] : [])];
  const priorityLabel = (p: number): string => {
    const b = priorityBucket(p);
    return b ? t(PRIORITY_KEY[b]) : t('tasks.priority.none');
  };
  const parents = m.tasks.filter((x) => x.calendarId === v.calendarId && x.id !== e.taskId && !x.parentUid);
  const listChoice = editing
    ? html`<p>${t('tasks.list.value', { list: list ? taskListLabel(list, t) : '' })}</p>`
    : html`<label>${t('tasks.list.label')} <select name="calendarId">${joinHtml(m.lists.filter((l) => !l.readOnly).map((l) => option(l.id, taskListLabel(l, t), l.id === v.calendarId)))}</select></label>`;
  const message = e.invalid ? t('tasks.invalid') : e.blocked ? t(`tasks.blocked.${e.blocked}`) : '';
  const confirm = m.confirm === 'deleteTask'
    ? html`<div class="tasks-confirm" role="alertdialog" aria-modal="true" aria-labelledby="tasks-delete-q"><p id="tasks-delete-q">${t('tasks.delete.confirm')}</p><button type="button" data-action="tasks.confirmDeleteTask" data-autofocus>${t('tasks.delete.yes')}</button><button type="button" data-action="tasks.cancelDeleteTask">${t('agenda.cancel')}</button></div>`
    : '';
  return html`<div class="agenda-dialog tasks-editor" role="dialog" aria-modal="true" aria-labelledby="tasks-editor-title" data-role="task-editor"><form data-form="tasksTask" novalidate data-key="task:${e.taskId ?? ''}"${e.pending ? html` aria-busy="true"` : ''}><h2 id="tasks-editor-title">${t(editing ? 'tasks.edit' : 'tasks.new')}</h2>${message ? html`<p role="alert" data-role="task-editor-message" data-key="task-editor-message">${message}</p>` : ''}
<label>${t('tasks.summary.label')} <input type="text" name="summary" value="${v.summary}" required data-autofocus></label>
<div class="tasks-editor-dates"><label>${t('tasks.start.label')} <input type="date" name="startDay" value="${v.startDay}"></label><label>${t('tasks.due.label')} <input type="date" name="dueDay" value="${v.dueDay}"></label><label>${t('tasks.dueTime.label')} <input type="time" name="dueTime" value="${v.dueTime}"></label></div>
<label>${t('agenda.event.reminder.label')} <select name="reminder">${joinHtml(REMINDER_CHOICES.filter((r) => r !== 'keep' || v.reminder === 'keep').map((r) => option(r, t(`agenda.event.reminder.${r}`), r === v.reminder)))}</select></label>
<label>${t('agenda.event.repeat.label')} <select name="repeat">${joinHtml(REPEAT_CHOICES.filter((r) => r !== 'keep' || v.repeat === 'keep').map((r) => option(r, t(`agenda.event.repeat.${r}`), r === v.repeat)))}</select></label>
<label>${t('tasks.priority.label')} <select name="priority">${joinHtml(priorities.map((p) => option(p, priorityLabel(p), p === v.priority)))}</select></label>
<label>${t('tasks.progress.label')} <input type="number" name="percentComplete" min="0" max="100" step="10" value="${String(v.percentComplete)}"></label>
<label>${t('agenda.event.categories.label')} <input type="text" name="categories" value="${v.categories}" aria-describedby="tasks-categories-hint"></label><p class="agenda-hint" id="tasks-categories-hint">${t('agenda.event.categories.hint')}</p>
<label>${t('tasks.description.label')} <textarea name="description" rows="3">${v.description}</textarea></label>
${listChoice}
<label>${t('tasks.parent.label')} <select name="parentUid">${option('', t('tasks.parent.none'), v.parentUid === '')}${joinHtml(parents.map((p) => option(p.uid, p.summary || t('tasks.untitled'), p.uid === v.parentUid)))}</select></label>
${confirm}<div class="agenda-dialog-buttons"><button type="submit"${e.pending ? html` disabled` : ''}>${t('agenda.save')}</button>${editing ? html`<button type="button" data-action="tasks.deleteTask">${t('tasks.delete')}</button>` : ''}<button type="button" data-action="tasks.cancelTask">${t('agenda.cancel')}</button></div></form></div>`;
}

function sidebarView(texts: Texts, m: TasksModel, counts: Record<string, number>, sections: SafeHtml): SafeHtml {
  const { t } = texts;
  const canCreate = m.lists.length === 0 ? m.available : m.lists.some((l) => !l.readOnly);
  const lists = joinHtml(m.lists.map((l) => {
    const name = taskListLabel(l, t);
    return html`<li class="tasks-list-item"${inlineStyle({ '--tasks-list-color': l.color ?? '#a8823f' })}><label><input type="checkbox" role="switch" data-action="tasks.toggleList" data-list-id="${l.id}"${l.visible ? html` checked` : ''}${m.pending ? html` disabled` : ''}><span class="tasks-swatch" aria-hidden="true"></span><span>${name}</span></label>${l.readOnly ? html`<span class="agenda-readonly">${t('agenda.readOnly')}</span>` : ''}<button type="button" data-action="tasks.editList" data-list-id="${l.id}" data-name="${name}" aria-label="${t('agenda.collection.edit', { name })}" title="${t('agenda.collection.edit', { name })}">✎</button></li>`;
  }));
  const writable = m.lists.filter((l) => !l.readOnly);
  const defaultId = writable.find((l) => l.id === m.defaultListId)?.id ?? writable[0]?.id ?? '';
  const defaultForm = writable.length > 1
    ? html`<form data-form="tasksDefaultList"><label>${t('tasks.default.label')} <select name="calendarId" data-submit-on-change>${joinHtml(writable.map((l) => option(l.id, taskListLabel(l, t), l.id === defaultId)))}</select></label></form>`
    : '';
  return html`<aside class="tasks-sidebar"><div class="tasks-title"><h1 id="tasks-heading">${t('tasks.title')}</h1>${canCreate ? html`<button type="button" data-action="tasks.newTask">${t('tasks.new')}</button>` : ''}</div>${filtersView(texts, m, counts, 'sidebar')}<h2>${t('tasks.lists.label')}</h2><ul class="tasks-lists">${lists}</ul><details class="tasks-options" data-persist-key="tasks.options"><summary>${t('app.panel.options')}</summary>${defaultForm}${sections}</details></aside>`;
}

export function tasksView(texts: Texts, m: TasksModel): SafeHtml {
  const { t } = texts;
  const sections = caldavSectionView(texts, m.caldav, m.pending || m.caldav.status ? html` disabled` : html``, TASKS_CALDAV);
  const now = Date.parse(m.nowIso);
  const visible = new Set(m.lists.filter((l) => l.visible).map((l) => l.id));
  const ofVisible = m.tasks.filter((x) => visible.has(x.calendarId));
  const counts = filterCounts(ofVisible, now);
  const searching = m.query.trim() !== '';
  const shown = searching ? searchTasks(ofVisible, m.query) : ofVisible.filter((x) => passesFilter(x, m.filter, now));
  const rows = taskRows(shown);
  const newButton = html`<button type="button" data-action="tasks.newTask">${t('tasks.new')}</button>`;
  let body: SafeHtml;
  if (rows.length > 0) body = html`${searching ? html`<p role="status">${t('tasks.search.count', { count: shown.length })}</p>` : ''}${rowsView(texts, m, rows, now)}`;
  else if (m.lists.length === 0 && !m.available) body = html`<div class="tasks-empty" data-role="tasks-empty"><p>${t('tasks.empty')}</p><p>${t('tasks.unavailable')}</p></div>`;
  else if (searching) body = html`<div class="tasks-empty" data-role="tasks-empty"><p>${t('tasks.search.empty')}</p></div>`;
  else {
    const allDone = m.filter === 'open' && ofVisible.some((x) => !isOpenTask(x));
    body = html`<div class="tasks-empty" data-role="tasks-empty"><p>${t(allDone ? 'tasks.empty.allDone' : 'tasks.empty')}</p><p>${t(m.lists.length === 0 ? 'tasks.empty.hint.first' : 'tasks.empty.hint')}</p>${newButton}</div>`;
  }
  const notice = m.notice
    ? html`<p class="tasks-notice" data-role="tasks-notice" data-kind="${m.notice.kind}" role="${m.notice.kind === 'saved' || m.notice.kind === 'deleted' ? 'status' : 'alert'}">${t(`tasks.notice.${m.notice.kind}`)}</p>`
    : '';
  const toolbar = html`<div class="tasks-toolbar"><h2>${searching ? t('tasks.search.results.label') : t(`tasks.filter.${m.filter}`)}</h2>${filtersView(texts, m, counts, 'toolbar')}<form data-form="tasksSearch" role="search"><label class="ql-visually-hidden" for="tasks-search">${t('tasks.search.label')}</label><input id="tasks-search" type="search" name="query" value="${m.query}" placeholder="${t('tasks.search.placeholder')}">${searching ? html`<button type="button" data-action="tasks.search.clear">${t('tasks.search.clear')}</button>` : ''}</form><form data-form="tasksSort"><label>${t('tasks.sort.label')} <select name="sort" data-submit-on-change>${joinHtml(TASK_SORTS.map((s) => option(s, t(`tasks.sort.${s}`), s === m.sort)))}</select></label></form></div>`;
  return html`<section class="tasks" data-panel="tasks" aria-labelledby="tasks-heading"${m.pending ? html` aria-busy="true"` : ''}>${sidebarView(texts, m, counts, sections)}<div class="tasks-main">${notice}${toolbar}${body}</div>${m.listEditor ? collectionEditorView(texts, m.listEditor, 'tasks.cancelList') : ''}${editorView(texts, m)}</section>`;
}
