// Identity traits written in a message's text ("Nom : …", "Prénom : …", "Né le …", "Sexe : …").
// Every label must start a word: "nom" inside "Prénom" or "ne" inside "donne" is no label. The
// patterns are built so that no blank or letter run can be matched in two ways, which keeps each
// search linear in the length of the text.

import type { IdentityTraits } from './ins-result.js';

const NAME_LETTER = "A-ZÀÂÄÇÉÈÊËÎÏÔÖÙÛÜŸ";
const BIRTH_LAST_NAME = new RegExp(`(?<!\\p{L})nom(?:\\s*de\\s+naissance)?[ \\t]*:[ \\t]*([${NAME_LETTER}][${NAME_LETTER}'’-]*)`, 'iu');
const WORD = "[A-Za-zÀ-ÿ'’-]+";
const FIRST_NAMES = new RegExp(`(?<!\\p{L})pr[ée]noms?\\s*:[ \\t]*(${WORD}(?:[ \\t]*,[ \\t]*${WORD})*)`, 'iu');
const BIRTH_DATE = /(?<!\p{L})n[ée]\(?e?\)?\s+le\s*(?::\s*)?(\d{2})[/.-](\d{2})[/.-](\d{4})/iu;
const SEX = /(?<!\p{L})sexe\s*(?::\s*)?(masculin|f[ée]minin|m|f)(?!\p{L})/iu;

/** Traits found in a text; each one may be missing. */
export interface TextTraits {
  readonly birthLastName?: string;
  readonly firstNames?: readonly string[];
  readonly birthDate?: string;
  readonly sex?: 'M' | 'F';
}

/** The traits written in a text, each from its first match. Never fails. */
export function traitsFromText(text: string): TextTraits {
  const out: { -readonly [K in keyof TextTraits]: TextTraits[K] } = {};
  const name = BIRTH_LAST_NAME.exec(text);
  if (name !== null) out.birthLastName = name[1]!;
  const first = FIRST_NAMES.exec(text);
  if (first !== null) out.firstNames = first[1]!.split(/[\s,]+/).filter((w) => w !== '');
  const born = BIRTH_DATE.exec(text);
  if (born !== null) out.birthDate = `${born[3]}-${born[2]}-${born[1]}`;
  const sex = SEX.exec(text);
  if (sex !== null) out.sex = sex[1]!.toLowerCase().startsWith('m') ? 'M' : 'F';
  return out;
}

/** HTML with every tag replaced by a space; linear, a "<" without its ">" stays as text. */
export function htmlWithoutTags(html: string): string {
  let out = '';
  let at = 0;
  while (at < html.length) {
    const open = html.indexOf('<', at);
    if (open < 0) break;
    const close = html.indexOf('>', open + 1);
    if (close < 0) break;
    out += `${html.slice(at, open)} `;
    at = close + 1;
  }
  return out + html.slice(at);
}

/** The text the traits are read from: the plain text when there is one (even empty), else the HTML without tags. */
export function messageTraitText(message: { readonly text: string | null; readonly html: string | null }): string {
  if (message.text !== null) return message.text;
  return message.html === null ? '' : htmlWithoutTags(message.html);
}

const REQUIRED = ['birthLastName', 'firstNames', 'birthDate', 'sex'] as const;

/** The required traits missing, in order (an empty first-name list counts as missing). */
export function missingTraits(traits: TextTraits): string[] {
  return REQUIRED.filter((k) => (k === 'firstNames' ? (traits.firstNames ?? []).length === 0 : traits[k] === undefined));
}

/** The traits when all four are there, else the text of the error naming the missing ones. */
export function completeTraits(traits: TextTraits & { readonly birthPlaceCode?: string }): IdentityTraits | string {
  const missing = missingTraits(traits);
  if (missing.length > 0) {
    return `Identité incomplète extraite du message (champs manquants : ${missing.join(', ')}) — vérification INSi impossible sans les 4 traits requis.`;
  }
  const complete: IdentityTraits = {
    birthLastName: traits.birthLastName!,
    firstNames: traits.firstNames!,
    birthDate: traits.birthDate!,
    sex: traits.sex!,
  };
  return traits.birthPlaceCode === undefined ? complete : { ...complete, birthPlaceCode: traits.birthPlaceCode };
}
