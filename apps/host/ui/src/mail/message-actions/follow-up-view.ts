// The follow-up menu of the reading pane (the due presets with their days, the current one
// pressed, and the custom date form) and the line that shows the due date, start and reminder. Pure.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import { DUE_PRESETS, type DuePreset } from './flag-due';
import { localDateTime, type FollowUpShown, type FollowUpState } from './follow-up';

const dayOf = (text: string): Date => new Date(Number(text.slice(0, 4)), Number(text.slice(5, 7)) - 1, Number(text.slice(8, 10)));
const shortDay = (locale: string, text: string): string => new Intl.DateTimeFormat(locale, { weekday: 'short', day: 'numeric', month: 'short' }).format(dayOf(text));
const longDay = (locale: string, text: string): string => new Intl.DateTimeFormat(locale, { dateStyle: 'full' }).format(dayOf(text));
const instant = (locale: string, iso: string): string => new Intl.DateTimeFormat(locale, { dateStyle: 'long', timeStyle: 'short' }).format(new Date(iso));

export function followUpStateView(texts: Texts, shown: FollowUpShown): SafeHtml {
  const parts = [
    shown.due ? texts.t('readingPane.flagDueOn', { date: longDay(texts.locale, shown.due) }) : null,
    shown.start ? texts.t('readingPane.flagStartOn', { date: longDay(texts.locale, shown.start) }) : null,
    shown.reminder ? texts.t('readingPane.flagReminderOn', { date: instant(texts.locale, shown.reminder) }) : null,
  ].filter((p): p is string => p !== null);
  return parts.length ? html`<p class="ql-message-hint" data-role="follow-up-state">${parts.join(' · ')}</p>` : html``;
}

export function followUpMenuView(texts: Texts, messageId: string, s: FollowUpState, shown: FollowUpShown, presetDay: (p: DuePreset) => string): SafeHtml {
  const t = (k: string, p?: Record<string, string>) => texts.t(k, p);
  const busy = s.pending ? html` disabled` : '';
  const presets = DUE_PRESETS.map((p) => {
    const d = presetDay(p);
    return html`<button type="button" class="message-action" role="menuitemradio" aria-checked="${String(shown.due === d)}" data-action="message.setFlagDue" data-preset="${p}" data-message-id="${messageId}"${busy}>${t(`readingPane.action.flagDue.${p}`)} (${shortDay(texts.locale, d)})</button>`;
  });
  const due = shown.due ?? presetDay('tomorrow');
  const error = s.error ? html`<p role="alert" data-role="follow-up-error">${t(s.error)}</p>` : html``;
  const form = html`<form class="ql-message-follow-up" data-form="message.setFlagDueDate" data-message-id="${messageId}"><fieldset><legend>${t('readingPane.action.flagDue.custom')}</legend><label>${t('readingPane.flagDue.customDue')} <input type="date" name="flagDueDate" value="${due}" required${busy}></label><label>${t('readingPane.action.flagDue.customStart')} <input type="date" name="flagStartDate" value="${shown.start ?? ''}"${busy}></label><label>${t('readingPane.action.flagDue.customReminder')} <input type="datetime-local" name="flagReminder" value="${shown.reminder ? localDateTime(shown.reminder) : ''}"${busy}></label><button type="submit"${busy}>${t('readingPane.action.flagDue.customApply')}</button></fieldset></form>`;
  return html`<details class="ql-reading-more" data-role="follow-up-menu" data-keep-open><summary class="message-action" aria-haspopup="menu">${t('readingPane.followUp.label')}</summary><div class="ql-reading-more-list ql-message-popover" role="group" aria-label="${t('readingPane.followUp.label')}">${joinHtml(presets)}${form}${error}</div></details>`;
}
