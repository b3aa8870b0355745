import type { LanguageCode } from './languages';

// Lookup with fallback, interpolation and plurals. Pure functions over the loaded dictionaries.

export type Dictionary = Readonly<Record<string, string>>;
export type Params = Readonly<Record<string, string | number>>;
export type Dictionaries = ReadonlyMap<LanguageCode, Dictionary>;

const FALLBACKS: readonly LanguageCode[] = ['en', 'fr'];

/** The key's text in `lang`, else English, else French, else the key itself. */
export function lookup(dictionaries: Dictionaries, lang: LanguageCode, key: string): string {
  for (const code of [lang, ...FALLBACKS]) {
    const text = dictionaries.get(code)?.[key];
    if (typeof text === 'string') return text;
  }
  return key;
}

/** Replaces each "{name}" that has a value; placeholders without a value stay as written. */
export function interpolate(text: string, params: Params = {}): string {
  return text.replace(/\{([^{}]+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : whole,
  );
}

function formatCount(lang: string, count: number): string {
  try {
    return new Intl.NumberFormat(lang).format(count);
  } catch {
    return String(count);
  }
}

function pluralCategory(lang: string, count: number): string {
  try {
    return new Intl.PluralRules(lang).select(count);
  } catch {
    return 'other';
  }
}

/** The plural variant for `count` in the first of (lang, en, fr) that has the family. */
export function plural(dictionaries: Dictionaries, lang: LanguageCode, key: string, count: number, params: Params = {}): string {
  for (const code of [lang, ...FALLBACKS]) {
    const dict = dictionaries.get(code);
    const other = dict?.[`${key}.other`];
    if (dict && typeof other === 'string') {
      const variant = dict[`${key}.${pluralCategory(code, count)}`];
      return interpolate(typeof variant === 'string' ? variant : other, { ...params, count: formatCount(code, count) });
    }
  }
  return interpolate(lookup(dictionaries, lang, key), { ...params, count: formatCount(lang, count) });
}

/** A small table of texts per language code, as built-in add-ons carry. */
export type TextTable = Readonly<Record<string, Readonly<Record<string, string>>>>;

/**
 * Looks a key up in an add-on's own table: in the language subtag when the table has it, else in
 * English, then in French; the key itself when none has it.
 */
export function tableText(table: TextTable, tag: string, key: string, params: Params = {}): string {
  const sub = tag.split(/[-_]/, 1)[0]!.toLowerCase();
  const lang = Object.prototype.hasOwnProperty.call(table, sub) ? sub : 'en';
  for (const code of [lang, 'en', 'fr']) {
    const text = table[code]?.[key];
    if (typeof text === 'string') return interpolate(text, params);
  }
  return key;
}
