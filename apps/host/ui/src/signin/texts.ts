// The sign-in screen's French texts, by key. The boot hands the screen its own lookup once the
// user has chosen a language; until then these are the screen's words.

export type SignInTextKey =
  | 'auth.title'
  | 'auth.subtitle'
  | 'auth.session.signedInAs'
  | 'auth.logout.button'
  | 'auth.status.checking'
  | 'auth.status.redirecting'
  | 'auth.status.exchanging'
  | 'auth.error.generic'
  | 'auth.error.notConfigured'
  | 'auth.login.button'
  | 'auth.register.hint'
  | 'auth.register.notice'
  | 'auth.register.button'
  | 'settings.accounts.oauth.returnPage.title'
  | 'settings.accounts.oauth.returnPage.message'
  | 'settings.accounts.oauth.returnPage.dashboard';

export const SIGN_IN_TEXTS_FR: Readonly<Record<SignInTextKey, string>> = {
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
};

/** A lookup of the keys above; answers the key itself for one it does not know. */
export type SignInTranslate = (key: SignInTextKey) => string;

export const frenchSignInTexts: SignInTranslate = (key) => SIGN_IN_TEXTS_FR[key] ?? key;
