// The message actions' part of the reading pane: its buttons and, while one runs, the redirect
// form, the unsubscribe question and the blocking question with their outcomes. Pure.
import { html, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import type { MessageActionsState } from './controller';

const reason = (texts: Texts, error: string): string => (error.startsWith('readingPane.') ? texts.t(error) : error);

function redirectView(texts: Texts, s: MessageActionsState, ids: SafeHtml): SafeHtml {
  const r = s.redirect;
  if (!r) return html``;
  const t = (k: string, p?: Record<string, string>) => texts.t(k, p);
  const error = r.error ? html`<p role="alert" data-role="redirect-error">${reason(texts, r.error)}</p>` : html``;
  const done = r.done ? html`<p role="status" data-role="redirect-done">${t('readingPane.redirect.done', { recipients: r.done })}</p>` : html``;
  return html`<form class="ql-message-form" data-form="message.redirect.send" ${ids} aria-label="${t('readingPane.redirect.label')}"><label>${t('readingPane.redirect.label')} <input type="text" name="recipients" autocomplete="off" data-action="message.redirect.input" value="${r.text}"${r.pending ? html` disabled` : ''}></label><p class="ql-message-hint">${t('readingPane.redirect.hint')}</p>${error}${done}<button type="submit"${r.pending ? html` disabled` : ''}>${t('readingPane.redirect.submit')}</button> <button type="button" data-action="message.redirect.close" ${ids}>${t('readingPane.redirect.cancel')}</button></form>`;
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

/** The part's buttons and open questions for the open message. */
export function messageActionsView(texts: Texts, s: MessageActionsState, offered: { redirect: boolean; block: boolean }): SafeHtml {
  if (s.messageId === null) return html``;
  const ids = html`data-message-id="${s.messageId}"`;
  const t = (k: string) => texts.t(k);
  const buttons = [
    offered.redirect ? html`<button type="button" data-action="message.redirect" ${ids} aria-expanded="${String(s.redirect !== null)}">${t('readingPane.redirect.label')}</button>` : html``,
    s.unsubscribe ? html`<button type="button" data-action="message.unsubscribe" ${ids} title="${t('readingPane.unsubscribe.offer')}">${t('readingPane.unsubscribe.button')}</button>` : html``,
    offered.block && s.sender ? html`<button type="button" data-action="message.blockSender" ${ids}>${t('readingPane.blockSender.button')}</button>` : html``,
  ];
  return html`<div class="ql-message-actions" data-component="message-actions" ${ids}>${buttons[0]}${buttons[1]}${buttons[2]}${redirectView(texts, s, ids)}${unsubscribeView(texts, s, ids)}${blockView(texts, s, ids)}</div>`;
}
