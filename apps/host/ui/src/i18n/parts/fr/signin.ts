// French texts of application sign-in: the gate's screen and the browser's return page.
export default {
  'auth.title': 'Connexion',
  'auth.subtitle': 'Connectez-vous avec votre compte unifié Tarnek pour continuer.',
  'auth.session.signedInAs': 'Connecté en tant que',
  'auth.logout.button': 'Se déconnecter',
  'auth.status.checking': 'Vérification de la session…',
  'auth.status.redirecting': 'Redirection vers Tarnek…',
  'auth.status.exchanging': 'Connexion en cours…',
  'auth.error.generic': 'La connexion a échoué. Réessayez.',
  'auth.error.notConfigured': "Le compte unifié Tarnek n'est pas encore configuré sur ce poste.",
  'auth.login.button': 'Se connecter avec Tarnek',
  'auth.register.hint': 'Pas encore de compte ?',
  'auth.register.notice':
    "Votre compte est créé chez Tarnek, l'identité commune des services BRELLOC : la page s'ouvre dans votre navigateur, puis vous revenez ici.",
  'auth.register.button': 'Créer un compte Tarnek',
  'settings.accounts.oauth.returnPage.title': 'Retour à QUILLANE',
  'settings.accounts.oauth.returnPage.message': 'Vous pouvez fermer cet onglet et revenir à QUILLANE.',
  'settings.accounts.oauth.returnPage.dashboard': 'Mon tableau de bord BRELLOC',
} as const;
