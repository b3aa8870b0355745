// The folder pane as escaped markup: favourites and their bar, the mailboxes, the search folders,
// the tree by namespace, folder management with its forms and statuses, and the quota meter.
// A pure function of the folder and search models.
import { html, inlineStyle, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import type { SearchModel } from '../search/controller';
import { searchFoldersView, searchPanelView, searchToggleView } from '../search/view';
import type { FolderEditor, FolderPaneModel } from './controller';
import { UNIFIED_ROLES, type UnifiedRole } from './favourites';
import { formatBytes } from './quota';
import type { Namespace, TreeRow } from './tree';
import { folderTreeView } from './view';

const roleKey = (role: UnifiedRole): string => (role === 'inbox' ? 'accounts.switcher.unifiedInbox' : `folders.favorites.unified.${role}`);
const smartLabel = (texts: Texts, s: string): string => (s === 'flagged' ? texts.t('folders.favorites.smart.flagged') : texts.t('folders.favorites.smart.tag', { name: s.slice(4) }));

function favouritesView(texts: Texts, m: FolderPaneModel): SafeHtml {
  const t = texts.t;
  const f = m.favourites;
  const unifiedAvailable = m.accounts.length > 1;
  const items: SafeHtml[] = [];
  if (unifiedAvailable) {
    for (const role of f.roles) {
      items.push(html`<li class="ql-favorite${f.selectedRole === role ? ' is-selected' : ''}" data-role="favorite-unified"><button type="button" data-action="select-account" data-unified-role="${role}">${t(roleKey(role))}</button></li>`);
    }
    for (const s of f.smart) {
      items.push(html`<li class="ql-favorite${f.selectedRole === s ? ' is-selected' : ''}" data-role="favorite-smart"><button type="button" data-action="select-account" data-unified-role="${s}">${smartLabel(texts, s)}</button></li>`);
    }
  }
  for (const fav of f.items) {
    const selected = m.selectedPath === fav.path && !m.unified;
    items.push(html`<li class="ql-favorite${selected ? ' is-selected' : ''}" data-component="favorite" data-account-id="${fav.accountId}" data-folder-path="${fav.path}"${f.pending ? '' : html` draggable="true"`}><button type="button" data-action="folder.select" data-account-id="${fav.accountId}" data-folder-path="${fav.path}">${fav.labelKey ? t(fav.labelKey) : fav.label}${fav.account === null ? '' : html` <span class="ql-favorite-account" data-role="favorite-account">${fav.account}</span>`}</button>${fav.unread > 0 ? html`<span class="ql-folder-unread">${fav.unread}</span>` : ''}</li>`);
  }
  const manage = html`<details class="ql-favorites-manage" data-role="favorites-manage"><summary>${t('folders.favorites.manage')}</summary>
<fieldset><legend>${t('folders.favorites.unifiedRoles')}</legend>${joinHtml(UNIFIED_ROLES.map((role) => html`<button type="button" class="ql-toggle" data-action="favorites.unified.toggle" data-unified-role="${role}" aria-pressed="${f.roles.includes(role) ? 'true' : 'false'}">${t(roleKey(role))}</button>`))}</fieldset>
<fieldset><legend>${t('folders.favorites.smart')}</legend>${joinHtml(['flagged', ...f.knownTags.map((k) => `tag:${k}`)].map((s) => html`<button type="button" class="ql-toggle" data-action="favorites.smart.toggle" data-smart="${s}" aria-pressed="${f.smart.includes(s) ? 'true' : 'false'}">${smartLabel(texts, s)}</button>`))}</fieldset></details>`;
  const tool = m.selectedPath !== null && !m.unified
    ? html`<button type="button" class="ql-favorites-add" data-action="folder.toggleFavorite" aria-pressed="${f.isFavourite ? 'true' : 'false'}"${f.pending ? html` disabled` : ''}>${t(f.isFavourite ? 'folders.favorites.remove' : 'folders.favorites.add')}</button>`
    : '';
  const error = f.error === null ? '' : html`<p class="ql-folder-error" role="alert" data-role="favorites-error">${t(f.error === 'full' ? 'folders.favorites.error.full' : 'folders.favorites.error.failed')}</p>`;
  const notice = f.notice === null ? '' : html`<p class="ql-folder-error" role="alert" data-role="favorites-notice">${t('folders.favorites.bar.crossAccount')}</p>`;
  const bar = items.length > 0
    ? html`<ul class="ql-favorite-bar" data-component="favorite-bar" aria-label="${t('folders.favorites.bar.label')}">${joinHtml(items)}</ul>`
    : html`<p class="ql-folder-empty">${t('folders.favorites.empty')}</p>`;
  return html`<section class="ql-folder-section ql-favorites" data-role="favorites"><div class="ql-folder-heading-row"><button type="button" class="ql-folder-heading" data-action="mail.favorites.toggle" aria-expanded="${f.collapsed ? 'false' : 'true'}" title="${t('folders.favorites.toggle')}">${t('folders.favorites.title')}</button>${tool}</div>${f.collapsed ? '' : html`${bar}${manage}`}${error}${notice}</section>`;
}

/** An account's colour dot: a named colour through its token, else the colour itself. */
function dot(colour: string): SafeHtml {
  return /^#[0-9a-fA-F]{3,8}$/.test(colour)
    ? html`<span class="ql-account-dot" aria-hidden="true"${inlineStyle({ 'background-color': colour })}></span>`
    : html`<span class="ql-account-dot" data-color="${colour}" aria-hidden="true"></span>`;
}

function accountsView(texts: Texts, m: FolderPaneModel): SafeHtml {
  if (m.accounts.length === 0) return html``;
  const rows = joinHtml(m.accounts.map((a) => a.current
    ? html`<li class="ql-account is-current" data-account-id="${a.id}">${dot(a.colour)}<span class="ql-account-name">${a.name}</span><button type="button" class="ql-account-settings" data-action="mail.account.settings" data-account-id="${a.id}" title="${texts.t('accounts.switcher.settings')}" aria-label="${texts.t('accounts.switcher.settings')}">⚙</button></li>`
    : html`<li class="ql-account" data-account-id="${a.id}"><button type="button" class="ql-account-switch" data-action="select-account" data-account-id="${a.id}" aria-expanded="false">${dot(a.colour)}${a.name}</button></li>`));
  return html`<section class="ql-folder-section" data-role="mail-accounts" aria-label="${texts.t('folders.accounts.label')}"><ul class="ql-accounts">${rows}</ul></section>`;
}

function treeView(texts: Texts, m: FolderPaneModel): SafeHtml {
  if (m.accountId === null) return html``;
  if (m.phase === 'loading') return html`<p class="ql-folder-empty" role="status">${texts.t('folders.loading')}</p>`;
  if (m.phase === 'error') return html`<p class="ql-folder-error" role="alert" data-role="folders-error">${texts.t('folders.error', { error: m.error ?? '' })}</p>`;
  const movable = new Set(m.management.movablePaths);
  const groups: { ns: Namespace; rows: TreeRow[] }[] = [];
  for (const r of m.rows) {
    const last = groups[groups.length - 1];
    if (last && (r.depth > 0 || last.ns === r.namespace)) last.rows.push(r);
    else groups.push({ ns: r.namespace, rows: [r] });
  }
  if (groups.length === 0) return folderTreeView(texts, []);
  const trees = joinHtml(groups.map((g) => g.ns === 'personal'
    ? html`<div class="ql-folder-namespace" data-namespace="personal">${folderTreeView(texts, g.rows, movable)}</div>`
    : html`<div class="ql-folder-namespace" data-namespace="${g.ns}"><h3 class="ql-folder-heading">${texts.t(`folders.namespace.${g.ns}`)}</h3>${folderTreeView(texts, g.rows, movable)}</div>`));
  return trees;
}

function editorView(texts: Texts, m: FolderPaneModel, e: FolderEditor): SafeHtml {
  const t = texts.t;
  const own = e.path === null ? null : m.folders.find((f) => f.path === e.path);
  const label = (p: FolderEditor['parents'][number]): string => {
    if (p.kind === 'root') return t('folders.manage.root');
    if (p.kind === 'archive-root') return t('folders.manage.archiveRoot');
    const f = m.folders.find((x) => x.path === p.path);
    return f?.specialUse ? `${t(`folders.special.${f.specialUse}`)} (${p.path})` : p.path ?? '';
  };
  const options = joinHtml(e.parents.map((p) => html`<option value="${p.path ?? ''}"${p.path === e.parentPath ? html` selected` : ''}>${label(p)}</option>`));
  const transfer = e.transfer
    ? html`<p class="ql-folder-status" role="status" data-role="folder-transfer">${t('folders.manage.transferProgress', { done: e.transfer.done, total: e.transfer.total })}${e.transfer.totalBytes !== undefined ? html` — ${t('folders.manage.transferProgressBytes', { doneBytes: formatBytes(e.transfer.doneBytes ?? 0, texts.locale), totalBytes: formatBytes(e.transfer.totalBytes, texts.locale) })}` : ''}</p><button type="button" data-action="folder.stopTransfer">${t('folders.manage.stopTransfer')}</button>`
    : '';
  const error = e.error === null ? '' : html`<p class="ql-folder-error" role="alert" data-role="folder-editor-error">${t(`folders.manage.error.${e.error}`)}</p>`;
  const title = e.mode === 'create' ? t('folders.manage.createTitle') : t('folders.manage.renameTitle', { name: own?.name ?? '' });
  return html`<form class="ql-folder-editor" data-form="folder.submit" data-role="folder-editor" novalidate aria-label="${title}"><h3 class="ql-folder-heading">${title}</h3>
<label for="ql-folder-name"><span>${t('folders.manage.name')}</span><input id="ql-folder-name" name="name" type="text" value="${e.name}" maxlength="128" autocomplete="off" required${e.pending ? '' : html` data-autofocus`}></label>
<label for="ql-folder-parent"><span>${t('folders.manage.parent')}</span><select id="ql-folder-parent" name="parentPath">${options}</select></label>
${error}${transfer}
<div class="ql-folder-buttons"><button type="submit" id="ql-folder-submit"${e.pending ? html` aria-disabled="true" aria-busy="true"` : ''}>${t(e.mode === 'create' ? 'folders.manage.create' : 'folders.manage.save')}</button><button type="button" data-action="folder.cancel">${t('folders.manage.cancel')}</button></div></form>`;
}

function statusView(texts: Texts, m: FolderPaneModel): SafeHtml {
  const t = texts.t;
  const out: SafeHtml[] = [];
  const imp = m.management.importStatus;
  if (imp) {
    const body = imp.phase === 'running'
      ? html`<p role="status">${t('folders.import.progress', { done: imp.done ?? 0, total: imp.total ?? 0 })}</p>`
      : imp.phase === 'done'
        ? html`<p role="status" data-role="import-done">${t('folders.import.done', { count: imp.done })}</p>${imp.failed > 0 ? html`<p data-role="import-failed">${t('folders.import.failed', { count: imp.failed })}</p>` : ''}${imp.skipped > 0 ? html`<p data-role="import-skipped">${t('folders.import.skipped', { count: imp.skipped })}</p>` : ''}${imp.tooLarge.length > 0 ? html`<p data-role="import-too-large">${t('folders.import.tooLarge', { names: imp.tooLarge.join(', ') })}</p>` : ''}`
        : html`<p role="alert">${imp.error}</p>`;
    out.push(html`<div class="ql-folder-status" data-role="folder-import-status">${body}${imp.phase === 'running' ? '' : html`<button type="button" data-action="folder.importDismiss">${t('folders.import.dismiss')}</button>`}</div>`);
  }
  const exp = m.management.exportStatus;
  if (exp) {
    const text = exp.phase === 'running' ? t('folders.export.progress', { done: exp.done ?? 0, total: exp.total ?? 0 })
      : exp.phase === 'failed' ? (exp.error === 'tooLarge' ? t('folders.export.error.tooLarge') : t('folders.export.error.failed', { error: exp.error }))
        : `${t('folders.export.done', { count: exp.done })}${exp.failed > 0 ? ` ${t('folders.export.failed', { count: exp.failed })}` : ''}`;
    out.push(html`<div class="ql-folder-status" data-role="folder-export-status"><p role="status">${text}</p>${exp.phase === 'running' ? '' : html`<button type="button" data-action="folder.exportDismiss">${t('folders.export.dismiss')}</button>`}</div>`);
  }
  const rules = m.management.rulesStatus;
  if (rules) {
    const text = rules.phase === 'running' ? t('folders.rules.progress')
      : rules.phase === 'failed' ? t('folders.rules.failed', { error: rules.error })
        : rules.rules === 0 ? t('folders.rules.none') : rules.changed === 0 ? t('folders.rules.noMatch') : t('folders.rules.done', { count: rules.changed });
    out.push(html`<div class="ql-folder-status" data-role="folder-rules-status"><p role="status">${text}</p>${rules.phase === 'running' ? '' : html`<button type="button" data-action="folder.rulesDismiss">${t('folders.rules.dismiss')}</button>`}</div>`);
  }
  const c = m.management.compactStatus;
  if (c) {
    const text = c.phase === 'running' ? t('folders.compact.progress')
      : c.phase === 'failed' ? t('folders.compact.failed', { error: c.error })
        : c.failed > 0 ? t('folders.compact.partial', { failed: c.failed })
          : c.purged === 0 ? t('folders.compact.nothing') : t('folders.compact.done', { count: c.purged, size: formatBytes(c.reclaimedBytes, texts.locale) });
    out.push(html`<div class="ql-folder-status" data-role="folder-compact-status"><p role="status">${text}</p>${c.phase === 'running' ? '' : html`<button type="button" data-action="folder.compactDismiss">${t('folders.compact.dismiss')}</button>`}</div>`);
  }
  return joinHtml(out);
}

function managementView(texts: Texts, m: FolderPaneModel): SafeHtml {
  const t = texts.t;
  const g = m.management;
  if (!g.available) return html``;
  const tools = html`<div class="ql-folder-toolbar" role="toolbar" aria-label="${t('folders.manage.toolbar')}" data-role="folder-toolbar">
<button type="button" data-action="folder.new">${t('folders.manage.new')}</button>
${g.canEditSelected ? html`<button type="button" data-action="folder.rename">${t('folders.manage.rename')}</button><button type="button" data-action="folder.delete">${t('folders.manage.delete')}</button>` : ''}
<button type="button" data-action="folder.subscriptions">${t('folders.manage.subscriptions')}</button>
${g.canImport ? html`<button type="button" data-action="folder.import">${t('folders.manage.import')}</button>` : ''}
${g.canImportLocal ? html`<button type="button" data-action="folder.importThunderbirdLocal">${t('folders.manage.importThunderbirdLocal')}</button>` : ''}
${g.canExport ? html`<button type="button" data-action="folder.export">${t('folders.manage.export')}</button>` : ''}
${m.selectedPath !== null ? html`<button type="button" data-action="folder.runRules">${t('folders.manage.runRules')}</button>` : ''}
${g.canCompact ? html`<button type="button" data-action="folder.compact">${t('folders.manage.compact')}</button>` : ''}
</div>`;
  const confirm = g.confirmDelete
    ? html`<div class="ql-folder-confirm" role="alertdialog" data-role="folder-confirm-delete" aria-label="${t('folders.manage.delete')}"><p>${t('folders.manage.confirmDelete', { name: g.confirmDelete.name })}</p><button type="button" data-action="folder.confirmDelete">${t('folders.manage.confirmDelete.button')}</button><button type="button" data-action="folder.cancel" data-autofocus>${t('folders.manage.cancel')}</button></div>`
    : '';
  const subs = g.subscriptions
    ? html`<div class="ql-folder-subscriptions" role="dialog" data-role="folder-subscriptions" aria-label="${t('folders.subscriptions.title')}"><h3 class="ql-folder-heading">${t('folders.subscriptions.title')}</h3><p>${t('folders.subscriptions.note')}</p>${g.subscriptions.folders.length === 0 ? html`<p>${t('folders.subscriptions.empty')}</p>` : html`<ul>${joinHtml(g.subscriptions.folders.map((f) => html`<li><label><input type="checkbox" data-action="folder.toggleSubscription" data-folder-path="${f.path}"${f.subscribed ? html` checked` : ''}${f.specialUse === 'inbox' || g.subscriptions!.pending ? html` disabled` : ''}> ${f.path}</label></li>`))}</ul>`}${g.subscriptions.error ? html`<p role="alert">${t('folders.subscriptions.error.failed')}</p>` : ''}<button type="button" data-action="folder.subscriptionsDismiss">${t('folders.subscriptions.close')}</button></div>`
    : '';
  return html`<section class="ql-folder-section ql-folder-manage" data-role="folder-manage">${tools}${g.editor ? editorView(texts, m, g.editor) : ''}${confirm}${subs}${statusView(texts, m)}</section>`;
}

function quotaView(texts: Texts, m: FolderPaneModel): SafeHtml {
  const q = m.quota;
  if (!q) return html``;
  const text = q.quota.kind === 'storage'
    ? texts.t('folders.quota.storage', { used: formatBytes(q.quota.used, texts.locale), limit: formatBytes(q.quota.limit, texts.locale) })
    : texts.t('folders.quota.messages', { used: q.quota.used, limit: q.quota.limit });
  return html`<section class="ql-folder-quota is-${q.level}" data-role="folder-quota" data-level="${q.level}"><label for="ql-folder-quota-meter">${texts.t('folders.quota.label')}</label><meter id="ql-folder-quota-meter" min="0" max="100" low="80" high="95" optimum="0" value="${q.percent}">${q.percent} %</meter><p>${text} · ${texts.t('folders.quota.percent', { percent: q.percent })}</p>${q.level === 'full' ? html`<p role="alert" data-role="folder-quota-full">${texts.t('folders.quota.full')}</p>` : ''}</section>`;
}

/** The whole pane. */
export function folderPaneView(texts: Texts, m: FolderPaneModel, search: SearchModel): SafeHtml {
  return html`<nav class="ql-folder-nav" data-component="folder-pane" aria-label="${texts.t('folders.pane.label')}"><div class="ql-folder-pane-head">${searchToggleView(texts, search.open)}</div>${searchPanelView(texts, search)}${favouritesView(texts, m)}${accountsView(texts, m)}${searchFoldersView(texts, search)}<div class="ql-folder-trees" data-role="folder-trees">${treeView(texts, m)}</div>${managementView(texts, m)}${quotaView(texts, m)}</nav>`;
}
