// Sender checks of the reading pane: an unverified sender, a display name that shows another
// address, a domain that imitates another by its characters, and a reply diverted elsewhere.
import { splitAddress } from '../format/addresses';
import { decodeDomain } from '../format/punycode';

export interface AuthenticationInput {
  readonly server?: string;
  readonly results?: { readonly spf?: string; readonly dkim?: string; readonly dmarc?: string };
}

export interface UnverifiedSender {
  readonly server: string;
  readonly method: 'dmarc' | 'spf';
}

/** "dmarc" when DMARC failed; "spf" when SPF failed without a DMARC or DKIM pass; else null. */
export function unverifiedSender(authentication: AuthenticationInput | null | undefined): UnverifiedSender | null {
  const results = authentication?.results;
  if (!results) return null;
  const lower = (v: string | undefined): string => (v ?? '').trim().toLowerCase();
  const server = authentication?.server ?? '';
  if (lower(results.dmarc) === 'fail') return { server, method: 'dmarc' };
  if (lower(results.dmarc) !== 'pass' && lower(results.spf) === 'fail' && lower(results.dkim) !== 'pass') return { server, method: 'spf' };
  return null;
}

const domainOf = (address: string): string => {
  const at = address.lastIndexOf('@');
  return at < 0 ? '' : decodeDomain(address.slice(at + 1).trim().toLowerCase()).replace(/\.+$/, '');
};

/** The first address-like text of the display name whose domain is not the real address's. */
export function misleadingName(from: string): string | null {
  const entry = splitAddress(from);
  if (entry.name === undefined) return null;
  const real = domainOf(entry.address);
  // Display names are short; a long one is read no further than a header would carry.
  for (const m of entry.name.slice(0, 998).matchAll(/(?<![^\s<>"'(),;:@])[^\s<>"'(),;:@]+@([^\s<>"'(),;:@.]+(?:\.[^\s<>"'(),;:@.]+)+)/g)) {
    const domain = decodeDomain(m[1]!.toLowerCase()).replace(/[.]+$/, '');
    if (domain !== real) return m[0];
  }
  return null;
}

/** Soft hyphen, zero-width and direction-control characters. */
export const INVISIBLE = /[\u00ad\u200b-\u200f\u202a-\u202e\u2060-\u2064\u2066-\u2069\ufeff]/u;
const SCRIPTS: ReadonlyArray<[string, RegExp]> = [
  ['latin', /\p{Script=Latin}/u],
  ['cyrillic', /\p{Script=Cyrillic}/u],
  ['greek', /\p{Script=Greek}/u],
  ['armenian', /\p{Script=Armenian}/u],
];
const LATIN_LOOKALIKES = 'аысԁеԍһіюјӏорԛѕԝхуъьҽпгѵѡαγεικνορτυχω';

export interface LookalikeDomain {
  readonly domain: string;
  /** Offsets (in code points) of the characters that make it suspicious. */
  readonly suspicious: readonly number[];
}

/** Flags a sender domain that hides characters, mixes scripts or spells Latin in lookalikes. */
export function lookalikeDomain(address: string): LookalikeDomain | null {
  const domain = domainOf(address);
  if (domain === '') return null;
  const chars = [...domain];
  const suspicious = new Set<number>();
  chars.forEach((c, i) => {
    if (INVISIBLE.test(c)) suspicious.add(i);
  });
  const labels = domain.split('.');
  let offset = 0;
  for (const label of labels) {
    const labelChars = [...label];
    const present = SCRIPTS.filter(([, re]) => labelChars.some((c) => re.test(c)));
    if (present.length >= 2) {
      // The characters outside the label's main (first found) script are the odd ones.
      const main = present.find(([name]) => name === 'latin') ?? present[0]!;
      labelChars.forEach((c, i) => {
        if (present.some(([, re]) => re !== main[1] && re.test(c))) suspicious.add(offset + i);
      });
    }
    offset += labelChars.length + 1;
  }
  const top = labels[labels.length - 1] ?? '';
  if (labels.length >= 2 && /^[\x00-\x7f]+$/.test(top)) {
    offset = 0;
    for (const label of labels) {
      const labelChars = [...label];
      if (labelChars.length > 0 && labelChars.every((c) => LATIN_LOOKALIKES.includes(c) || c === '-')) {
        labelChars.forEach((c, i) => {
          if (c !== '-') suspicious.add(offset + i);
        });
      }
      offset += labelChars.length + 1;
    }
  }
  return suspicious.size === 0 ? null : { domain, suspicious: [...suspicious].sort((a, b) => a - b) };
}

/** For a message without header signals: the first Reply-To address of an unrelated domain. */
export function divertedReplyTo(from: string, replyTo: readonly string[], hasHeaderSignals: boolean): string | null {
  if (hasHeaderSignals) return null;
  const sender = domainOf(splitAddress(from).address);
  if (sender === '') return null;
  for (const entry of replyTo) {
    const address = splitAddress(entry).address;
    const domain = domainOf(address);
    if (domain === '') continue;
    if (domain === sender || domain.endsWith(`.${sender}`) || sender.endsWith(`.${domain}`)) continue;
    return address;
  }
  return null;
}
