// Message actions of the fake agent: the follow-up flags a message keeps (completion, due and
// start dates, the reminder instant), applied by `setMessageFlags` and listed back as the agent
// lists them (`flagReminder` true with `flagReminderTime`).

/** Applies the follow-up members of a `setMessageFlags` call to a stored message. */
export function applyFollowUpFlags(m, flags = {}) {
  if (typeof flags.flagComplete === 'boolean') m.flagComplete = flags.flagComplete;
  for (const day of ['flagDue', 'flagStart']) if (typeof flags[day] === 'string') m[day] = flags[day];
  if (flags.flagReminder === null) {
    delete m.flagReminderTime;
    m.flagReminder = false;
  } else if (typeof flags.flagReminder === 'string') {
    m.flagReminderTime = flags.flagReminder;
    m.flagReminder = true;
  }
}
