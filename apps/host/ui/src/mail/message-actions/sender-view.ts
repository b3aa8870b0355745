// The sender decisions in the reading pane: the screener's group for a sender waiting to be
// sorted, the sender's category menu (automatic or chosen), the sweep question and the outcomes
// of the focus moves, and the conversation clean-up's outcome. Pure.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { TRIAGE_CATEGORIES } from '../../assistant/triage/local-triage';
import { SCREENER_DESTINATIONS } from '../list/personal';
import type { SenderState } from './sender';

const reason = (texts: Texts, error: string): string => (/^[a-zA-Z]+\.[a-zA-Z.]+$/.test(error) ? texts.t(error) : error);

export function screenerView(texts: Texts, messageId: string): SafeHtml {
  const buttons = SCREENER_DESTINATIONS.map((d) => html`<button type="button" class="message-action" data-action="message.screenerDecide" data-destination="${d}" data-message-id="${messageId}">${texts.t(`productivity.screener.${d}`)}</button>`);
  return html`<div class="ql-message-question" role="group" aria-label="${texts.t('productivity.screener.title')}" data-role="screener-decision"><p><strong>${texts.t('productivity.screener.title')}</strong></p><p class="ql-message-hint">${texts.t('productivity.screener.hint')}</p>${joinHtml(buttons)}</div>`;
}

/** The category menu: the effective category, and whether it was chosen. */
export function senderCategoryView(texts: Texts, messageId: string, effective: string | null, chosen: string | null): SafeHtml {
  const item = (value: string, label: string, on: boolean) => html`<button type="button" class="message-action" role="menuitemradio" aria-checked="${String(on)}" data-action="message.setSenderCategory" data-category="${value}" data-message-id="${messageId}">${label}</button>`;
  const name = (c: string) => texts.t(`messageList.category.${c}`);
  const shown = effective ? name(effective) : texts.t('readingPane.senderCategory.auto');
  const summary = chosen ? shown : effective ? `${shown} (${texts.t('readingPane.senderCategory.auto')})` : shown;
  const items = [item('', texts.t('readingPane.senderCategory.auto'), chosen === null), ...TRIAGE_CATEGORIES.map((c) => item(c, name(c), chosen === c))];
  return html`<details class="ql-reading-more" data-role="sender-category-menu" data-keep-open><summary class="message-action" aria-haspopup="menu" title="${texts.t('readingPane.senderCategory.title')}">${summary}</summary><div class="ql-reading-more-list" role="menu" aria-label="${texts.t('readingPane.senderCategory.title')}"><p class="ql-message-hint">${texts.t('readingPane.senderCategory.hint')}</p>${joinHtml(items)}</div></details>`;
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
