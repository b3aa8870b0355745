// The list's toolbar: check-all, check mail, work offline, the filter, sort and "more" menus and
// the status lines of these commands.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { filterLabelKey, QUICK_FILTERS, type QuickFilter, type SortField } from '../list';
import { BUILT_IN_LABELS, builtInNameKey } from '../tags';
import type { MessageListModel } from './model';

const DATE_FILTERS: ReadonlySet<QuickFilter> = new Set(['today', 'notToday', 'yesterday', 'thisWeek', 'notThisWeek', 'lastWeek', 'last7Days', 'olderThan7Days', 'last30Days', 'olderThan30Days', 'last12Months', 'thisMonth', 'notThisMonth', 'lastMonth', 'thisYear', 'notThisYear', 'lastYear', 'olderThanYear']);

/** The quick filters the menu offers for this list. */
export function offeredFilters(model: MessageListModel): QuickFilter[] {
  const o = model.options;
  const off: Partial<Record<QuickFilter, boolean>> = {
    focused: !o.focusFilter, other: !o.focusFilter, flagComplete: !o.completeFilter, flagOverdue: !o.overdueFilter,
    flagDueToday: !o.dueTodayFilter, flagDueThisWeek: !o.dueThisWeekFilter, flagStarted: !o.startedFilter, screener: !o.screener,
    junk: !o.junkFilter, notJunk: !o.junkFilter, contacts: !o.contactsFilter, notContacts: !o.contactsFilter,
  };
  return QUICK_FILTERS.filter((f) => !off[f]);
}

function menuButton(action: string, attr: SafeHtml, label: string, pressed: boolean): SafeHtml {
  return html`<button type="button" role="menuitemradio" aria-checked="${pressed ? 'true' : 'false'}" data-action="${action}"${attr}>${label}</button>`;
}

function filterMenu(texts: Texts, model: MessageListModel): SafeHtml {
  const o = model.options;
  const items = offeredFilters(model).map((f) => {
    const label = f === 'screener' && o.screener ? texts.t('productivity.screener.filterCount', { count: o.screener.pending }) : texts.t(filterLabelKey(f));
    return menuButton('messageList.filter', html` data-filter="${f}"${DATE_FILTERS.has(f) ? html` data-group="date"` : ''}`, label, o.filter === f);
  });
  const tags = o.tagFilter
    ? html`<div role="group" aria-label="${texts.t('messageList.filter.tags')}">${joinHtml([
      ...BUILT_IN_LABELS.map((k) => menuButton('messageList.filterTag', html` data-tag="${k}" data-color="${k}"`, texts.t(builtInNameKey(k)), o.tagFilter!.active === k)),
      ...o.customTags.map((tag) => menuButton('messageList.filterTag', html` data-tag="${tag.keyword}" data-color="${tag.color}"`, tag.name, o.tagFilter!.active?.toLowerCase() === tag.keyword.toLowerCase())),
    ])}</div>`
    : '';
  return html`<details class="ql-list-menu" data-keep-open data-role="list-filter-menu"><summary${o.filter !== 'all' || o.tagFilter?.active ? html` data-active` : ''}>${texts.t('messageList.filter.label')}</summary><div role="menu" aria-label="${texts.t('messageList.filter.label')}">${joinHtml(items)}${tags}</div></details>`;
}

const SORT_LABELS: Record<SortField, string> = {
  date: 'messageList.sort.date', sender: 'messageList.sort.sender', recipient: 'messageList.sort.recipient', subject: 'messageList.sort.subject',
  size: 'messageList.sort.size', priority: 'compose.field.priority', flagged: 'search.field.flagged', attachments: 'messageList.filter.attachments',
  unread: 'messageList.filter.unread', tags: 'readingPane.tags.label', status: 'messageList.sort.status', flagDue: 'messageList.sort.flagDue',
  junk: 'messageList.junkSuspected', account: 'messageList.sort.account',
};
const SORT_ORDER: readonly SortField[] = ['date', 'sender', 'recipient', 'subject', 'size', 'priority', 'flagged', 'attachments', 'unread', 'tags', 'status', 'flagDue', 'junk', 'account'];

/** The sort entries in their fixed order; "sender" reads "Destinataire" when every row shows recipients. */
export function sortEntries(model: MessageListModel): { field: SortField; labelKey: string }[] {
  const o = model.options;
  const outgoing = model.items.length > 0 && model.items.every((r) => r.recipients !== undefined);
  return SORT_ORDER.filter((f) => {
    if (f === 'recipient') return !outgoing;
    if (f === 'flagDue') return o.dueSort;
    if (f === 'junk') return o.junkFilter;
    if (f === 'account') return o.showAccount;
    return true;
  }).map((field) => ({ field, labelKey: field === 'sender' && outgoing ? 'messageList.sort.recipient' : SORT_LABELS[field] }));
}

function toggle(action: string, label: string, pressed: boolean): SafeHtml {
  return html`<button type="button" role="menuitemcheckbox" aria-checked="${pressed ? 'true' : 'false'}" data-action="${action}">${label}</button>`;
}

function sortMenu(texts: Texts, model: MessageListModel): SafeHtml {
  const o = model.options;
  const fields = sortEntries(model).map((e) => menuButton('messageList.sort', html` data-field="${e.field}"`, texts.t(e.labelKey), model.sort.field === e.field));
  const direction = texts.t(model.sort.direction === 'asc' ? 'messageList.sort.ascending' : 'messageList.sort.descending');
  const dateGroupsApply = model.sort.field === 'date' || model.sort.field === 'flagDue';
  return html`<details class="ql-list-menu" data-keep-open data-role="list-sort-menu"><summary>${texts.t('messageList.sort.label')}</summary><div role="menu" aria-label="${texts.t('messageList.sort.label')}">${joinHtml(fields)}<hr role="separator"><button type="button" role="menuitem" data-action="messageList.toggleDirection" data-direction="${model.sort.direction}">${direction}</button><hr role="separator">${toggle('messageList.toggleThreads', texts.t('messageList.threads.toggle'), o.groupThreads)}${toggle('messageList.toggleCategories', texts.t('messageList.categories.toggle'), o.groupCategories)}${dateGroupsApply ? toggle('messageList.toggleDateGroups', texts.t('messageList.dateGroups.toggle'), o.groupByDate) : ''}</div></details>`;
}

function moreMenu(texts: Texts, model: MessageListModel): SafeHtml {
  const o = model.options;
  const items: SafeHtml[] = [];
  if (o.markAllRead) items.push(html`<button type="button" role="menuitem" data-action="messageList.markAllRead"${o.markAllRead.pending ? html` disabled` : ''}>${texts.t('messageList.action.markAllRead')}</button>`);
  if (o.cleanUpFolder) items.push(html`<button type="button" role="menuitem" data-action="messageList.cleanUpFolder"${o.cleanUpFolder.pending ? html` disabled` : ''}>${texts.t('messageList.action.cleanUpFolder')}</button>`);
  if (o.emptyFolder) items.push(html`<button type="button" role="menuitem" data-action="messageList.emptyFolder"${o.emptyFolder.pending ? html` disabled` : ''}>${texts.t(`messageList.action.empty.${o.emptyFolder.use}`)}</button>`);
  if (!items.length) return html``;
  return html`<details class="ql-list-menu" data-keep-open data-role="list-more-menu"><summary>${texts.t('messageList.more.label')}</summary><div role="menu" aria-label="${texts.t('messageList.more.label')}">${joinHtml(items)}</div></details>`;
}

function statusLines(texts: Texts, model: MessageListModel): SafeHtml {
  const o = model.options;
  const lines: SafeHtml[] = [];
  if (o.checkMail?.outcome) lines.push(html`<p role="status" data-role="check-mail-outcome">${texts.t(`messageList.checkMail.${o.checkMail.outcome}`)}</p>`);
  if (o.workOffline?.active) lines.push(html`<p role="status" data-role="work-offline-active">${texts.t('messageList.workOffline.active')}</p>`);
  if (o.workOffline?.error) lines.push(html`<p role="alert" data-role="work-offline-error">${texts.t('messageList.workOffline.failed')}</p>`);
  if (o.cleanUpFolder?.pending || o.cleanUpFolder?.outcome) lines.push(html`<p role="${o.cleanUpFolder.outcome === 'error' ? 'alert' : 'status'}" data-role="clean-up-folder-outcome">${texts.t(o.cleanUpFolder.outcome ? `messageList.cleanUpFolder.${o.cleanUpFolder.outcome}` : 'readingPane.cleanUpConversation.pending')}</p>`);
  if (o.markAllRead?.error || o.selection.error) lines.push(html`<p role="alert" data-role="bulk-error">${texts.t('messageList.bulk.error')}</p>`);
  return lines.length ? html`<div class="ql-list-status" data-role="list-status">${joinHtml(lines)}</div>` : html``;
}

export function toolbarView(texts: Texts, model: MessageListModel, checkedCount: number, total: number): SafeHtml {
  const o = model.options;
  const state = checkedCount === 0 ? 'false' : checkedCount >= total ? 'true' : 'mixed';
  const checkAll = html`<button type="button" role="checkbox" class="ql-list-checkall" aria-checked="${state}" aria-label="${texts.t('messageList.select.all')}" data-action="messageList.toggleCheckAll"${total === 0 ? html` disabled` : ''}></button>`;
  const offline = o.workOffline?.active === true;
  const checkMail = o.checkMail
    ? html`<button type="button" data-action="messageList.checkMail"${o.checkMail.pending ? html` aria-busy="true"` : ''}${offline ? html` disabled` : ''}>${texts.t('messageList.checkMail')}</button>`
    : '';
  const workOffline = o.workOffline
    ? html`<button type="button" data-action="messageList.workOffline" aria-pressed="${offline ? 'true' : 'false'}"${o.workOffline.pending ? html` disabled` : ''}>${texts.t('messageList.workOffline')}</button>`
    : '';
  return html`<div class="ql-list-toolbar" data-component="message-list-toolbar">${checkAll}${checkMail}${workOffline}${filterMenu(texts, model)}${sortMenu(texts, model)}${moreMenu(texts, model)}</div>${statusLines(texts, model)}`;
}
