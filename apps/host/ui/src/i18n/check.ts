import { PLURAL_FORMS, type LanguageCode } from './languages';
import type { Dictionary } from './translate';

// The dictionaries' checker, run in the tests: French and English carry the same keys, every
// translation has the placeholders of its French text, plural families carry exactly the forms
// of their language, and every pack is an object of texts named by its language code.

const CATEGORIES = ['zero', 'one', 'two', 'few', 'many', 'other'];

function placeholders(text: string): string {
  return [...new Set([...text.matchAll(/\{([^{}]+)\}/g)].map((m) => m[1]))].sort().join(',');
}

/** The dictionary exported by a pack module, or a problem text. */
export function packFromModule(code: string, module: unknown): Dictionary | string {
  const dict = typeof module === 'object' && module !== null ? (module as Record<string, unknown>)[code] : undefined;
  if (typeof dict !== 'object' || dict === null || Array.isArray(dict)) return `${code}: le module n'exporte pas d'objet « ${code} »`;
  for (const [key, value] of Object.entries(dict)) {
    if (typeof value !== 'string') return `${code}: la valeur de « ${key} » n'est pas un texte`;
  }
  return dict as Dictionary;
}

/** Every problem found, as readable lines; empty when all is well. */
export function checkDictionaries(fr: Dictionary, dictionaries: ReadonlyMap<LanguageCode, Dictionary>): string[] {
  const problems: string[] = [];
  const en = dictionaries.get('en') ?? {};
  for (const key of Object.keys(fr)) if (!(key in en)) problems.push(`en: clé manquante « ${key} »`);
  for (const key of Object.keys(en)) if (!(key in fr)) problems.push(`fr: clé manquante « ${key} »`);

  const families = new Set(Object.keys(fr).filter((k) => k.endsWith('.other')).map((k) => k.slice(0, -'.other'.length)));
  const familyOf = (key: string): string | null => {
    const at = key.lastIndexOf('.');
    return at > 0 && CATEGORIES.includes(key.slice(at + 1)) && families.has(key.slice(0, at)) ? key.slice(0, at) : null;
  };

  for (const [code, dict] of dictionaries) {
    if (code === 'fr') continue;
    const seen = new Map<string, Set<string>>();
    for (const [key, text] of Object.entries(dict)) {
      const family = familyOf(key);
      const french = fr[key] ?? (family ? fr[`${family}.other`] : undefined);
      if (french === undefined) {
        problems.push(`${code}: clé inconnue du français « ${key} »`);
        continue;
      }
      if (placeholders(text) !== placeholders(french)) problems.push(`${code}: paramètres de « ${key} » différents du français`);
      if (family) {
        if (!seen.has(family)) seen.set(family, new Set());
        seen.get(family)!.add(key.slice(family.length + 1));
      }
    }
    const wanted = [...PLURAL_FORMS[code]].sort().join(',');
    for (const [family, forms] of seen) {
      if ([...forms].sort().join(',') !== wanted) problems.push(`${code}: formes du pluriel « ${family} » : ${[...forms].sort().join(', ')} au lieu de ${wanted}`);
    }
  }
  return problems;
}
