// Individual sending: one copy per recipient, with the merge placeholders filled from the
// recipient's name. Names are read from a display name with the French conventions (titles,
// "NOM Prénom", "Nom, Prénom"). Pure.
import type { ContactRecord } from '../contacts/model';
import { escapeHtml } from '../html';
import { addressKey, splitAddress } from '../mail/format';
import type { ComposeFields, MergeName } from './fields';

const TITLE = /^(?:(?:dre?|pre?|prof|mme|mlle|me|mr|mrs|ms)\.?|m\.|docteur|doctoresse|professeur|professeure|madame|monsieur|maître|miss|herr|frau)$/i;
const CAPITALS = /^[\p{Lu}\p{M}'’-]+$/u;
const isCapitals = (w: string): boolean => CAPITALS.test(w) && (w.match(/\p{Lu}/gu)?.length ?? 0) >= 2;
const collapse = (s: string): string => s.replace(/\s+/g, ' ').trim();

// Leading title words, leaving at least one word.
function leadingTitles(words: string[]): number {
  let n = 0;
  while (n < words.length - 1 && TITLE.test(words[n]!)) n++;
  return n;
}

/** Title, first name and last name read from a display name; `name` is the name as shown. */
export function readDisplayName(displayName: string): MergeName {
  const shown = collapse(displayName);
  const comma = shown.indexOf(',');
  if (comma >= 0) {
    const lastname = shown.slice(0, comma).trim();
    const rest = shown.slice(comma + 1).trim().split(' ').filter(Boolean);
    let n = 0;
    while (n < rest.length && TITLE.test(rest[n]!)) n++;
    return { title: rest.slice(0, n).join(' '), firstname: rest.slice(n).join(' '), lastname, name: collapse(`${lastname} ${rest.join(' ')}`) };
  }
  const words = shown === '' ? [] : shown.split(' ');
  const t = leadingTitles(words);
  const title = words.slice(0, t).join(' ');
  const rest = words.slice(t);
  if (t > 0 && rest.length === 1) return { title, firstname: '', lastname: rest[0]!, name: shown };
  const caps = rest.filter(isCapitals);
  if (caps.length > 0 && caps.length < rest.length) {
    return { title, firstname: rest.filter((w) => !isCapitals(w)).join(' '), lastname: caps.join(' '), name: shown };
  }
  return { title, firstname: rest[0] ?? '', lastname: rest.slice(1).join(' '), name: shown };
}

/** The values of one recipient: read from its address text, overridden by non-blank merge names. */
export function recipientValues(addressText: string, merge: Record<string, MergeName> | undefined): MergeName & { email: string } {
  const entry = splitAddress(addressText);
  const read = entry.name ? readDisplayName(entry.name) : { title: '', firstname: '', lastname: '', name: '' };
  const known = merge?.[entry.address.toLowerCase()];
  const pick = (k: keyof MergeName): string => (known && known[k].trim() !== '' ? known[k] : read[k]);
  return { title: pick('title'), firstname: pick('firstname'), lastname: pick('lastname'), name: pick('name'), email: entry.address };
}

const PLACEHOLDER = /\{\{\s*(title|firstname|lastname|name|email)\s*(?:\|([^}]*))?\}\}/gi;

/** Fills the placeholders of a text; `escape` for the rich body. */
export function fillPlaceholders(text: string, values: MergeName & { email: string }, escape = false): string {
  return text.replace(PLACEHOLDER, (_, key: string, fallback: string | undefined) => {
    const v = values[key.toLowerCase() as keyof typeof values];
    const out = v !== '' ? v : (fallback ?? '').trim();
    return escape ? escapeHtml(out) : out;
  });
}

/**
 * The copies of an individual send: one per distinct To and Cc address, each to that address
 * alone, the Bcc on the first copy only. Without To and Cc, the message itself.
 */
export function individualCopies(fields: ComposeFields): ComposeFields[] {
  const seen = new Set<string>();
  const targets: string[] = [];
  for (const a of [...fields.to, ...fields.cc]) {
    const k = addressKey(a);
    if (k === '' || seen.has(k)) continue;
    seen.add(k);
    targets.push(a);
  }
  if (targets.length === 0) return [fields];
  return targets.map((to, i) => {
    const values = recipientValues(to, fields.mergeNames);
    return {
      ...fields,
      to: [to],
      cc: [],
      bcc: i === 0 ? [...fields.bcc] : [],
      subject: fillPlaceholders(fields.subject, values),
      bodyText: fillPlaceholders(fields.bodyText, values),
      bodyHtml: fillPlaceholders(fields.bodyHtml, values, true),
    };
  });
}

/** The copies to send: individual ones when asked, else the message once. */
export function copiesOf(fields: ComposeFields): ComposeFields[] {
  return fields.sendIndividually ? individualCopies(fields) : [fields];
}

/** Merge names from the contacts for the recipients (the first contact holding an address wins). */
export function mergeNamesFrom(contacts: readonly ContactRecord[], recipients: readonly string[]): Record<string, MergeName> {
  const wanted = new Set(recipients.map(addressKey));
  const out: Record<string, MergeName> = {};
  for (const c of contacts) {
    for (const e of c.emails) {
      const k = e.address.trim().toLowerCase();
      if (!wanted.has(k) || k in out) continue;
      const display = c.displayName.trim().toLowerCase() === k ? '' : c.displayName.trim();
      let entry: MergeName;
      if (c.givenName || c.familyName) {
        entry = { title: c.namePrefix ?? '', firstname: c.givenName ?? '', lastname: c.familyName ?? '', name: display };
      } else {
        const read = readDisplayName(display);
        entry = { ...read, title: c.namePrefix || read.title, name: display };
      }
      if (Object.values(entry).some((v) => v.trim() !== '')) out[k] = entry;
    }
  }
  return out;
}
