// The translation run time: languages, lookup with fallback, plurals and the current-language store.
import { en } from './packs/en';
import { fr } from './packs/fr';
import { PACK_LOADERS } from './pack-loaders';
import { createLocaleStore, type LocaleStore } from './locale-store';

export { LANGUAGES, DEFAULT_LANGUAGE, PLURAL_FORMS, isLanguageCode, normaliseLanguage, type LanguageCode } from './languages';
export { lookup, interpolate, plural, tableText, type Dictionary, type Dictionaries, type Params, type TextTable } from './translate';
export { createLocaleStore, type LocaleStore, type LocaleStoreOptions, type PackLoader } from './locale-store';
export { bindDocumentLang } from './document-lang';
export { PACK_LOADERS } from './pack-loaders';
export { fr, en };

/** A store over the built-in French and English and the separately built packs. */
export function createAppLocaleStore(): LocaleStore {
  return createLocaleStore({ fr, en, packs: PACK_LOADERS });
}
