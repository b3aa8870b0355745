// The pending flag reminders as a block of the messages pane, above the drafts and the list: the
// page's reminder loop hands it the reminders already due.
import type { ListBlockPart, ScreenContext } from '../screen/slots';
import { createReminderList } from './reminder-list';
import { reminderListView } from './reminder-list-view';

export function flagRemindersPart(context: ScreenContext): ListBlockPart {
  const reminders = createReminderList({
    setMessageFlags: async (a, m, flags) => {
      await context.transportOf(a).setMessageFlags(a, m, flags);
      context.refresh();
    },
    reveal: async (r) => (context.reveal ? context.reveal(r.folder, r.messageId) : false),
    now: () => new Date(),
  });
  return {
    actions: reminders.actions,
    subscribe: reminders.subscribe,
    render: (texts) => reminderListView(texts, reminders.getModel(), new Date()),
    showFlagReminders: (pending) => reminders.show(pending),
  };
}
