// The sender decisions in the reading pane: the screener's group for a sender waiting to be
// sorted, the sweep question and the outcomes of the focus moves, and the conversation clean-up's outcome. Pure.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { SCREENER_DESTINATIONS } from '../list/personal';
import type { SenderState } from './sender';

const reason = (texts: Texts, error: string): string => (/^[a-zA-Z]+\.[a-zA-Z.]+$/.test(error) ? texts.t(error) : error);

export function screenerView(texts: Texts, messageId: string): SafeHtml {
  const buttons = SCREENER_DESTINATIONS.map((d) => html`<button type="button" class="message-action" data-action="message.screenerDecide" data-destination="${d}" data-message-id="${messageId}">${texts.t(`productivity.screener.${d}`)}</button>`);
  return html`<div class="ql-message-question" role="group" aria-label="${texts.t('productivity.screener.title')}" data-role="screener-decision"><p><strong>${texts.t('productivity.screener.title')}</strong></p><p class="ql-message-hint">${texts.t('productivity.screener.hint')}</p>${joinHtml(buttons)}</div>`;
}

export function senderOutcomeView(texts: Texts, messageId: string, s: SenderState, sender: string): SafeHtml {
  const ids = html`data-message-id="${messageId}"`;
  const parts: SafeHtml[] = [];
  if (s.sweep !== null) {
    const question = texts.t('readingPane.sweep.confirm', { address: sender, count: s.sweep });
    parts.push(html`<div class="ql-message-question" role="alertdialog" aria-label="${question}" data-role="sweep-confirm"><p>${question}</p><button type="button" data-action="message.confirmSweep" data-variant="danger" ${ids}${s.pending === 'sweep' ? html` disabled` : ''}>${texts.t('readingPane.sweep.delete')}</button> <button type="button" data-action="message.cancelSweep" ${ids}>${texts.t('readingPane.sweep.cancel')}</button></div>`);
  }
  if (s.focusRule) parts.push(html`<p role="status" data-role="focus-rule-done">${texts.t(s.focusRule === 'focused' ? 'readingPane.inboxFocusRule.focused' : 'readingPane.inboxFocusRule.otherSide')}</p>`);
  if (s.error) parts.push(html`<p class="message-warning" role="alert" data-role="sender-error">${reason(texts, s.error)}</p>`);
  return joinHtml(parts);
}

/** The clean-up's wait and outcome. */
export function cleanUpView(texts: Texts, s: { pending: boolean; outcome: 'nothing' | 'error' | null }): SafeHtml {
  if (s.pending) return html`<p class="ql-message-hint" role="status" data-role="clean-up-pending">${texts.t('readingPane.cleanUpConversation.pending')}</p>`;
  if (s.outcome === 'nothing') return html`<p role="status" data-role="clean-up-nothing">${texts.t('readingPane.cleanUpConversation.nothing')}</p>`;
  return s.outcome === 'error' ? html`<p class="message-warning" role="alert" data-role="clean-up-error">${texts.t('readingPane.cleanUpConversation.error')}</p>` : html``;
}
