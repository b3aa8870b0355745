// The 25 languages, in the order of the language picker (that of their English names).

export const LANGUAGES = [
  { code: 'bg', name: 'Български' }, { code: 'hr', name: 'Hrvatski' }, { code: 'cs', name: 'Čeština' },
  { code: 'da', name: 'Dansk' }, { code: 'nl', name: 'Nederlands' }, { code: 'en', name: 'English' },
  { code: 'et', name: 'Eesti' }, { code: 'fi', name: 'Suomi' }, { code: 'fr', name: 'Français' },
  { code: 'de', name: 'Deutsch' }, { code: 'el', name: 'Ελληνικά' }, { code: 'hu', name: 'Magyar' },
  { code: 'ga', name: 'Gaeilge' }, { code: 'it', name: 'Italiano' }, { code: 'lv', name: 'Latviešu' },
  { code: 'lt', name: 'Lietuvių' }, { code: 'mt', name: 'Malti' }, { code: 'pl', name: 'Polski' },
  { code: 'pt', name: 'Português' }, { code: 'ro', name: 'Română' }, { code: 'sk', name: 'Slovenčina' },
  { code: 'sl', name: 'Slovenščina' }, { code: 'es', name: 'Español' }, { code: 'sv', name: 'Svenska' },
  { code: 'uk', name: 'Українська' },
] as const;

export type LanguageCode = (typeof LANGUAGES)[number]['code'];

export const DEFAULT_LANGUAGE: LanguageCode = 'fr';

const CODES: ReadonlySet<string> = new Set(LANGUAGES.map((l) => l.code));

export function isLanguageCode(value: unknown): value is LanguageCode {
  return typeof value === 'string' && CODES.has(value);
}

/** The part before the first "-" or "_", lower-cased, when it is a known code; else "fr". */
export function normaliseLanguage(tag: unknown): LanguageCode {
  if (typeof tag !== 'string') return DEFAULT_LANGUAGE;
  const code = tag.split(/[-_]/, 1)[0]!.toLowerCase();
  return isLanguageCode(code) ? code : DEFAULT_LANGUAGE;
}

/** Plural variants each language's dictionary carries for a plural family. */
export const PLURAL_FORMS: Readonly<Record<LanguageCode, readonly string[]>> = {
  en: ['one', 'other'], fr: ['one', 'other'], bg: ['one', 'other'], da: ['one', 'other'], de: ['one', 'other'],
  el: ['one', 'other'], es: ['one', 'other'], et: ['one', 'other'], fi: ['one', 'other'], hu: ['one', 'other'],
  it: ['one', 'other'], nl: ['one', 'other'], pt: ['one', 'other'], sv: ['one', 'other'],
  cs: ['one', 'few', 'other'], hr: ['one', 'few', 'other'], lt: ['one', 'few', 'other'], ro: ['one', 'few', 'other'],
  sk: ['one', 'few', 'other'], lv: ['zero', 'one', 'other'], pl: ['one', 'few', 'many', 'other'],
  uk: ['one', 'few', 'many', 'other'], sl: ['one', 'two', 'few', 'other'], ga: ['one', 'two', 'few', 'many', 'other'],
  mt: ['one', 'two', 'few', 'many', 'other'],
};
