// The message list as escaped markup, a pure function of the texts and the list's view model:
// toolbar, tabs, bulk bar, the grid of rows (only the rendered slice, spacers for the rest),
// empty states, show more, back to top, the delete confirmation, the undo offer and the context
// menu; and the messages pane that holds them.
import { html, inlineStyle, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { TRIAGE_CATEGORIES } from '../../assistant/triage';
import { sectionLabel, type MessageListItem } from '../list';
import { BUILT_IN_LABELS, builtInNameKey, type CustomTag } from '../tags';
import { listEntries, sliceOf, type Entry } from './entries';
import type { ContextMenuModel, MessageListModel, UndoOffer } from './model';
import { rowView, type RowContext } from './row';
import { toolbarView } from './toolbar';

function categoryTabs(texts: Texts, model: MessageListModel): SafeHtml {
  const o = model.options;
  if (o.groupCategories) {
    const tabs = (['all', ...TRIAGE_CATEGORIES] as const).map((c) => {
      const unread = o.categoryTabs.unread[c] ?? 0;
      const active = o.categoryTabs.active === c;
      return html`<button type="button" role="tab" aria-selected="${active ? 'true' : 'false'}" data-action="messageList.category" data-category="${c}">${texts.t(`messageList.category.${c}`)}${unread > 0 ? html` <span class="ql-tab-count">${texts.t('messageList.categories.unread', { count: unread })}</span>` : ''}</button>`;
    });
    return html`<div class="ql-list-tabs" role="tablist" data-role="category-tabs" aria-label="${texts.t('messageList.categories.label')}">${joinHtml(tabs)}</div>`;
  }
  if (o.focusTabs) {
    const labels = { all: 'messageList.filter.all', primary: 'messageList.filter.focused', others: 'messageList.filter.otherInbox' } as const;
    const tabs = (['all', 'primary', 'others'] as const).map((f) => {
      const unread = o.focusTabs!.unread[f] ?? 0;
      return html`<button type="button" role="tab" aria-selected="${o.focusTabs!.active === f ? 'true' : 'false'}" data-action="messageList.focus" data-focus="${f}">${texts.t(labels[f])}${unread > 0 ? html` <span class="ql-tab-count">${texts.t('messageList.categories.unread', { count: unread })}</span>` : ''}</button>`;
    });
    return html`<div class="ql-list-tabs" role="tablist" data-role="focus-tabs" aria-label="${texts.t('messageList.focus.label')}">${joinHtml(tabs)}</div>`;
  }
  return html``;
}

function bulkBar(texts: Texts, model: MessageListModel, checked: readonly MessageListItem[], allTags: readonly { keyword: string; name: string; color: string }[]): SafeHtml {
  if (!checked.length) return html``;
  const s = model.options.selection;
  const messages = checked.reduce((n, r) => n + r.count, 0);
  const count = messages > checked.length
    ? texts.t('messageList.bulk.countWithMessages', { count: checked.length, messages })
    : texts.t('messageList.bulk.count', { count: checked.length });
  const disabled = s.pending ? html` disabled` : '';
  const op = (operation: string, key: string, extra: SafeHtml | string = '') => html`<button type="button" data-action="messageList.bulk" data-operation="${operation}"${extra}${disabled}>${texts.t(key)}</button>`;
  const anyUnread = checked.some((r) => r.unread);
  const anyUnflagged = checked.some((r) => !r.flagged);
  const tags = s.canTag
    ? html`<span role="group" data-role="bulk-tags">${joinHtml(allTags.map((tag) => {
      const on = checked.every((r) => r.tags.some((k) => k.toLowerCase() === tag.keyword.toLowerCase()));
      return html`<button type="button" data-action="messageList.bulkTag" data-tag="${tag.keyword}" data-color="${tag.color}" aria-pressed="${on ? 'true' : 'false'}"${disabled}>${tag.name}</button>`;
    }))}<button type="button" data-action="messageList.bulkClearTags"${disabled}>${texts.t('messageList.bulk.clearTags')}</button></span>`
    : '';
  const move = s.moveTargets.length
    ? html`<form data-form="messageList.bulkMove" class="ql-bulk-move"><label>${texts.t('messageList.bulk.move')} <select name="destFolder">${joinHtml(s.moveTargets.map((f) => html`<option value="${f.path}">${f.nameKey ? texts.t(f.nameKey) : f.name}</option>`))}</select></label><button type="submit"${disabled}>${texts.t('messageList.bulk.moveSubmit')}</button></form>`
    : '';
  const steps = joinHtml(s.quickSteps.map((q) => html`<button type="button" data-action="messageList.quickStep" data-quick-step-id="${q.id}"${disabled}>${q.name}</button>`));
  return html`<div class="ql-list-bulk" data-component="message-list-bulk" role="toolbar" aria-label="${texts.t('messageList.bulk.label')}"><span data-role="bulk-count">${count}</span>${anyUnread ? op('read', 'messageList.action.markRead') : op('unread', 'messageList.action.markUnread')}${anyUnflagged ? op('flag', 'messageList.action.flag') : op('unflag', 'messageList.action.unflag')}${s.canArchive ? op('archive', 'messageList.action.archive') : ''}${s.junk ? op(s.junk, `messageList.action.${s.junk}`) : ''}${tags}${op('delete', 'messageList.action.delete', html` data-ask="true"`)}${move}${steps}<button type="button" data-action="messageList.clearChecked">${texts.t('messageList.bulk.clear')}</button></div>`;
}

function emptyState(texts: Texts, model: MessageListModel): SafeHtml {
  const o = model.options;
  const clear = html`<button type="button" data-action="messageList.filter" data-filter="all">${texts.t('messageList.filter.clear')}</button>`;
  const block = (key: string, withClear: boolean) => html`<div class="ql-list-empty" data-role="message-list-empty"><p>${texts.t(key)}</p>${withClear ? clear : ''}</div>`;
  const otherFilter = o.filter !== 'all' || Boolean(o.tagFilter?.active);
  if (o.groupCategories && o.categoryTabs.active !== 'all' && !otherFilter) return block('messageList.categories.empty', true);
  if (o.filter === 'screener') return block('productivity.screener.empty', true);
  if (otherFilter) return block('messageList.filter.empty', true);
  if (o.searching) return block('search.pending', false);
  if (o.loading) return block('messageList.loading', false);
  return block(o.hasActiveSearch ? 'search.noResults' : 'messageList.empty', false);
}

function spacer(edge: 'top' | 'bottom', counts: { rows: number; heads: number }): SafeHtml {
  if (counts.rows === 0 && counts.heads === 0) return html``;
  return html`<li class="ql-list-spacer" role="presentation" aria-hidden="true" data-role="list-spacer" data-edge="${edge}"${inlineStyle({ '--list-spacer-rows': String(counts.rows), '--list-spacer-heads': String(counts.heads) })}></li>`;
}

function sectionView(texts: Texts, entry: Extract<Entry, { kind: 'section' }>, index: number): SafeHtml {
  const { section } = entry;
  return html`<li class="ql-list-section" role="row" aria-rowindex="${index}" data-role="list-section" data-key="${`section:${section.key}`}" data-section="${section.key}"><span role="columnheader" class="ql-list-section-label">${sectionLabel(section.key, texts.locale, (k) => texts.t(k))} <span class="ql-list-section-count">${section.rows.length}</span></span></li>`;
}

export function allTagChoices(texts: Texts, custom: readonly CustomTag[]): { keyword: string; name: string; color: string }[] {
  return [
    ...BUILT_IN_LABELS.map((k, i) => ({ keyword: k, name: texts.t(builtInNameKey(k)), color: ['red', 'orange', 'green', 'blue', 'purple'][i]! })),
    ...custom.map((c) => ({ keyword: c.keyword, name: c.name, color: c.color })),
  ];
}

export function undoOfferView(texts: Texts, undo: UndoOffer | null | undefined): SafeHtml {
  if (!undo) return html``;
  const label = texts.t(`messageList.undo.${undo.kind}`);
  const text = undo.count > 1 ? texts.t('messageList.undo.count', { label, count: undo.count }) : label;
  const error = undo.error ? html`<span role="alert">${texts.t(undo.error === 'move' ? 'messageList.undo.error' : 'messageList.undo.errorQuickStep')}</span>` : '';
  return html`<div class="ql-undo" data-role="undo-action" data-kind="${undo.kind}" role="status"><span>${text}</span>${error}<button type="button" data-action="messageList.undo"${undo.running ? html` disabled` : ''}>${texts.t('messageList.undo.button')}</button><button type="button" data-action="messageList.undo.dismiss" aria-label="${texts.t('messageList.undo.dismiss')}">×</button></div>`;
}

function deleteConfirmView(texts: Texts, model: MessageListModel): SafeHtml {
  const c = model.options.deleteConfirmation;
  if (!c) return html``;
  const count = c.count > c.rows
    ? texts.t('messageList.deleteConfirm.countInConversations', { count: c.count, rows: c.rows })
    : texts.t('messageList.deleteConfirm.count', { count: c.count });
  return html`<div class="ql-delete-confirm" data-component="message-list-delete-confirm" role="alertdialog" aria-modal="false"><p>${texts.t(c.trash ? 'messageList.deleteConfirm.trashQuestion' : 'messageList.deleteConfirm.question')}</p><p>${count}</p><button type="button" data-action="message.cancelDelete">${texts.t('folders.manage.cancel')}</button><button type="button" data-action="message.confirmDelete" data-variant="danger">${texts.t(c.trash ? 'messageList.deleteConfirm.trashConfirm' : 'messageList.deleteConfirm.confirm')}</button></div>`;
}

/** The context menu of a row (or of the checked rows when the row is checked). */
export function contextMenuView(texts: Texts, model: MessageListModel, menu: ContextMenuModel | null | undefined, composing = false): SafeHtml {
  if (!menu) return html``;
  const o = model.options;
  const row = model.items.find((r) => r.id === menu.rowId);
  if (!row) return html``;
  const checkedIds = new Set(o.selection.checkedIds);
  const onChecked = checkedIds.has(row.id);
  const rows = onChecked ? model.items.filter((r) => checkedIds.has(r.id)) : [row];
  const item = (attrs: SafeHtml, key: string) => html`<button type="button" role="menuitem"${attrs}>${texts.t(key)}</button>`;
  const groups: SafeHtml[][] = [];
  if (!onChecked && !composing) {
    const id = html` data-message-id="${row.messageIds[row.messageIds.length - 1]!}"`;
    groups.push([
      item(html` data-action="message.reply"${id}`, 'messageList.contextMenu.reply'),
      item(html` data-action="message.replyAll"${id}`, 'messageList.contextMenu.replyAll'),
      item(html` data-action="message.forward"${id}`, 'messageList.contextMenu.forward'),
    ]);
  }
  const anyUnread = rows.some((r) => r.unread);
  const allFlagged = rows.every((r) => r.flagged);
  const on = (op: string) => (onChecked ? html` data-action="messageList.bulk" data-operation="${op}"` : html` data-action="${op === 'read' || op === 'unread' ? 'message.toggleRead' : op === 'flag' || op === 'unflag' ? 'message.toggleFlag' : `message.${op}`}" data-message-id="${row.id}"`);
  groups.push([
    anyUnread ? item(on('read'), 'messageList.action.markRead') : item(on('unread'), 'messageList.action.markUnread'),
    allFlagged ? item(on('unflag'), 'messageList.action.unflag') : item(on('flag'), 'messageList.action.flag'),
  ]);
  const select = row.id === o.selectedId ? html` data-action="messageList.closeContextMenu" data-message-id="${row.id}"` : html` data-action="message.select" data-message-id="${row.id}"`;
  // Move, copy and tags open their pop-up (the reading pane's for a row, the bulk bar's for checked rows).
  const organise = onChecked
    ? [...(o.selection.moveTargets.length ? [item(html` data-action="messageList.closeContextMenu" data-open-popup="bulk-move"`, 'messageList.contextMenu.bulkMove')] : []), ...(o.selection.canTag ? [item(html` data-action="messageList.closeContextMenu" data-open-popup="bulk-tags"`, 'messageList.contextMenu.tags')] : [])]
    : composing ? [] : [...(o.selection.moveTargets.length || o.showAccount ? [item(html`${select} data-open-popup="move-copy"`, 'messageList.contextMenu.moveTo')] : []), ...(o.selection.canTag ? [item(html`${select} data-open-popup="tags"`, 'messageList.contextMenu.tags')] : [])];
  if (organise.length) groups.push(organise);
  const last: SafeHtml[] = [];
  if (o.selection.canArchive) last.push(item(on('archive'), 'messageList.action.archive'));
  if (o.selection.junk) last.push(item(on(o.selection.junk), `messageList.action.${o.selection.junk}`));
  last.push(item(on('delete'), 'messageList.action.delete'));
  groups.push(last);
  const items = groups.reduce((n, g) => n + g.length, 0);
  const separators = groups.length - 1;
  const place = inlineStyle({
    left: `min(${Math.max(0, Math.round(menu.x))}px, calc(100vw - 15rem))`,
    top: `min(${Math.max(0, Math.round(menu.y))}px, calc(100vh - ${(2.1 * items + 0.7 * separators + 1).toFixed(1)}rem))`,
  });
  const count = onChecked ? html`<p class="ql-menu-caption">${texts.t('messageList.bulk.count', { count: rows.length })}</p>` : '';
  return html`<div class="ql-context-menu" data-component="message-context-menu" role="menu" aria-label="${texts.t('messageList.contextMenu.label')}"${place}>${count}${joinHtml(groups.map((g) => joinHtml(g)), '<hr role="separator">')}</div>`;
}

export interface ListExtras {
  undo?: UndoOffer | null;
  contextMenu?: ContextMenuModel | null;
  /** Drawn in the scrolling area above the rows (the drafts). */
  above?: SafeHtml;
}

export function messageListView(texts: Texts, model: MessageListModel, extras: ListExtras = {}): SafeHtml {
  const o = model.options;
  const checkedSet = new Set(o.selection.checkedIds);
  const checked = model.items.length && checkedSet.size ? model.items.filter((r) => checkedSet.has(r.id)) : [];
  const entries = listEntries(model, texts.locale);
  const slice = sliceOf(entries, o.viewport);
  const ctx: RowContext = {
    texts,
    now: new Date(o.now),
    selectedId: o.selectedId,
    checked: checkedSet,
    showAccount: o.showAccount,
    draggable: o.draggable,
    bySize: model.sort.field === 'size',
    customTags: new Map(o.customTags.map((c) => [c.keyword.toLowerCase(), c])),
    canArchive: o.selection.canArchive,
  };
  const rendered: SafeHtml[] = [];
  let selectedDrawn = false;
  for (let i = slice.start; i < slice.end; i++) {
    const e = entries[i]!;
    if (e.kind !== 'section' && e.row.id === o.selectedId) selectedDrawn = true;
    rendered.push(e.kind === 'section' ? sectionView(texts, e, i + 1) : rowView(ctx, e.row, i + 1));
  }
  // The selected row is the list's one tab stop; without one drawn, the grid is, so Tab still
  // reaches the list and the arrow keys go on from there.
  const gridTab = selectedDrawn ? '-1' : '0';
  const grid = entries.length
    ? html`<ul class="ql-list-grid" role="grid" data-role="message-list" aria-label="${texts.t('messageList.grid.label')}" aria-multiselectable="true" aria-rowcount="${entries.length}" tabindex="${gridTab}">${spacer('top', slice.before)}${joinHtml(rendered)}${spacer('bottom', slice.after)}</ul>`
    : emptyState(texts, model);
  const more = o.moreCount > 0 ? html`<button type="button" class="ql-list-more" data-action="messageList.showMore">${texts.t('messageList.showMore')}</button>` : '';
  // Drawn hidden; the page shows it once the first row is scrolled away, and a redraw leaves it so.
  const top = entries.length ? html`<button type="button" class="ql-list-top" data-role="message-list-top" hidden data-morph-keep>${texts.t('messageList.backToTop')}</button>` : '';
  const root = html` data-sort-field="${model.sort.field}" data-sort-direction="${model.sort.direction}" data-group-threads="${String(o.groupThreads)}" data-group-categories="${String(o.groupCategories)}" data-filter="${o.filter}" data-total="${o.total}"${checked.length ? html` data-has-checked="true"` : ''}`;
  return html`<section class="ql-message-list" data-component="message-list"${root} aria-label="${texts.t('messageList.label')}">${toolbarView(texts, model, checked.length, o.total)}${categoryTabs(texts, model)}${bulkBar(texts, model, checked, allTagChoices(texts, o.customTags))}${deleteConfirmView(texts, model)}<div class="ql-messages-scroll" data-role="messages-pane-scroll">${extras.above ?? ''}${grid}${more}${top}</div></section>${contextMenuView(texts, model, extras.contextMenu)}`;
}

export interface MessagesPane {
  title: string;
  unified: boolean;
  list: MessageListModel;
  undo?: UndoOffer | null;
  contextMenu?: ContextMenuModel | null;
  composing?: boolean;
  /** The reading pane beside the list. */
  reading?: SafeHtml;
  /** Blocks drawn above the rows in the scrolling area. */
  above?: SafeHtml;
  /** Why the folder could not be listed. */
  error?: string;
  /** The name of the open folder (or the unified view's role). */
  folder?: string;
}

/** The messages pane of the inbox screen: its header, the scrolling list, the undo offer. */
export function messagesPaneView(texts: Texts, pane: MessagesPane): SafeHtml {
  const header = html`<div class="ql-pane-header" data-role="messages-pane-header"><h1 class="app-mailbox-title"><span>${pane.title}</span> <small data-role="messages-pane-folder">${pane.folder ?? texts.t(pane.unified ? 'app.mail.unified' : 'app.mail.inbox')}</small></h1></div>`;
  return html`<div class="ql-inbox-screen" data-component="inbox-screen"${pane.composing ? html` data-composing="true"` : ''}><div class="ql-messages-pane" data-role="inbox-screen-messages">${header}${pane.error ? html`<p class="ql-list-error" role="alert" data-role="list-error">${texts.t('messageList.listError', { error: pane.error })}</p>` : ''}${messageListView(texts, pane.list, { contextMenu: pane.contextMenu, ...(pane.above ? { above: pane.above } : {}) })}${undoOfferView(texts, pane.undo)}</div>${pane.reading ?? ''}</div>`;
}
