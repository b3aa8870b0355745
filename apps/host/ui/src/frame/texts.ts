// The frame's texts that the built-in French dictionary does not hold yet, and the locale store
// that carries them beside it (English and the other packs fall back to them through French).
import { createLocaleStore, en, fr, PACK_LOADERS, type LocaleStore } from '../i18n';

export const FRAME_TEXTS_FR: Readonly<Record<string, string>> = {
  'app.panel.mail': 'Courrier',
  'app.panel.contacts': 'Contacts',
  'app.panel.agenda': 'Agenda',
  'app.panel.tasks': 'Tâches',
  'app.panel.notes': 'Notes',
  'feeds.title': 'Veille',
  'app.panel.settings': 'Réglages',
  'app.panel.addons': 'Add-ons',
  'app.panel.validation': 'Validation',
  'app.panel.empty': '{panel} arrive dans une prochaine version de QUILLANE.',
  'app.nav.label': 'Navigation principale',
  'help.toggle.label': 'Aide sur cette vue',
  'app.layout.sidebar': 'Barre latérale',
  'app.titlebar.search': 'Rechercher et commandes',
  'app.assistant.title': 'Assistant',
  'app.badge.agendaToday.one': '{count} événement aujourd’hui',
  'app.badge.agendaToday.other': '{count} événements aujourd’hui',
  'tasks.overdueBadge.one': '{count} tâche en retard',
  'tasks.overdueBadge.other': '{count} tâches en retard',
  'feeds.unread': 'Non lues : {count}',
  'app.badge.validationPending.one': '{count} compte rendu à valider',
  'app.badge.validationPending.other': '{count} comptes rendus à valider',
  'accounts.localAgent.unavailable':
    "Le service local de messagerie n'a pas démarré : vos boîtes réelles ne sont pas accessibles et rien ne part. Redémarrez QUILLANE ; si le message revient, l'installation doit être vérifiée.",
  'accounts.offline.notice':
    'Hors ligne : {accounts}. Le courrier déjà synchronisé reste consultable ; vos envois et actions partiront dès la reconnexion automatique.',
  'accounts.pending.title': 'Envois et actions non appliqués au serveur : {count}',
  'accounts.pending.send': 'Envoi « {subject} »',
  'accounts.pending.move': 'Déplacement « {subject} »',
  'accounts.pending.flags': 'Lu / suivi « {subject} »',
  'accounts.pending.delete': 'Suppression « {subject} »',
  'accounts.pending.receipt': 'Accusé de lecture',
  'accounts.pending.noSubject': '(sans objet)',
  'accounts.pending.recipientsRefused': 'Le serveur refuse {addresses} : personne n’a reçu le message. Corrigez l’adresse puis renvoyez.',
  'accounts.pending.retry': 'Réessayer',
  'accounts.pending.discard': 'Abandonner',
  'accounts.pending.discardWarning': 'Une fois abandonné, rien ne sera appliqué au serveur ; un envoi abandonné est perdu.',
  'accounts.pending.discardConfirm': "Confirmer l'abandon",
  'accounts.pending.discardCancel': 'Garder',
  'settings.inventory.awaitingInbox':
    "Cette boîte vient de votre autre QUILLANE. Son mot de passe ne voyage pas : saisissez-le une fois sur cet appareil pour l'ouvrir.",
  'settings.inventory.awaitingOpen': 'Saisir le mot de passe',
  'app.mail.inbox': 'Boîte de réception',
  'app.mail.list': 'Messages de {account}',
  'app.mail.empty': 'Aucun message dans ce dossier.',
  'app.mail.waiting': 'Ouverture de vos boîtes aux lettres…',
  'app.mail.setup': 'Aucune boîte aux lettres n’est encore configurée sur cet appareil.',
  'app.mail.unread': 'Non lu',
  'app.mail.connectError': 'La boîte n’a pas pu être ouverte : {error}',
  'app.mail.unified': 'Boîte unifiée',
  'app.firstSync.running': 'Première synchronisation de {account} : {done} sur {total} dossiers',
  'app.firstSync.messages': ', {count} messages reçus',
  'app.firstSync.retrying': 'Synchronisation de {account} interrompue ({reason}) — nouvel essai à {time}',
  'app.firstSync.stopped': 'Synchronisation de {account} arrêtée depuis {time} ({reason}) — cliquer pour reprendre',
  'app.firstSync.resume': 'Reprendre la synchronisation',
  'app.firstSync.reason.host-unreachable': 'serveur injoignable',
  'app.firstSync.reason.auth-failed': 'identifiants refusés',
  'app.firstSync.reason.tls-certificate-untrusted': 'certificat non reconnu',
  'app.firstSync.reason.timeout': 'délai dépassé',
  'app.firstSync.reason.unknown': 'cause inconnue',
};

/** The application's locale store, French first, with the frame's texts. */
export function createFrameLocaleStore(): LocaleStore {
  return createLocaleStore({ fr: { ...FRAME_TEXTS_FR, ...fr }, en, packs: PACK_LOADERS });
}
