// The desktop notice of due flag reminders: the subject of a single one when previews are
// allowed, else how many fell due.
import type { Texts } from '../frame/texts-type';
import type { DesktopNotice } from './notifier';

export const FLAG_REMINDER_TAG = 'quillane-flag-reminder';

export function flagReminderNotice(texts: Texts, due: readonly { subject: string }[], previews: boolean): DesktopNotice {
  const one = due.length === 1 ? due[0]! : null;
  const body = one && previews && one.subject.trim() !== '' ? one.subject : texts.t('productivity.followUp.notificationBody', { count: due.length });
  return { tag: FLAG_REMINDER_TAG, title: texts.t('productivity.followUp.bannerTitle'), body };
}
