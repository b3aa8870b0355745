// French texts of the desktop integration: new-mail notifications.
export default {
  'notifications.newMail.titleMultiple': '{count} nouveaux messages',
  'notifications.newMail.bodyMultiple': 'Dans {folderName}',
};
