// The search panel as escaped markup: the toggle, the form with its operator help, the result
// count, the save field and the saved searches. A pure function of the search model.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import type { SearchModel } from './controller';

export const OPERATOR_EXAMPLES: readonly string[] = [
  'from:', 'from:me', 'to:', 'to:me', 'cc:', 'bcc:', 'participants:', 'subject:', 'tag:', 'has:attachment', 'hasattachments:yes', 'is:unread', 'is:read',
  'is:flagged', 'is:answered', 'is:forwarded', 'is:muted', 'is:pinned', 'is:important', 'after:YYYY-MM-DD', 'before:YYYY-MM-DD', 'on:YYYY-MM-DD',
  'received:>=YYYY-MM-DD', 'received:today', 'received:"this week"', 'in:sent', 'folder:', 'in:snoozed', 'is:snoozed', '-in:trash', 'larger:10M', 'smaller:500K',
  'size:1MB..5MB', 'newer_than:7d', 'older_than:1y', 'filename:pdf', '-filename:docx', 'body:', 'list:', 'deliveredto:', 'deliveredto:me', 'rfc822msgid:',
  'importance:high', '-importance:low', '-from:', '-tag:', 'has:nouserlabels', 'from:a OR from:b', '{from:a from:b}', '-{from:a from:b}', '-mot', 'NOT from:a', 'a AND b',
];

/** The button that shows or hides the panel. */
export function searchToggleView(texts: Texts, open: boolean): SafeHtml {
  const label = texts.t(open ? 'mailShell.search.hide' : 'mailShell.search.show');
  return html`<button type="button" class="ql-search-toggle" data-action="mailShell.toggleSearch" aria-expanded="${open ? 'true' : 'false'}" aria-controls="ql-mail-search">${label}</button>`;
}

function input(id: string, name: string, label: string, value: string, type = 'text'): SafeHtml {
  return html`<label class="ql-search-field" for="${id}"><span>${label}</span><input id="${id}" name="${name}" type="${type}" value="${value}" autocomplete="off"></label>`;
}

function box(id: string, name: string, label: string, checked: boolean): SafeHtml {
  return html`<label class="ql-search-box" for="${id}"><input id="${id}" name="${name}" type="checkbox"${checked ? html` checked` : ''}><span>${label}</span></label>`;
}

/** The search panel, or nothing while it is closed. */
export function searchPanelView(texts: Texts, m: SearchModel): SafeHtml {
  if (!m.open) return html``;
  const t = texts.t;
  const f = m.form;
  const folders = joinHtml(m.folders.map((o) => html`<option value="${o.value}"${o.value === f.folderId ? html` selected` : ''}>${o.labelKey ? t(o.labelKey) : o.label}</option>`));
  const tags = joinHtml(m.tags.map((o) => html`<option value="${o.keyword}"${o.keyword === f.tag ? html` selected` : ''}>${o.name}</option>`));
  const operators = joinHtml(OPERATOR_EXAMPLES.map((o) => html`<li><code>${o}</code></li>`));
  const status = m.pending
    ? html`<p class="ql-search-status" role="status" data-role="search-status">${t('search.pending')}</p>`
    : m.error !== null
      ? html`<p class="ql-search-error" role="alert" data-role="search-error">${t('search.error', { error: m.error })}</p>`
      : m.count !== null
        ? html`<p class="ql-search-status" role="status" data-role="search-count">${t('search.results.count')} ${m.count}</p>`
        : '';
  const notice = m.saveNotice === null ? '' : html`<p class="ql-search-error" role="alert" data-role="search-save-notice">${t(m.saveNotice === 'refused' ? 'search.saved.refused' : 'search.saved.error')}</p>`;
  const saved = m.saved.length === 0
    ? html`<p class="ql-search-empty">${t('search.saved.empty')}</p>`
    : html`<ul class="ql-search-saved">${joinHtml(m.saved.map((s) => html`<li data-search-id="${s.id}"><span class="ql-search-saved-name">${s.name}</span><button type="button" data-action="search.loadSaved" data-search-id="${s.id}">${t('search.saved.load')}</button><button type="button" data-action="search.togglePin" data-search-id="${s.id}" aria-pressed="${s.pinned ? 'true' : 'false'}">${t(s.pinned ? 'search.saved.unpin' : 'search.saved.pin')}</button><button type="button" data-action="search.deleteSaved" data-search-id="${s.id}">${t('search.saved.delete')}</button></li>`))}</ul>`;
  return html`<section class="ql-search-panel" id="ql-mail-search" data-role="mail-shell-search" aria-label="${t('search.form.title')}">
<h2 class="ql-search-title">${t('search.form.title')}</h2>
<form class="ql-search-form" data-form="search" data-revision="${m.revision}" role="search" novalidate>
<label class="ql-search-field" for="ql-search-text"><span>${t('search.form.text.label')}</span><input id="ql-search-text" name="text" type="search" value="${f.text}" autocomplete="off" spellcheck="false"></label>
<details class="ql-search-operators"><summary>${t('search.form.operators.show')}</summary><p>${t('search.form.text.operators')}</p><ul>${operators}</ul></details>
${input('ql-search-from', 'from', t('search.form.from.label'), f.from)}
${input('ql-search-to', 'to', t('search.form.to.label'), f.to)}
${input('ql-search-subject', 'subject', t('search.form.subject.label'), f.subject)}
<label class="ql-search-field" for="ql-search-folder"><span>${t('search.form.folder.label')}</span><select id="ql-search-folder" name="folderId"><option value="">${t('search.form.folder.all')}</option>${folders}</select></label>
${input('ql-search-date-from', 'dateFrom', t('search.form.dateFrom.label'), f.dateFrom, 'date')}
${input('ql-search-date-to', 'dateTo', t('search.form.dateTo.label'), f.dateTo, 'date')}
<label class="ql-search-field" for="ql-search-tag"><span>${t('search.form.tag.label')}</span><select id="ql-search-tag" name="tag"><option value="">${t('search.form.tag.any')}</option>${tags}</select></label>
${box('ql-search-attachments', 'hasAttachments', t('search.form.hasAttachments.label'), f.hasAttachments)}
${box('ql-search-flagged', 'flagged', t('search.form.flagged.label'), f.flagged)}
${box('ql-search-unseen', 'unseenOnly', t('search.form.unseenOnly.label'), f.unseenOnly)}
<div class="ql-search-buttons"><button type="submit" class="ql-search-submit">${t('search.form.submit')}</button><button type="button" data-action="search.reset">${t('search.form.reset')}</button></div>
${status}
<label class="ql-search-field" for="ql-search-save-name"><span>${t('search.saved.save.label')}</span><input id="ql-search-save-name" name="saveAsName" type="text" maxlength="64" autocomplete="off"></label>
<button type="button" data-action="search.saveCurrent"${m.savePending ? html` disabled` : ''}>${t('search.saved.save.button')}</button>
${notice}
</form>
<h3 class="ql-search-saved-title">${t('search.saved.title')}</h3>
${saved}
</section>`;
}

/** The pinned saved searches as rows of the folder pane, with their unread counts. */
export function searchFoldersView(texts: Texts, m: SearchModel): SafeHtml {
  const pinned = m.saved.filter((s) => s.pinned);
  if (pinned.length === 0) return html``;
  const rows = joinHtml(pinned.map((s) => {
    const n = m.folderCounts[s.id] ?? 0;
    const selected = m.selectedFolder === s.id;
    return html`<li class="ql-folder-row ql-search-folder${selected ? ' is-selected' : ''}" data-component="search-folder" data-search-id="${s.id}"><button type="button" class="ql-folder-label" data-action="search.openFolder" data-search-id="${s.id}"${selected ? html` aria-current="true"` : ''}>${s.name}</button>${n > 0 ? html`<span class="ql-folder-unread" data-role="search-folder-unread">${n}</span>` : ''}</li>`;
  }));
  return html`<section class="ql-folder-section" data-role="search-folders"><h3 class="ql-folder-heading">${texts.t('search.folders.title')}</h3><ul class="ql-folder-tree">${rows}</ul></section>`;
}
