// The sign-in screen's French texts, by key. The boot hands the screen its own lookup once the
// user has chosen a language; until then these are the screen's words.

import { SIGN_IN_TEXTS_FR, type SignInTextKey } from '../agent/signin/texts';

export { SIGN_IN_TEXTS_FR, type SignInTextKey };

/** A lookup of the keys above; answers the key itself for one it does not know. */
export type SignInTranslate = (key: SignInTextKey) => string;

export const frenchSignInTexts: SignInTranslate = (key) => SIGN_IN_TEXTS_FR[key] ?? key;

