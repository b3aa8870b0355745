// French texts of the desktop integration: new-mail notifications.
export default {
  'notifications.newMail.titleMultiple.one': '{count} nouveau message',
  'notifications.newMail.titleMultiple.other': '{count} nouveaux messages',
  'notifications.newMail.bodyMultiple': 'Dans {folderName}',
};
