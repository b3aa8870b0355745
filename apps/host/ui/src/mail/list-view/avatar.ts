// The sender avatar: initials from the display name (honorifics left out) or the address, and a
// tone picked by a 32-bit hash of the address.
import { splitAddress } from '../format/addresses';
import { normalizeAddress } from '../list';

const HONORIFICS = new Set([
  'dr', 'pr', 'prof', 'docteur', 'professeur', 'm', 'mme', 'mlle', 'mr', 'mrs', 'ms', 'miss', 'me', 'sir', 'herr', 'frau', 'dott',
  'dottssa', 'dottoressa', 'sig', 'sigra', 'sr', 'sra', 'srta', 'dra', 'dña', 'dn', 'mgr', 'ing',
]);

function firstLetter(word: string): string {
  return /\p{L}/u.exec(word)?.[0] ?? '';
}

export function initials(sender: string): string {
  const { name, address } = splitAddress(sender ?? '');
  let words: string[];
  if (name) {
    words = name.split(/\s+/u).filter((w) => w !== '');
    while (words.length > 1 && HONORIFICS.has(words[0]!.replace(/[.\s]/gu, '').toLowerCase())) words.shift();
  } else {
    const local = address.split('@')[0] ?? '';
    words = local.split(/[._-]+/u).filter((w) => w !== '');
  }
  words = words.filter((w) => firstLetter(w) !== '');
  if (words.length === 0) return '';
  const first = firstLetter(words[0]!);
  const last = words.length > 1 ? firstLetter(words[words.length - 1]!) : '';
  return (first + last).toLocaleUpperCase();
}

/** h = h·31 + code point over the normalised address, kept to 32 bits unsigned at every step; modulo 8. */
export function toneOf(sender: string): number {
  let h = 0;
  for (const ch of normalizeAddress(sender ?? '')) h = (Math.imul(h, 31) + ch.codePointAt(0)!) >>> 0;
  return h % 8;
}

/** The name to show for a sender: its display name, else its address. */
export function senderLabel(sender: string): string {
  const { name, address } = splitAddress(sender ?? '');
  return name || address || sender;
}
