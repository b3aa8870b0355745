// The folder tree as escaped markup: one row per shown folder with its chevron, label, marks and
// unread count (or, collapsed, the count of its subfolders too). A pure function of the rows.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import type { TreeRow } from './tree';

function row(texts: Texts, r: TreeRow, movable: ReadonlySet<string>): SafeHtml {
  const classes = ['ql-folder-row', r.selected ? 'is-selected' : '', r.specialUse ? `is-${r.specialUse}` : '', r.subscribed ? '' : 'is-unsubscribed', r.readOnly ? 'is-read-only' : '']
    .filter((c) => c !== '').join(' ');
  const label = r.labelKey ? texts.t(r.labelKey) : r.label;
  const chevron = r.hasChildren
    ? html`<button type="button" class="ql-folder-chevron" data-action="folder.toggleExpand" data-folder-path="${r.path}" aria-expanded="${r.expanded ? 'true' : 'false'}" aria-label="${texts.t('folders.toggleExpand')}" title="${texts.t('folders.toggleExpand')}"></button>`
    : html`<span class="ql-folder-chevron" aria-hidden="true"></span>`;
  const count = r.unreadCount + r.hiddenUnreadCount;
  const unread = count > 0
    ? html`<span class="ql-folder-unread" data-role="folder-unread"${r.hiddenUnreadCount > 0 ? html` title="${texts.t('folders.unread.includesSubfolders', { count: r.hiddenUnreadCount })}"` : ''}>${count}</span>`
    : '';
  const marks = html`${r.subscribed ? '' : html`<small class="ql-folder-mark">${texts.t('folders.subscriptions.unsubscribed')}</small>`}${r.readOnly ? html`<small class="ql-folder-mark" title="${texts.t('folders.namespace.readOnly.hint')}">${texts.t('folders.namespace.readOnly')}</small>` : ''}`;
  const name = r.placeholder
    ? html`<span class="ql-folder-label">${label}</span>`
    : html`<button type="button" class="ql-folder-label" data-action="folder.select" data-folder-path="${r.path}"${r.selected ? html` aria-current="true"` : ''}>${label}</button>`;
  return html`<li class="${classes}" data-component="folder-row" data-folder-path="${r.path}" data-depth="${r.depth}"${movable.has(r.path) && !r.placeholder ? html` draggable="true"` : ''}${r.placeholder ? html` data-placeholder="true"` : ''} role="treeitem" aria-level="${r.depth + 1}"${r.hasChildren ? html` aria-expanded="${r.expanded ? 'true' : 'false'}"` : ''}${r.selected ? html` aria-selected="true"` : ''}>${chevron}${name}${marks}${unread}</li>`;
}

/** The folder tree of one account, or its empty text. */
export function folderTreeView(texts: Texts, rows: readonly TreeRow[], movable: ReadonlySet<string> = new Set()): SafeHtml {
  if (rows.length === 0) return html`<p class="ql-folder-empty" data-role="folders-empty">${texts.t('folders.empty')}</p>`;
  return html`<ul class="ql-folder-tree" role="tree" data-role="folder-tree">${joinHtml(rows.map((r) => row(texts, r, movable)))}</ul>`;
}
