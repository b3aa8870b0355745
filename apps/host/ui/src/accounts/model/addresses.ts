// Addresses of the account forms: the shape checks, the alias lines, the automatic copies and the
// sending addresses of an account.

// A local part and a domain with a dot, neither holding blanks or any of @ < > " ( ) , ; : \ [ ].
const FORBIDDEN = /[\s@<>"(),;:\\[\]]/u;

/** An address as the forms accept it. */
export function isValidAddress(text: string): boolean {
  const at = text.indexOf('@');
  if (at <= 0 || at !== text.lastIndexOf('@')) return false;
  const local = text.slice(0, at);
  const domain = text.slice(at + 1);
  if (FORBIDDEN.test(local) || FORBIDDEN.test(domain)) return false;
  const dot = domain.indexOf('.');
  return dot > 0 && dot < domain.length - 1;
}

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

/** One address, optionally with a name ("Nom <adresse>" or the address alone); null otherwise. */
export function parseNamedAddress(line: string): NamedAddress | null {
  const text = line.trim();
  const angle = /^(.*?)<([^<>]*)>$/u.exec(text);
  if (angle) {
    const address = angle[2]!.trim();
    const name = angle[1]!.trim().replace(/^"(.*)"$/u, '$1').trim();
    if (!isValidAddress(address) || /[<>]/u.test(name)) return null;
    return name ? { address, name } : { address };
  }
  return isValidAddress(text) ? { address: text } : null;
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
  return aliases.map((a) => (a.name ? `${a.name} <${a.address}>` : a.address)).join('\n');
}

export interface ParsedCopies {
  addresses: string[];
  invalid: string[];
}

/** Automatic copies: split at commas, semicolons and line feeds; valid addresses kept once. */
export function parseCopies(text: string): ParsedCopies {
  const seen = new Set<string>();
  const addresses: string[] = [];
  const invalid: string[] = [];
  for (const raw of text.split(/[,;\n]/u)) {
    const item = raw.trim();
    if (item === '') continue;
    if (!isValidAddress(item)) {
      invalid.push(item);
      continue;
    }
    const key = item.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    addresses.push(item);
  }
  return { addresses, invalid };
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
