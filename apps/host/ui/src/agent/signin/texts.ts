// The sign-in screen's dictionary keys with their French texts; the texts live in the dictionaries.
import frenchSignIn from '../../i18n/parts/fr/signin';

export const SIGN_IN_TEXTS_FR = frenchSignIn;

export type SignInTextKey = keyof typeof SIGN_IN_TEXTS_FR;
