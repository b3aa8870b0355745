// English texts of application sign-in: the gate's screen and the browser's return page.
export default {
  'auth.title': 'Sign in',
  'auth.subtitle': 'Sign in with your unified Tarnek account to continue.',
  'auth.session.signedInAs': 'Signed in as',
  'auth.logout.button': 'Sign out',
  'auth.status.checking': 'Checking the session…',
  'auth.status.redirecting': 'Redirecting to Tarnek…',
  'auth.status.exchanging': 'Signing in…',
  'auth.error.generic': 'Sign-in failed. Try again.',
  'auth.error.notConfigured': 'The unified Tarnek account is not set up on this computer yet.',
  'auth.login.button': 'Sign in with Tarnek',
  'auth.register.hint': 'No account yet?',
  'auth.register.notice':
    'Your account is created at Tarnek, the shared identity of the BRELLOC services: the page opens in your browser, then you come back here.',
  'auth.register.button': 'Create a Tarnek account',
  'settings.accounts.oauth.returnPage.title': 'Back to QUILLANE',
  'settings.accounts.oauth.returnPage.message': 'You can close this tab and go back to QUILLANE.',
  'settings.accounts.oauth.returnPage.dashboard': 'My BRELLOC dashboard',
} as const;
