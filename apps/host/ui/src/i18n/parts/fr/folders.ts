// French texts of the folder tree.
export default {
  'folders.empty': 'Aucun dossier.',
  'folders.toggleExpand': 'Déplier/replier',
  'folders.unread.includesSubfolders': 'dont {count} non lus dans les sous-dossiers',
  'folders.subscriptions.unsubscribed': 'Non suivi',
  'folders.namespace.readOnly': 'Lecture seule',
  'folders.namespace.readOnly.hint': 'Ce dossier ne vous est ouvert qu’en lecture : le serveur refuse d’y déposer, d’y supprimer ou d’y modifier un message.',
  'folders.special.inbox': 'Boîte de réception',
  'folders.special.sent': 'Envoyés',
  'folders.special.drafts': 'Brouillons',
  'folders.special.trash': 'Corbeille',
  'folders.special.junk': 'Indésirables',
  'folders.special.archive': 'Archive',
  'folders.special.all': 'Tous les messages',
  'folders.special.flagged': 'Suivis',
};
