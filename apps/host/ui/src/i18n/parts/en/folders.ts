// English texts of the folder tree.
export default {
  'folders.empty': 'No folders.',
  'folders.toggleExpand': 'Expand/collapse',
  'folders.unread.includesSubfolders': 'including {count} unread in subfolders',
  'folders.subscriptions.unsubscribed': 'Not followed',
  'folders.namespace.readOnly': 'Read only',
  'folders.namespace.readOnly.hint': 'This folder is open to you for reading only: the server refuses to add, delete or change messages in it.',
  'folders.special.inbox': 'Inbox',
  'folders.special.sent': 'Sent',
  'folders.special.drafts': 'Drafts',
  'folders.special.trash': 'Trash',
  'folders.special.junk': 'Junk',
  'folders.special.archive': 'Archive',
  'folders.special.all': 'All mail',
  'folders.special.flagged': 'Flagged',
};
