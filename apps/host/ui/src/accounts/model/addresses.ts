// Addresses of the account forms: the alias lines and the sending addresses of an account. The
// address rule and the copy lists are the mail format library's.
import { displayForm, isValidAddress, splitAddress } from '../../mail/format';

export { isValidAddress } from '../../mail/format';

/** Local part, "@", a domain with a dot, and no blank or "@" elsewhere (the account address rule). */
export function isAccountAddress(text: string): boolean {
  return /^[^\s@]+@[^\s@]+\.[^\s@]+$/u.test(text);
}

/**
 * A domain that a search may be run for: labels of letters, digits and hyphens joined by dots, a
 * last label of two characters or more, at most 253 characters, not all digits.
 */
export function isSearchableDomain(domain: string): boolean {
  if (domain.length === 0 || domain.length > 253) return false;
  const labels = domain.split('.');
  if (labels.length < 2) return false;
  if (!labels.every((l) => /^[a-z0-9-]+$/iu.test(l))) return false;
  if (labels[labels.length - 1]!.length < 2) return false;
  return !/^[0-9.]+$/u.test(domain);
}

export interface NamedAddress {
  address: string;
  name?: string;
}

/** Exactly one address, optionally with a name ("Nom <adresse>" or the address alone); null otherwise. */
export function parseNamedAddress(line: string): NamedAddress | null {
  const text = line.trim();
  const open = text.lastIndexOf('<');
  // A second bracket before the address's own means a second address.
  if (open > 0 && /[<>]/u.test(text.slice(0, open))) return null;
  const entry = splitAddress(text);
  if (!isValidAddress(entry.address)) return null;
  return entry.name ? { address: entry.address, name: entry.name } : { address: entry.address };
}

export interface ParsedAliases {
  aliases: NamedAddress[];
  invalid: string[];
}

/** Alias lines: the account's own address and repeats are dropped (case-insensitive). */
export function parseAliases(text: string, accountAddress: string): ParsedAliases {
  const seen = new Set([accountAddress.trim().toLowerCase()]);
  const aliases: NamedAddress[] = [];
  const invalid: string[] = [];
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (line === '') continue;
    const parsed = parseNamedAddress(line);
    if (!parsed) {
      invalid.push(line);
      continue;
    }
    const key = parsed.address.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    aliases.push(parsed);
  }
  return { aliases, invalid };
}

export function formatAliases(aliases: readonly NamedAddress[]): string {
  return aliases.map((a) => displayForm(a.name, a.address)).join('\n');
}

const cleanName = (name: string): string => name.replace(/\p{Cc}/gu, ' ').trim();

/** The sending addresses of an account: its own, then each alias, each with its name. */
export function sendingAddresses(
  account: { email: string; displayName: string },
  identity: { fromName?: string; aliases?: readonly NamedAddress[] },
): { address: string; name: string }[] {
  const fallback = cleanName(identity.fromName || account.displayName);
  return [
    { address: account.email, name: fallback },
    ...(identity.aliases ?? []).map((a) => ({ address: a.address, name: a.name ? cleanName(a.name) : fallback })),
  ];
}
