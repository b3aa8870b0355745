// The pending flag reminders above the message list: subject, reminder and due day, "Ouvrir",
// the repeat menu (only with a due day), "Ignorer", and "Ignorer tout" for more than one. Pure.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { dueStatus, dueText } from '../list-view/dates';
import { REPEAT_MINUTES } from './flag-due';
import { reminderKey, type ReminderListState } from './reminder-list';

const instant = (locale: string, at: number): string => new Intl.DateTimeFormat(locale, { dateStyle: 'long', timeStyle: 'short' }).format(new Date(at));

export function reminderListView(texts: Texts, s: ReminderListState, now: Date): SafeHtml {
  if (!s.pending.length && !s.error) return html``;
  const t = (k: string, p?: Record<string, string>) => texts.t(k, p);
  const items = s.pending.map((r) => {
    const ids = html`data-account-id="${r.accountId}" data-message-id="${r.messageId}"`;
    const busy = s.busy.has(reminderKey(r)) ? html` disabled` : '';
    const due = r.due
      ? html`<span data-role="flag-reminder-due">${t(dueStatus(r.due, now) === 'overdue' ? 'messageList.flagOverdue' : 'messageList.flagDue', { date: dueText(texts.locale, r.due, undefined, now) })}</span>`
      : html``;
    const repeat = r.due
      ? html`<details class="ql-reading-more" data-role="flag-reminder-snooze" data-keep-open><summary class="message-action" aria-haspopup="menu">${t('productivity.flagReminder.snooze')}</summary><div class="ql-reading-more-list" role="menu" aria-label="${t('productivity.flagReminder.snooze')}">${joinHtml(REPEAT_MINUTES.map((m) => html`<button type="button" class="message-action" role="menuitem" data-action="flagReminder.snooze" data-minutes="${String(m)}" ${ids}${busy}>${t(`productivity.flagReminder.repeat.${m}`)}</button>`))}</div></details>`
      : html``;
    return html`<li class="ql-flag-reminder" data-role="flag-reminder" ${ids}><span class="ql-flag-reminder-subject">${r.subject || t('readingPane.noSubject')}</span> <span>${t('readingPane.flagReminderOn', { date: instant(texts.locale, r.at) })}</span> ${due}<span class="ql-message-buttons"><button type="button" class="message-action" data-action="flagReminder.open" ${ids}>${t('productivity.flagReminder.open')}</button>${repeat}<button type="button" class="message-action" data-action="flagReminder.dismiss" ${ids}${busy}>${t('productivity.flagReminder.dismiss')}</button></span></li>`;
  });
  const all = s.pending.length > 1 ? html`<button type="button" class="message-action" data-action="flagReminder.dismissAll">${t('productivity.flagReminder.dismissAll')}</button>` : html``;
  const error = s.error ? html`<p role="alert" data-role="flag-reminder-error">${t(s.error)}</p>` : html``;
  return html`<section class="ql-follow-up-reminders" data-role="follow-up-reminders" aria-labelledby="ql-follow-up-reminders-title"><h2 id="ql-follow-up-reminders-title">${t('productivity.followUp.bannerTitle')}</h2><ul>${joinHtml(items)}</ul>${all}${error}</section>`;
}
