// The attachment list of the open message: names, sizes, risk lines, the buttons (preview, open,
// download, download all), a risky download's question, the inline thumbnails and the preview.
// A pure function of the texts and the state.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { bodyFramePolicy } from '../display/frame';
import { sizeText } from '../list-view/row';
import type { AttachmentItem, AttachmentsState, Preview } from './controller';
import { attachedMessageView } from './message-view';

const disabled = (on: boolean): SafeHtml => (on ? html` disabled` : html``);

// The error is a text key or, for a reason that carries its own words, the French text itself.
const errorText = (texts: Texts, error: string): string => (error.startsWith('readingPane.') ? texts.t(error) : error);

/** The document of a previewed file's frame: no script, nothing remote. */
export function previewFrameDocument(document: string): string {
  return `<!doctype html><html><head><meta http-equiv="Content-Security-Policy" content="${bodyFramePolicy(false)}"><meta name="referrer" content="no-referrer"><meta charset="utf-8"></head><body>${document}</body></html>`;
}

function row(texts: Texts, state: AttachmentsState, a: AttachmentItem): SafeHtml {
  const t = (k: string, p?: Record<string, string | number>) => texts.t(k, p);
  const name = a.shown || t('readingPane.attachments.unnamed');
  if (a.deleted) {
    return html`<li class="ql-attachment" data-role="message-attachment" data-attachment-id="${a.id}" data-deleted="true"><span class="ql-reading-attachment-name">${name}</span> <small>${t('readingPane.attachments.deleted')}</small></li>`;
  }
  const inline = state.thumbnails.some((th) => th.attachmentId === a.id);
  const previewButton = a.preview !== null && !inline
    ? html`<button type="button" data-action="attachment.preview" data-message-id="${state.messageId ?? ''}" data-attachment-id="${a.id}" aria-label="${t('readingPane.attachments.preview')} : ${name}">${t('readingPane.attachments.preview')}</button>`
    : html``;
  const risk = a.risk !== null ? html`<p class="ql-attachment-risk" data-attachment-risk="${a.risk}" role="note">${t(`readingPane.attachments.risk.${a.risk}`)}</p>` : html``;
  const ids = html`data-message-id="${state.messageId ?? ''}" data-attachment-id="${a.id}"`;
  const openButton = a.message && a.risk === null
    ? html`<button type="button" data-action="attachment.openMessage" ${ids} aria-label="${t('readingPane.attachments.openMessage')} : ${name}">${t('readingPane.attachments.openMessage')}</button>`
    : html``;
  const cardsButton = a.cards && state.canImportCards
    ? html`<button type="button" data-action="attachment.importContacts" ${ids} aria-label="${t('readingPane.attachments.addContacts')} : ${name}"${disabled(state.contacts?.status === 'pending')}>${t('readingPane.attachments.addContacts')}</button>`
    : html``;
  const removeButton = state.canRemove
    ? html`<button type="button" data-action="message.removeAttachments" ${ids} aria-label="${t('readingPane.attachments.remove.one')} : ${name}"${disabled(state.removal?.status === 'pending')}>${t('readingPane.attachments.remove.one')}</button>`
    : html``;
  return html`<li class="ql-attachment" data-role="message-attachment" data-attachment-id="${a.id}"${a.risk !== null ? html` data-risky="true"` : ''}><span class="ql-reading-attachment-name">${name}</span> <small class="ql-attachment-size">${sizeText(texts.locale, a.size)}</small><span class="ql-attachment-buttons">${previewButton}${openButton}${cardsButton}<button type="button" data-action="attachment.download" ${ids} aria-label="${t('readingPane.attachments.download')} : ${name}"${disabled(state.busy)}>${t('readingPane.attachments.download')}</button>${removeButton}</span>${risk}${contactsNote(texts, state, a)}</li>`;
}

const CONTACT_NOTES: Record<string, string> = {
  pending: 'readingPane.attachments.addContacts.pending',
  imported: 'readingPane.attachments.addContacts.imported',
  none: 'readingPane.attachments.addContacts.none',
  error: 'readingPane.attachments.addContacts.error',
};

function contactsNote(texts: Texts, state: AttachmentsState, a: AttachmentItem): SafeHtml {
  const c = state.contacts;
  if (!c || c.attachmentId !== a.id) return html``;
  return html`<p class="ql-attachment-note" role="${c.status === 'error' ? 'alert' : 'status'}" data-role="attachment-contacts" data-status="${c.status}">${texts.t(CONTACT_NOTES[c.status]!, { count: c.count })}</p>`;
}

const REMOVAL_NOTES: Record<string, string> = {
  pending: 'readingPane.attachments.remove.pending',
  nothing: 'readingPane.attachments.remove.nothing',
  protected: 'readingPane.attachments.remove.protected',
  error: 'readingPane.attachments.remove.error',
  partial: 'readingPane.attachments.remove.partial',
};

function removalView(texts: Texts, state: AttachmentsState): SafeHtml {
  const r = state.removal;
  if (!r) return html``;
  const ids = html`data-message-id="${state.messageId ?? ''}"`;
  if (r.status === 'confirm') {
    const a = r.attachmentId === null ? undefined : state.attachments.find((x) => x.id === r.attachmentId);
    const question = a ? texts.t('readingPane.attachments.removeOne.confirm', { name: a.shown || texts.t('readingPane.attachments.unnamed') }) : texts.t('readingPane.attachments.remove.confirm');
    return html`<div class="ql-attachments-confirm" role="alertdialog" aria-label="${question}" data-role="attachment-remove-confirm"><p>${question}</p><button type="button" data-action="message.confirmRemoveAttachments" ${ids} data-variant="danger">${texts.t('readingPane.attachments.remove.submit')}</button> <button type="button" data-action="message.cancelRemoveAttachments" ${ids}>${texts.t('readingPane.attachments.remove.cancel')}</button></div>`;
  }
  const key = r.status === 'done' ? (r.attachmentId === null ? 'readingPane.attachments.remove.done' : 'readingPane.attachments.removeOne.done') : REMOVAL_NOTES[r.status]!;
  const alert = r.status === 'error' || r.status === 'partial' || r.status === 'protected';
  return html`<p class="ql-attachments-note" role="${alert ? 'alert' : 'status'}" data-role="attachment-removal" data-status="${r.status}" tabindex="-1">${texts.t(key)}</p>`;
}

function confirmView(texts: Texts, state: AttachmentsState): SafeHtml {
  const c = state.confirm;
  if (!c) return html``;
  const question = 'all' in c ? texts.t('readingPane.attachments.risk.confirmAll') : texts.t('readingPane.attachments.risk.confirm');
  return html`<div class="ql-attachments-confirm" role="alertdialog" aria-label="${question}" data-role="attachment-confirm"><p>${question}</p><button type="button" data-action="attachment.confirmDownload" data-message-id="${state.messageId ?? ''}" data-variant="danger"${disabled(state.busy)}>${texts.t('readingPane.attachments.risk.saveAnyway')}</button> <button type="button" data-action="attachment.cancelDownload" data-message-id="${state.messageId ?? ''}">${texts.t('readingPane.attachments.risk.cancel')}</button></div>`;
}

function previewBody(texts: Texts, p: Preview, name: string): SafeHtml {
  if (p.status === 'loading') return html`<p role="status">${texts.t('readingPane.attachments.previewLoading')}</p>`;
  if (p.status === 'error') return html`<p role="alert" data-role="attachment-preview-error">${errorText(texts, p.error)}</p>`;
  const truncated = 'truncated' in p && p.truncated ? html`<p class="ql-attachment-truncated" data-role="attachment-preview-truncated">${texts.t('readingPane.attachments.previewTruncated')}</p>` : html``;
  if ('src' in p) return html`<img class="ql-attachment-image" src="${p.src}" alt="${name}">`;
  if ('text' in p) return html`${truncated}<pre class="ql-attachment-text" data-role="attachment-preview-text" tabindex="0">${p.text}</pre>`;
  if ('pages' in p) {
    const pages = p.pages.map((src, i) => html`<img class="ql-attachment-page" src="${src}" alt="${texts.t('readingPane.attachments.page', { page: i + 1 })}">`);
    return html`${truncated}<div class="ql-attachment-pages" data-role="attachment-preview-pages">${joinHtml(pages)}</div>`;
  }
  return html`${truncated}<iframe class="ql-attachment-document" data-role="attachment-preview-document" sandbox="" referrerpolicy="no-referrer" title="${name}" srcdoc="${previewFrameDocument(p.document)}"></iframe>`;
}

function previewView(texts: Texts, state: AttachmentsState): SafeHtml {
  const p = state.preview;
  if (!p) return html``;
  const a = state.attachments.find((x) => x.id === p.attachmentId);
  const name = a?.shown || texts.t('readingPane.attachments.unnamed');
  return html`<section class="ql-attachment-preview" data-role="attachment-preview" data-attachment-id="${p.attachmentId}" aria-label="${name}" tabindex="-1"${p.status === 'loading' ? html` aria-busy="true"` : ''}><header><strong>${name}</strong> <button type="button" data-action="attachment.closePreview" data-message-id="${state.messageId ?? ''}">${texts.t('readingPane.attachments.closePreview')}</button></header>${previewBody(texts, p, name)}</section>`;
}

export function attachmentsView(texts: Texts, state: AttachmentsState): SafeHtml {
  if (state.messageId === null || state.attachments.length === 0) return html``;
  const live = state.attachments.filter((a) => !a.deleted);
  const all = live.length >= 2
    ? html`<button type="button" data-action="attachment.downloadAll" data-message-id="${state.messageId}"${disabled(state.busy)}>${texts.t('readingPane.attachments.downloadAll')}</button>`
    : html``;
  const removeAll = state.canRemove
    ? html`<button type="button" data-action="message.removeAttachments" data-message-id="${state.messageId}"${disabled(state.removal?.status === 'pending')}>${texts.t('readingPane.attachments.remove.all')}</button>`
    : html``;
  const thumbs = state.thumbnails.map((th) => {
    const a = state.attachments.find((x) => x.id === th.attachmentId);
    return html`<img class="ql-attachment-thumbnail" src="${th.src}" alt="${a?.shown ?? ''}" data-attachment-id="${th.attachmentId}">`;
  });
  const error = state.error ? html`<p class="ql-attachments-error" role="alert" data-role="attachments-error">${errorText(texts, state.error)}</p>` : html``;
  return html`<section class="ql-attachments" data-component="reading-pane-attachments" data-message-id="${state.messageId}" aria-label="${texts.t('readingPane.attachments.title')}"${state.busy ? html` aria-busy="true"` : ''}><header class="ql-attachments-header"><h3>${texts.t('readingPane.attachments.title')}</h3>${all}${removeAll}</header>${confirmView(texts, state)}${removalView(texts, state)}${error}<ul class="ql-attachments-list">${joinHtml(state.attachments.map((a) => row(texts, state, a)))}</ul>${thumbs.length ? html`<div class="ql-attachment-thumbnails" data-role="attachment-thumbnails">${joinHtml(thumbs)}</div>` : ''}${previewView(texts, state)}${state.message ? attachedMessageView(texts, state.messageId, state.message) : ''}</section>`;
}
