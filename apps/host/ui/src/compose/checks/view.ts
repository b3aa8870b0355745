// The before-send section, the mail tips block and the size reminder, as escaped markup. Pure.
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml, type SafeHtml } from '../../html';
import { formatSize } from '../size-format';
import type { MailTips } from './mail-tips';
import { activeWords, confirmationValue, type PreSendWarnings } from './presend';

const bold = (items: readonly string[]): SafeHtml => html`<b>${items.join(', ')}</b>`;

/** The tips block: for the pre-send warning, or live (`data-role="mail-tips-live"`, role status). */
export function mailTipsView(texts: Texts, tips: MailTips, live: boolean): SafeHtml {
  const t = texts.t;
  const para = (role: string, key: string, list: readonly string[]): SafeHtml =>
    list.length ? html`<p data-role="${role}">${t(key)} ${bold(list)}</p>` : html``;
  const items = (role: string, key: string, list: readonly (readonly [string, string])[]): SafeHtml =>
    list.length ? html`<p>${t(key)}</p><ul data-role="${role}">${joinHtml(list.map(([a, v]) => html`<li><b>${a}</b> — ${v}</li>`))}</ul>` : html``;
  const content = joinHtml([
    para('mail-tips-invalid', 'compose.mailTips.invalid', tips.invalid),
    para('mail-tips-full', 'compose.mailTips.mailboxFull', tips.mailboxFull),
    para('mail-tips-restricted', 'compose.mailTips.deliveryRestricted', tips.deliveryRestricted),
    items('mail-tips-too-large', 'compose.mailTips.tooLarge', tips.tooLarge.map((x) => [x.address, formatSize(x.maxMessageSize, texts.locale)] as const)),
    para('mail-tips-moderated', 'compose.mailTips.moderated', tips.moderated),
    items('mail-tips-replies', 'compose.mailTips.automaticReplies', tips.automaticReplies.map((x) => [x.address, x.reply] as const)),
  ]);
  return live
    ? html`<div class="ql-compose-tips" data-role="mail-tips-live" role="status">${content}</div>`
    : html`<div class="ql-compose-tips" data-role="mail-tips-reminder">${content}</div>`;
}

export interface BeforeSendContext {
  warnings: PreSendWarnings | null;
  confirmed: readonly string[];
  /** The button's action: send and archive when the last send asked it and it is possible. */
  sendAction: 'send' | 'send-and-archive';
  canPickFiles: boolean;
}

const MERGE_FIELDS = '{{title}}, {{firstname}}, {{lastname}}, {{name}}, {{email}}';

/** The before-send section, or nothing when no check warned. */
export function beforeSendView(texts: Texts, ctx: BeforeSendContext): SafeHtml {
  const t = texts.t;
  const w = ctx.warnings;
  const active = activeWords(w);
  if (!w || active.length === 0) return html``;
  const confirm = confirmationValue(active, ctx.confirmed);
  const button = (label: string, extra: SafeHtml = html``): SafeHtml =>
    html`<button type="button" data-action="${ctx.sendAction}" data-confirm="${confirm}"${extra}>${label}</button>`;
  const blocks: SafeHtml[] = [];
  if (w['without-subject']) blocks.push(html`<p data-role="subject-reminder">${t('compose.subject.reminder')}</p>`);
  if (w['sensitive-data']) {
    const kinds = w['sensitive-data'].map((k) => t(`compose.sensitiveData.${k}`));
    blocks.push(html`<p data-role="sensitive-data-reminder">${t('compose.sensitiveData.reminder')} ${bold(kinds)}</p>`);
  }
  if (w['external-recipients']) blocks.push(html`<p data-role="external-recipients-reminder">${t('compose.externalRecipients.reminder')} ${bold(w['external-recipients'])}</p>`);
  if (w['mail-tips']) blocks.push(mailTipsView(texts, w['mail-tips'], false));
  if (w['visible-recipients'] !== undefined) {
    blocks.push(
      html`<div data-role="visible-recipients-reminder"><p>${t('compose.visibleRecipients.reminder', { count: w['visible-recipients'] })}</p><p data-role="merge-hint">${t('compose.visibleRecipients.mergeHint', { fields: MERGE_FIELDS })}</p><div class="ql-compose-choices">${button(t('compose.visibleRecipients.useBcc'), html` data-recipients="bcc"`)}${button(t('compose.visibleRecipients.sendIndividually'), html` data-recipients="individual"`)}</div></div>`,
    );
  }
  if (w['without-attachment']) {
    const attach = ctx.canPickFiles ? html` <button type="button" data-action="attach-file">${t('compose.attachments.add')}</button>` : html``;
    blocks.push(html`<p data-role="attachment-reminder">${t('compose.attachments.reminder')}${attach}</p>`);
  }
  const anyway = active.length === 1 && active[0] === 'without-subject' ? t('compose.subject.sendAnyway') : t('compose.attachments.sendAnyway');
  return html`<section class="ql-compose-before-send" data-role="before-send" role="alert" aria-labelledby="ql-before-send-title" data-confirm-value="${confirm}"><h3 id="ql-before-send-title" data-role="before-send-title">${t('compose.beforeSend.title')}</h3>${joinHtml(blocks)}<button type="button" data-role="before-send-anyway" data-action="${ctx.sendAction}" data-confirm="${confirm}" data-variant="primary">${anyway}</button></section>`;
}

/** The size reminder when the account's limit is known and the message exceeds it. */
export function sizeReminderView(texts: Texts, estimate: number, limit: number | null): SafeHtml {
  if (limit === null || estimate <= limit) return html``;
  const text = texts.t('compose.size.tooLarge', { size: formatSize(estimate, texts.locale), limit: formatSize(limit, texts.locale) });
  return html`<p class="ql-compose-size" data-role="message-size-reminder" role="alert">${text}</p>`;
}
