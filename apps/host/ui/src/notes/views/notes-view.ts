// The notes panel: the notebooks in the sidebar, the notes of visible notebooks with their
// previews, the editor and the confirmations. Pure.
import { collectionEditorView } from '../../calendar/views/agenda-view';
import { toInstant } from '../../calendar/zones';
import type { CalendarInfo } from '../../calendar/store';
import type { Texts } from '../../frame/texts-type';
import { html, inlineStyle, joinHtml, type SafeHtml } from '../../html';
import { notePreview, type JournalRecord } from '../journal-record';
import { LOCAL_NOTES_ID, LOCAL_NOTES_NAME, type NotesModel } from '../notes-controller';

export function notebookLabel(list: CalendarInfo, t: Texts['t']): string {
  return list.id === LOCAL_NOTES_ID && list.displayName === LOCAL_NOTES_NAME ? t('notes.list.local') : list.displayName;
}

function dateText(locale: string, n: JournalRecord): string {
  if (!n.start) return '';
  const at = n.start.dateOnly ? new Date(Date.UTC(n.start.year, n.start.month - 1, n.start.day)) : new Date(toInstant(n.start).instant);
  return new Intl.DateTimeFormat(locale, { dateStyle: 'long', ...(n.start.dateOnly ? { timeZone: 'UTC' } : {}) }).format(at);
}

function editorView(texts: Texts, m: NotesModel): SafeHtml {
  const e = m.editor;
  if (!e) return html``;
  const { t } = texts;
  const editing = e.noteId !== null;
  const message = e.invalid ? t('notes.invalid') : e.blocked ? t('notes.blocked.readOnly') : '';
  const confirm = m.confirm === 'deleteNote'
    ? html`<div class="notes-confirm" role="alertdialog" aria-modal="true" aria-labelledby="notes-delete-q"><p id="notes-delete-q">${t('notes.delete.confirm')}</p><button type="button" data-action="notes.confirmDeleteNote" data-autofocus>${t('notes.delete.yes')}</button><button type="button" data-action="notes.cancelDeleteNote">${t('agenda.cancel')}</button></div>`
    : '';
  return html`<div class="agenda-dialog notes-editor" role="dialog" aria-modal="true" aria-labelledby="notes-editor-title" data-role="note-editor"><form data-form="notesNote" data-key="note:${e.noteId ?? ''}"${e.pending ? html` aria-busy="true"` : ''}><h2 id="notes-editor-title">${t(editing ? 'notes.edit' : 'notes.new')}</h2>${message ? html`<p role="alert" data-role="note-editor-message" data-key="note-editor-message">${message}</p>` : ''}<label>${t('notes.summary.label')} <input type="text" name="summary" value="${e.values.summary}" data-autofocus></label><label>${t('notes.date.label')} <input type="date" name="day" value="${e.values.day}"></label><label>${t('notes.description.label')} <textarea name="description" rows="6">${e.values.description}</textarea></label>${confirm}<div class="agenda-dialog-buttons"><button type="submit"${e.pending ? html` disabled` : ''}>${t('notes.save')}</button>${editing ? html`<button type="button" data-action="notes.deleteNote">${t('notes.delete')}</button>` : ''}<button type="button" data-action="notes.cancelNote">${t('agenda.cancel')}</button></div></form></div>`;
}

export function notesView(texts: Texts, m: NotesModel): SafeHtml {
  const { t, locale } = texts;
  const canCreate = m.lists.length === 0 ? m.available : m.lists.some((l) => !l.readOnly);
  const newButton = canCreate ? html`<button type="button" data-action="notes.newNote">${t('notes.new')}</button>` : '';
  const lists = m.lists.length === 0
    ? html`<p>${t('notes.lists.empty')}</p>`
    : html`<ul class="notes-lists">${joinHtml(m.lists.map((l) => {
      const name = notebookLabel(l, t);
      return html`<li class="notes-list-item"${inlineStyle({ '--notes-list-color': l.color ?? '#a8823f' })}><label><input type="checkbox" role="switch" data-action="notes.toggleList" data-list-id="${l.id}"${l.visible ? html` checked` : ''}${m.pending ? html` disabled` : ''}><span class="notes-swatch" aria-hidden="true"></span><span>${name}</span></label>${l.readOnly ? html`<span class="agenda-readonly">${t('agenda.readOnly')}</span>` : ''}<button type="button" data-action="notes.editList" data-list-id="${l.id}" data-name="${name}" aria-label="${t('agenda.collection.edit', { name })}" title="${t('agenda.collection.edit', { name })}">✎</button></li>`;
    }))}</ul>`;
  const visible = new Set(m.lists.filter((l) => l.visible).map((l) => l.id));
  const shown = m.notes.filter((n) => visible.has(n.calendarId));
  const several = m.lists.length > 1;
  const rows = shown.map((n) => {
    const list = m.lists.find((l) => l.id === n.calendarId);
    const preview = notePreview(n.description);
    const date = dateText(locale, n);
    return html`<li><button type="button" class="notes-row" data-action="notes.editNote" data-note-id="${n.id}"${m.editor?.noteId === n.id ? html` aria-current="true"` : ''}><span class="notes-row-title">${n.summary || t('notes.untitled')}</span>${date ? html`<span class="notes-row-date">${date}</span>` : ''}${preview ? html`<span class="notes-row-preview">${preview}</span>` : ''}${several && list ? html`<span class="notes-row-list">${notebookLabel(list, t)}</span>` : ''}</button></li>`;
  });
  let body: SafeHtml;
  if (rows.length) body = html`<ul class="notes-list" data-role="notes-list">${joinHtml(rows)}</ul>`;
  else {
    const hint = m.lists.length === 0 && !m.available ? 'notes.unavailable' : m.lists.length === 0 ? 'notes.empty.hint.first' : 'notes.empty.hint';
    body = html`<div class="notes-empty" data-role="notes-empty"><p>${t('notes.empty')}</p><p>${t(hint)}</p>${newButton}</div>`;
  }
  const notice = m.notice
    ? html`<p class="notes-notice" data-role="notes-notice" data-kind="${m.notice.kind}" role="${m.notice.kind === 'failed' ? 'alert' : 'status'}">${t(`notes.notice.${m.notice.kind}`)}</p>`
    : '';
  return html`<section class="notes" data-panel="notes" aria-labelledby="notes-heading"${m.pending ? html` aria-busy="true"` : ''}><aside class="notes-sidebar"><div class="notes-title"><h1 id="notes-heading">${t('notes.title')}</h1>${newButton}</div><h2>${t('notes.lists.label')}</h2>${lists}</aside><div class="notes-main">${notice}${body}</div>${m.listEditor ? collectionEditorView(texts, m.listEditor, 'notes.cancelList') : ''}${editorView(texts, m)}</section>`;
}
