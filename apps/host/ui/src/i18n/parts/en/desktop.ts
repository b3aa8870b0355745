// English texts of the desktop integration: new-mail notifications.
export default {
  'notifications.newMail.titleMultiple': '{count} new messages',
  'notifications.newMail.bodyMultiple': 'In {folderName}',
};
