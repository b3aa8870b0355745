// English texts of the desktop integration: new-mail notifications.
export default {
  'notifications.newMail.titleMultiple.one': '{count} new message',
  'notifications.newMail.titleMultiple.other': '{count} new messages',
  'notifications.newMail.bodyMultiple': 'In {folderName}',
};
