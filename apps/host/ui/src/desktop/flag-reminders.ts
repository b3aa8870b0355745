// The desktop notices of due follow-up and flag reminders: the same texts, each kind its own tag.
// The subject of a single one when previews are allowed, else how many fell due.
import type { Texts } from '../frame/texts-type';
import type { DesktopNotice } from './notifier';

export const FLAG_REMINDER_TAG = 'quillane-flag-reminder';
export const FOLLOW_UP_REMINDER_TAG = 'quillane-follow-up';

function reminderNotice(tag: string, texts: Texts, due: readonly { subject: string }[], previews: boolean): DesktopNotice {
  const one = due.length === 1 ? due[0]! : null;
  const body = one && previews && one.subject.trim() !== '' ? one.subject : texts.t('productivity.followUp.notificationBody', { count: due.length });
  return { tag, title: texts.t('productivity.followUp.bannerTitle'), body };
}

export function flagReminderNotice(texts: Texts, due: readonly { subject: string }[], previews: boolean): DesktopNotice {
  return reminderNotice(FLAG_REMINDER_TAG, texts, due, previews);
}

/** For the follow-ups of sent messages, once their scheduler reports them due. */
export function followUpReminderNotice(texts: Texts, due: readonly { subject: string }[], previews: boolean): DesktopNotice {
  return reminderNotice(FOLLOW_UP_REMINDER_TAG, texts, due, previews);
}
