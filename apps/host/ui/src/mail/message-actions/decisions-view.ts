// The tags menu of the reading pane (each known tag pressed when the message carries it, and
// removing them all) and the outcome line of the decisions: tags, mute, VIP, pin. Pure.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import type { DecisionsState } from './decisions';

export interface TagChoice {
  keyword: string;
  name: string;
}

export function tagsMenuView(texts: Texts, messageId: string, choices: readonly TagChoice[], carried: readonly string[]): SafeHtml {
  if (choices.length === 0) return html``;
  const has = (k: string) => carried.some((t) => t.toLowerCase() === k.toLowerCase());
  const items = choices.map((c) => html`<button type="button" class="message-action" role="menuitemcheckbox" aria-checked="${String(has(c.keyword))}" data-action="message.toggleTag" data-tag="${c.keyword}" data-message-id="${messageId}">${c.name}</button>`);
  const clear = choices.some((c) => has(c.keyword))
    ? html`<hr role="separator"><button type="button" class="message-action" role="menuitem" data-action="message.clearTags" data-known-tags="${choices.map((c) => c.keyword).join(' ')}" data-message-id="${messageId}">${texts.t('readingPane.tags.clear')}</button>`
    : html``;
  return html`<details class="ql-reading-more" data-role="message-tags-menu" data-keep-open><summary class="message-action" aria-haspopup="menu">${texts.t('readingPane.tags.label')}</summary><div class="ql-reading-more-list" role="menu" aria-label="${texts.t('readingPane.tags.label')}">${joinHtml(items)}${clear}</div></details>`;
}

const reason = (texts: Texts, error: string): string => (/^[a-zA-Z]+\.[a-zA-Z.]+$/.test(error) ? texts.t(error) : error);

export function decisionsOutcomeView(texts: Texts, s: DecisionsState): SafeHtml {
  return s.error ? html`<p class="message-warning" role="alert" data-role="decision-error">${reason(texts, s.error)}</p>` : html``;
}
