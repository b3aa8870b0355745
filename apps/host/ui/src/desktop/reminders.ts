// The desktop notices of due calendar and task reminders: one notice per kind and pass, naming the
// item only when it is alone and previews are allowed (and, for an event, it is not private).
import type { DueReminder, DueTaskReminder } from '../calendar/queries';
import type { Texts } from '../frame/texts-type';
import type { DesktopNotice } from './notifier';

export const AGENDA_REMINDER_TAG = 'quillane-agenda-reminder';
export const TASK_REMINDER_TAG = 'quillane-task-reminder';

// The time in short form; an all-day item's date in medium form, read in UTC where it is kept.
function whenText(locale: string, at: number, allDay: boolean): string {
  const options: Intl.DateTimeFormatOptions = allDay ? { dateStyle: 'medium', timeZone: 'UTC' } : { timeStyle: 'short' };
  return new Intl.DateTimeFormat(locale, options).format(at);
}

export function eventReminderNotice(texts: Texts, due: readonly DueReminder[], previews: boolean): DesktopNotice {
  const one = due.length === 1 ? due[0]! : null;
  const body = one && previews && !one.private
    ? texts.t('agenda.reminder.notification.body', { summary: one.summary.trim() || texts.t('agenda.event.untitled'), time: whenText(texts.locale, one.start, one.allDay) })
    : texts.plural('agenda.reminder.notification.bodyMultiple', due.length);
  return { tag: AGENDA_REMINDER_TAG, title: texts.t('agenda.reminder.notification.title'), body };
}

export function taskReminderNotice(texts: Texts, due: readonly DueTaskReminder[], previews: boolean): DesktopNotice {
  const one = due.length === 1 ? due[0]! : null;
  const body = one && previews
    ? texts.t('tasks.reminder.notification.body', { summary: one.summary.trim() || texts.t('tasks.untitled'), time: whenText(texts.locale, one.due, one.allDay) })
    : texts.plural('tasks.reminder.notification.bodyMultiple', due.length);
  return { tag: TASK_REMINDER_TAG, title: texts.t('tasks.reminder.notification.title'), body };
}
