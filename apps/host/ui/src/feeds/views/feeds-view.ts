// The "Veille" panel: the feed navigation (tree and add form), the entries of the selected feed with
// its details, and the reading pane whose body is a frame with an empty sandbox. Pure.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import { displayedPeriod, feedInitials, feedName, feedTree, openableLink, type FeedEntry, type FeedRecord } from '../feed-model';
import type { FeedsModel } from '../feeds-controller';

const TONES = 8;
function tone(text: string): number {
  let h = 0;
  for (const ch of text) h = (h * 31 + (ch.codePointAt(0) ?? 0)) >>> 0;
  return h % TONES;
}

const count = (locale: string, n: number): string => {
  try {
    return new Intl.NumberFormat(locale).format(n);
  } catch {
    return String(n);
  }
};

function dateText(locale: string, iso: string | null, options: Intl.DateTimeFormatOptions): string {
  const at = iso ? Date.parse(iso) : NaN;
  return Number.isNaN(at) ? '' : new Intl.DateTimeFormat(locale, options).format(new Date(at));
}

function feedButton(texts: Texts, m: FeedsModel, f: FeedRecord): SafeHtml {
  const { t, locale } = texts;
  const name = feedName(f) ?? t('feeds.untitled');
  const unread = m.unread[f.id] ?? 0;
  return html`<li><button type="button" class="feeds-feed" data-action="feeds.select" data-feed-id="${f.id}"${m.selectedFeedId === f.id ? html` aria-current="true"` : ''}><span class="feeds-avatar" data-tone="${String(tone(f.url))}" aria-hidden="true">${feedInitials(f)}</span><span class="feeds-feed-title">${name}</span>${unread > 0 ? html`<span class="feeds-unread" title="${t('feeds.unread', { count: count(locale, unread) })}"><span aria-hidden="true">${count(locale, unread)}</span><span class="ql-visually-hidden">${t('feeds.unread', { count: count(locale, unread) })}</span></span>` : ''}${f.lastError ? html`<span class="feeds-error-mark" role="img" aria-label="${t('feeds.feed.error')}" title="${t('feeds.feed.error')}">⚠</span>` : ''}</button></li>`;
}

function addForm(texts: Texts, m: FeedsModel, id: string): SafeHtml {
  const { t } = texts;
  return html`<form data-form="feedsAdd" novalidate class="feeds-add"><label for="${id}">${t('feeds.add.label')}</label><input id="${id}" type="url" name="url" value="${m.addUrl}" placeholder="https://" inputmode="url"${m.addInvalid ? html` aria-invalid="true" aria-describedby="${id}-invalid"` : ''}>${m.addInvalid ? html`<p id="${id}-invalid" role="alert">${t('feeds.add.invalid')}</p>` : ''}<button type="submit"${m.pending ? html` disabled` : ''}>${t('feeds.add.submit')}</button></form>`;
}

function navigation(texts: Texts, m: FeedsModel): SafeHtml {
  const { t, locale } = texts;
  const groups = feedTree(m.feeds, m.unread, locale, t('feeds.untitled'));
  const tree = joinHtml(groups.map((g) => (g.folder === ''
    ? html`<ul class="feeds-tree-list">${joinHtml(g.feeds.map((f) => feedButton(texts, m, f)))}</ul>`
    : html`<div class="feeds-folder"><h3>${g.folder}${g.unread > 0 ? html` <span class="feeds-unread">${count(locale, g.unread)}</span>` : ''}</h3><ul class="feeds-tree-list">${joinHtml(g.feeds.map((f) => feedButton(texts, m, f)))}</ul></div>`)));
  return html`<nav class="feeds-nav" aria-labelledby="feeds-heading"><div class="feeds-nav-head"><h1 id="feeds-heading">${t('feeds.title')}</h1><div class="feeds-tools"><button type="button" data-action="feeds.refreshAll"${m.pending || m.feeds.length === 0 ? html` disabled` : ''}>${t('feeds.refreshAll')}</button>${m.canImport ? html`<button type="button" data-action="feeds.import"${m.pending ? html` disabled` : ''}>${t('feeds.import')}</button>` : ''}${m.canExport ? html`<button type="button" data-action="feeds.export"${m.pending ? html` disabled` : ''}>${t('feeds.export')}</button>` : ''}</div></div><div class="feeds-tree" data-role="feeds-tree">${tree}</div>${addForm(texts, m, 'feeds-add-url')}</nav>`;
}

function details(texts: Texts, m: FeedsModel, f: FeedRecord): SafeHtml {
  const { t, locale } = texts;
  const last = dateText(locale, f.lastRefreshAt, { dateStyle: 'medium', timeStyle: 'short' });
  const confirm = m.confirm === 'removeFeed'
    ? html`<div class="feeds-confirm" role="alertdialog" aria-labelledby="feeds-remove-q"><p id="feeds-remove-q">${t('feeds.remove.confirm')}</p><button type="button" data-action="feeds.confirmRemove" data-autofocus>${t('tasks.delete.yes')}</button><button type="button" data-action="feeds.cancelRemove">${t('agenda.cancel')}</button></div>`
    : '';
  return html`<header class="feeds-details" data-role="feed-details"><h2>${feedName(f) ?? t('feeds.untitled')}</h2><p class="feeds-address">${f.url}</p><p>${t('feeds.refresh.period', { minutes: displayedPeriod(f.refreshMinutes) })} · ${last ? t('feeds.lastRefresh', { date: last }) : t('feeds.never')}</p>${f.lastError ? html`<p class="feeds-error" role="alert">${f.lastError}</p>` : ''}<div class="feeds-tools"><button type="button" data-action="feeds.refresh"${m.pending ? html` disabled` : ''}>${t('feeds.refresh')}</button><button type="button" data-action="feeds.remove"${m.pending ? html` disabled` : ''}>${t('feeds.remove')}</button></div>${confirm}</header>`;
}

function entryRow(texts: Texts, m: FeedsModel, e: FeedEntry): SafeHtml {
  const { t, locale } = texts;
  const when = dateText(locale, e.publishedAt ?? e.fetchedAt, { dateStyle: 'medium', timeStyle: 'short' });
  const meta = [e.author.trim(), when].filter(Boolean).join(' · ');
  const states = [e.unread ? t('feeds.entry.state.unread') : '', e.flagged ? t('feeds.entry.state.flagged') : ''].filter(Boolean).join(', ');
  return html`<li><button type="button" class="feeds-entry" data-action="feeds.open" data-entry-id="${e.id}"${e.unread ? html` data-unread="true"` : ''}${e.flagged ? html` data-flagged="true"` : ''}${m.open?.entry.id === e.id ? html` aria-current="true"` : ''}><span class="feeds-entry-title">${e.title.trim() || t('feeds.untitled')}</span>${meta ? html`<span class="feeds-entry-meta">${meta}</span>` : ''}${states ? html`<span class="ql-visually-hidden">${states}</span>` : ''}</button></li>`;
}

function entriesPane(texts: Texts, m: FeedsModel): SafeHtml {
  const { t } = texts;
  const feed = m.feeds.find((f) => f.id === m.selectedFeedId);
  const notice = m.notice
    ? html`<p class="feeds-notice" data-role="feeds-notice" data-kind="${m.notice.kind}" role="${m.notice.kind === 'error' ? 'alert' : 'status'}">${t(`feeds.notice.${m.notice.kind}`, { count: m.notice.count ?? 0, skipped: m.notice.skipped ?? 0, rejected: m.notice.rejected ?? 0 })}</p>`
    : '';
  let body: SafeHtml;
  if (m.feeds.length === 0) body = html`<p class="feeds-empty" data-role="feeds-empty">${t('feeds.empty')}</p>`;
  else if (!feed) body = html`<p class="feeds-empty" data-role="feeds-empty">${t('feeds.select.none')}</p>`;
  else body = html`${details(texts, m, feed)}${m.entries.length === 0 ? html`<p class="feeds-empty">${t('feeds.entries.empty')}</p>` : html`<ul class="feeds-entries" data-role="feeds-entries">${joinHtml(m.entries.map((e) => entryRow(texts, m, e)))}</ul>`}`;
  return html`<section class="feeds-pane" aria-labelledby="feeds-entries-heading"><button type="button" class="feeds-back" data-action="feeds.list">${t('feeds.back')}</button><h2 id="feeds-entries-heading" class="feeds-narrow-title">${t('feeds.title')}</h2><details class="feeds-add-again" data-persist-key="feeds.add"><summary>${t('feeds.add.submit')}</summary>${addForm(texts, m, 'feeds-add-url-again')}</details>${notice}${body}</section>`;
}

function readingPane(texts: Texts, m: FeedsModel): SafeHtml {
  const { t, locale } = texts;
  const open = m.open;
  if (!open) return html`<section class="feeds-reading" data-role="feeds-reading"><p class="feeds-empty">${t(m.feeds.length === 0 ? 'feeds.reading.start' : 'feeds.reading.none')}</p></section>`;
  const e = open.entry;
  const when = dateText(locale, e.publishedAt ?? e.fetchedAt, { dateStyle: 'long', timeStyle: 'short' });
  const meta = [e.author.trim(), when].filter(Boolean).join(' · ');
  const link = openableLink(e.link);
  return html`<article class="feeds-reading" data-role="feeds-reading" aria-labelledby="feeds-entry-title"><div class="feeds-tools"><button type="button" data-action="feeds.closeEntry">${t('feeds.closeEntry')}</button><button type="button" data-action="feeds.toggleUnread" data-entry-id="${e.id}">${t(e.unread ? 'feeds.entry.markRead' : 'feeds.entry.markUnread')}</button><button type="button" data-action="feeds.toggleFlag" data-entry-id="${e.id}" aria-pressed="${String(e.flagged)}">${t(e.flagged ? 'feeds.entry.unflag' : 'feeds.entry.flag')}</button>${link ? html`<button type="button" data-action="feeds.openOriginal" data-entry-id="${e.id}">${t('feeds.entry.open')}</button>` : ''}</div><h2 id="feeds-entry-title">${e.title.trim() || t('feeds.untitled')}</h2>${meta ? html`<p class="feeds-entry-meta">${meta}</p>` : ''}${open.blockedCount > 0 ? html`<p class="feeds-remote" data-role="feeds-remote-blocked">${t('feeds.remote.blocked', { count: open.blockedCount })} <button type="button" data-action="feeds.showRemote" data-entry-id="${e.id}">${t('feeds.remote.show')}</button></p>` : ''}${open.trackers > 0 ? html`<p class="feeds-remote" data-role="feeds-trackers">${t('feeds.remote.trackers', { count: open.trackers })}</p>` : ''}<iframe class="feeds-body" data-role="feeds-body" title="${t('feeds.body.frame')}" sandbox="" referrerpolicy="no-referrer"${open.darkBody ? html` data-dark-body` : ''} srcdoc="${open.html}"></iframe></article>`;
}

export function feedsView(texts: Texts, m: FeedsModel): SafeHtml {
  return html`<div class="feeds" data-panel="feeds"${m.feeds.length === 0 ? html` data-feeds-empty` : ''}${m.selectedFeedId ? html` data-feed-selected` : ''}${m.pending ? html` aria-busy="true"` : ''}>${navigation(texts, m)}${entriesPane(texts, m)}${readingPane(texts, m)}</div>`;
}
