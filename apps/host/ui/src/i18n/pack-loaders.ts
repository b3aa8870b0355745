import type { PackLoader } from './locale-store';
import type { LanguageCode } from './languages';

// One separately built module per language, loaded the first time the language is chosen.
export const PACK_LOADERS: Readonly<Partial<Record<LanguageCode, PackLoader>>> = {
  bg: () => import('./packs/bg'),
  cs: () => import('./packs/cs'),
  da: () => import('./packs/da'),
  de: () => import('./packs/de'),
  el: () => import('./packs/el'),
  es: () => import('./packs/es'),
  et: () => import('./packs/et'),
  fi: () => import('./packs/fi'),
  ga: () => import('./packs/ga'),
  hr: () => import('./packs/hr'),
  hu: () => import('./packs/hu'),
  it: () => import('./packs/it'),
  lt: () => import('./packs/lt'),
  lv: () => import('./packs/lv'),
  mt: () => import('./packs/mt'),
  nl: () => import('./packs/nl'),
  pl: () => import('./packs/pl'),
  pt: () => import('./packs/pt'),
  ro: () => import('./packs/ro'),
  sk: () => import('./packs/sk'),
  sl: () => import('./packs/sl'),
  sv: () => import('./packs/sv'),
  uk: () => import('./packs/uk'),
};
