// The message actions' part of the reading pane: the unsubscribe offer and, while one runs, the
// redirect form, the unsubscribe question and the blocking question with their outcomes. Pure.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import type { MessageActionsState, RedirectState } from './controller';
import { mailTipsView } from '../../compose/checks/view';

const reason = (texts: Texts, error: string): string => (error.startsWith('readingPane.') ? texts.t(error) : error);

function redirectView(texts: Texts, s: MessageActionsState, ids: SafeHtml): SafeHtml {
  const r = s.redirect;
  if (!r) return html``;
  const t = (k: string, p?: Record<string, string>) => texts.t(k, p);
  const error = r.error ? html`<p role="alert" data-role="redirect-error">${reason(texts, r.error)}</p>` : html``;
  const done = r.done ? html`<p role="status" data-role="redirect-done">${t('readingPane.redirect.done', { recipients: r.done })}</p>` : html``;
  const found = findingsView(texts, r, ids);
  return html`<form class="ql-message-form" data-form="message.redirect.send" ${ids} aria-label="${t('readingPane.redirect.label')}"><label>${t('readingPane.redirect.label')} <input type="text" name="recipients" autocomplete="off" data-action="message.redirect.input" value="${r.text}"${r.pending ? html` disabled` : ''}></label><p class="ql-message-hint">${t('readingPane.redirect.hint')}</p>${found}${error}${done}<button type="submit"${r.pending ? html` disabled` : ''}>${t('readingPane.redirect.submit')}</button> <button type="button" data-action="message.redirect.close" ${ids}>${t('readingPane.redirect.cancel')}</button></form>`;
}

// What the checks found, with the confirmation that sends anyway.
function findingsView(texts: Texts, r: RedirectState, ids: SafeHtml): SafeHtml {
  const blocks: SafeHtml[] = [];
  if (r.sensitiveData?.length) blocks.push(html`<p data-role="sensitive-data-reminder">${texts.t('compose.sensitiveData.reminder')} <strong>${r.sensitiveData.map((k) => texts.t(`compose.sensitiveData.${k}`)).join(', ')}</strong></p>`);
  if (r.externalRecipients?.length) blocks.push(html`<p data-role="external-recipients-reminder">${texts.t('compose.externalRecipients.reminder')} <strong>${r.externalRecipients.join(', ')}</strong></p>`);
  if (r.mailTips) blocks.push(mailTipsView(texts, r.mailTips, false));
  if (!blocks.length) return html``;
  return html`<div class="ql-message-question" role="alert" data-role="redirect-checks">${joinHtml(blocks)}<button type="button" data-action="message.redirect.confirm" ${ids}${r.pending ? html` disabled` : ''}>${texts.t('readingPane.redirect.sendAnyway')}</button></div>`;
}

function unsubscribeView(texts: Texts, s: MessageActionsState, ids: SafeHtml): SafeHtml {
  const target = s.unsubscribe;
  const status = s.unsubscribeStatus;
  if (!target || status === null) return html``;
  const t = (k: string, p?: Record<string, string>) => texts.t(k, p);
  if (status === 'sent' || status === 'opened') return html`<p role="status" data-role="unsubscribe-done">${t(status === 'sent' ? 'readingPane.unsubscribe.sent' : 'readingPane.unsubscribe.opened')}</p>`;
  if (status === 'sending') return html`<p role="status">${t(target.kind === 'web' ? 'readingPane.unsubscribe.opening' : 'readingPane.unsubscribe.sending')}</p>`;
  const question = target.kind === 'web' ? t('readingPane.unsubscribe.confirmWeb', { host: target.host }) : t('readingPane.unsubscribe.confirm', { address: target.address });
  const failure = status === 'error' ? html`<p role="alert">${t(target.kind === 'web' ? 'readingPane.unsubscribe.openError' : 'readingPane.unsubscribe.error')}</p>` : html``;
  const go = status === 'error' ? t('readingPane.unsubscribe.retry') : t('readingPane.unsubscribe.send');
  return html`<div class="ql-message-question" role="alertdialog" aria-label="${question}" data-role="unsubscribe-confirm"><p>${question}</p>${failure}<button type="button" data-action="message.confirmUnsubscribe" ${ids}>${go}</button> <button type="button" data-action="message.cancelUnsubscribe" ${ids}>${t('readingPane.unsubscribe.cancel')}</button></div>`;
}

function blockView(texts: Texts, s: MessageActionsState, ids: SafeHtml): SafeHtml {
  const b = s.block;
  if (!b) return html``;
  const t = (k: string, p?: Record<string, string>) => texts.t(k, p);
  if (b.status === 'done') return html`<p role="status" data-role="block-done">${t('readingPane.blockSender.done', { address: s.sender })}</p>`;
  if (b.status === 'saving') return html`<p role="status">${t('readingPane.blockSender.saving')}</p>`;
  const domain = b.domainOffered ? html` <button type="button" data-action="message.confirmBlockSender" data-block-target="domain" ${ids}>${t('readingPane.blockSender.blockDomain', { domain: b.domain })}</button>` : html``;
  const failure = b.status === 'error' ? html`<p role="alert">${t('readingPane.blockSender.error')}</p>` : html``;
  return html`<div class="ql-message-question" role="alertdialog" aria-label="${t('readingPane.blockSender.confirm', { address: s.sender })}" data-role="block-confirm"><p>${t('readingPane.blockSender.confirm', { address: s.sender })}</p>${failure}<button type="button" data-action="message.confirmBlockSender" data-block-target="address" data-variant="danger" ${ids}>${b.status === 'error' ? t('readingPane.blockSender.retry') : t('readingPane.blockSender.blockAddress', { address: s.sender })}</button>${domain} <button type="button" data-action="message.cancelBlockSender" ${ids}>${t('readingPane.blockSender.cancel')}</button></div>`;
}

/** The unsubscribe offer and the open forms and questions of the open message (the commands are the toolbar's). */
export function messageActionsView(texts: Texts, s: MessageActionsState): SafeHtml {
  if (s.messageId === null) return html``;
  const ids = html`data-message-id="${s.messageId}"`;
  const offer = s.unsubscribe && s.unsubscribeStatus === null
    ? html`<p class="ql-message-offer" data-role="unsubscribe-offer">${texts.t('readingPane.unsubscribe.offer')} <button type="button" data-action="message.unsubscribe" ${ids}>${texts.t('readingPane.unsubscribe.button')}</button></p>`
    : html``;
  const open = html`${offer}${redirectView(texts, s, ids)}${unsubscribeView(texts, s, ids)}${blockView(texts, s, ids)}`;
  return open.html === '' ? html`` : html`<div class="ql-message-actions" data-component="message-actions" ${ids}>${open}</div>`;
}

/** The failure of forward as attachment, edit as new or edit draft, and the wait while it opens. */
export function composeEntriesView(texts: Texts, s: { pending: string | null; error: string | null }): SafeHtml {
  if (s.error) return html`<p class="message-warning" role="alert" data-role="compose-entry-error">${texts.t(s.error)}</p>`;
  return s.pending ? html`<p class="ql-message-hint" role="status" data-role="compose-entry-pending">${texts.t('readingPane.composeEntry.opening')}</p>` : html``;
}
