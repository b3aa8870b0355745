// Addresses: lists, display forms, keys and the account's own addresses.

import { decodeEncodedWords } from './encoded-words.js';
import { decodeDomain } from './punycode.js';

/** One address with its optional display name. */
export interface AddressEntry {
  readonly address: string;
  readonly name?: string;
}

const VALID = /^[^\s@<>"(),;:\\[\]]+@[^\s@<>"(),;:\\[\].]+(\.[^\s@<>"(),;:\\[\].]+)+$/;

/** A valid address for recipient lists: local part and a domain of two or more labels. */
export function isValidAddress(address: string): boolean {
  return VALID.test(address);
}

function unquote(text: string): string {
  let t = text.trim();
  if (t.length >= 2 && t.startsWith('"') && t.endsWith('"')) t = t.slice(1, -1);
  return t.replace(/\\(.)/g, '$1');
}

function cleanName(name: string): string {
  return decodeEncodedWords(unquote(name))
    .replace(/[\u0000-\u001f\u007f]/g, ' ')
    .trim();
}

/**
 * Parses an address list, honouring quotes, angle brackets, comments and group syntax.
 * Entries that are not addresses are dropped. Never fails.
 */
export function parseAddressList(value: string): string[] {
  const entries: string[] = [];
  let current = '';
  let quoted = false;
  let angle = false;
  let comment = 0;
  for (let i = 0; i < value.length; i++) {
    const c = value[i]!;
    if (comment > 0) {
      if (c === '\\') i++;
      else if (c === '(') comment++;
      else if (c === ')') {
        comment--;
        if (comment === 0) current += ' ';
      }
      continue;
    }
    if (quoted) {
      current += c;
      if (c === '\\' && i + 1 < value.length) current += value[++i];
      else if (c === '"') quoted = false;
      continue;
    }
    if (c === '"') quoted = true;
    else if (c === '(' && !angle) {
      comment = 1;
      continue;
    } else if (c === '<') angle = true;
    else if (c === '>') angle = false;
    else if (!angle && (c === ',' || c === ';')) {
      entries.push(current);
      current = '';
      continue;
    } else if (!angle && c === ':') {
      current = '';
      continue;
    }
    current += c;
  }
  entries.push(current);
  const out: string[] = [];
  for (const raw of entries) {
    const entry = raw.trim();
    if (entry === '') continue;
    const m = /^(.*)<([^<>\s]*@[^<>\s]*)>$/s.exec(entry);
    if (m) {
      out.push(displayForm(m[1]!, m[2]!));
    } else if (/^[^\s<>",;]*@[^\s<>",;]*$/.test(entry)) {
      out.push(entry);
    }
  }
  return out;
}

/**
 * Splits a typed recipient list at the commas that stand outside quotes, comments and angle
 * brackets. Every entry is kept as typed (trimmed), whether it is an address or not; empty
 * entries are dropped. This is the one splitter of the form, the suggestions, the counter,
 * the automatic copies and mail links.
 */
export function splitAddressList(value: string): string[] {
  const out: string[] = [];
  let start = 0;
  let quoted = false;
  let angle = false;
  let comment = 0;
  const push = (end: number): void => {
    const entry = value.slice(start, end).trim();
    if (entry !== '') out.push(entry);
  };
  for (let i = 0; i < value.length; i++) {
    const c = value[i]!;
    if (c === '\\' && (quoted || comment > 0)) {
      i++;
      continue;
    }
    if (comment > 0) {
      if (c === '(') comment++;
      else if (c === ')') comment--;
      continue;
    }
    if (quoted) {
      if (c === '"') quoted = false;
      continue;
    }
    if (c === '"') quoted = true;
    else if (c === '(') comment = 1;
    else if (c === '<') angle = true;
    else if (c === '>') angle = false;
    else if (c === ',' && !angle) {
      push(i);
      start = i + 1;
    }
  }
  push(value.length);
  return out;
}

/**
 * Display form of (name, address): the name cleaned, quoted when it holds specials, then the
 * address in angle brackets; the bare address without a name.
 */
export function displayForm(name: string | undefined, address: string): string {
  const clean = cleanName(name ?? '');
  if (clean === '') return address;
  const shown = /[()<>[\]:;\\,.@"]/.test(clean) ? `"${clean.replace(/(["\\])/g, '\\$1')}"` : clean;
  return `${shown} <${address}>`;
}

/** Splits one address: the text in the last angle brackets is the address, before it the name. */
export function splitAddress(text: string): AddressEntry {
  const close = text.lastIndexOf('>');
  const open = close < 0 ? -1 : text.lastIndexOf('<', close);
  if (open < 0) return { address: text.trim() };
  const address = text.slice(open + 1, close).trim();
  const name = cleanName(text.slice(0, open));
  return name === '' ? { address } : { address, name };
}

/** The key of an address: its bracketed part (or the whole text), lower-cased. */
export function addressKey(text: string): string {
  return splitAddress(text).address.toLowerCase();
}

/** The Sender header to show: only when it differs from every From address. */
export function senderToShow(sender: string | null | undefined, from: readonly string[]): string | null {
  if (sender === null || sender === undefined || sender.trim() === '') return null;
  const key = addressKey(sender);
  return from.some((f) => addressKey(f) === key) ? null : sender;
}

/** The parts of an account that own addresses. */
export interface OwnAddressSource {
  readonly address: string;
  readonly displayName?: string;
  readonly identity?: {
    readonly senderName?: string;
    readonly aliases?: readonly AddressEntry[];
  };
}

/** The account address with the identity's sender name, then each alias with its own name. */
export function ownAddresses(account: OwnAddressSource): AddressEntry[] {
  const name = account.identity?.senderName || account.displayName || '';
  const out: AddressEntry[] = [name ? { address: account.address, name } : { address: account.address }];
  for (const alias of account.identity?.aliases ?? []) {
    const aliasName = alias.name || name;
    out.push(aliasName ? { address: alias.address, name: aliasName } : { address: alias.address });
  }
  return out;
}

/** True when the address is one of the own addresses (compared lower-cased). */
export function isOwnAddress(address: string, own: readonly AddressEntry[]): boolean {
  const key = addressKey(address);
  return own.some((o) => o.address.toLowerCase() === key);
}

/** The first To or Cc address that is one of the aliases (for replies), or null. */
export function receivingAlias(
  to: readonly string[],
  cc: readonly string[],
  aliases: readonly AddressEntry[],
): AddressEntry | null {
  for (const candidate of [...to, ...cc]) {
    const key = addressKey(candidate);
    const alias = aliases.find((a) => a.address.toLowerCase() === key);
    if (alias !== undefined) return alias;
  }
  return null;
}

function domainOf(address: string): string {
  const at = address.lastIndexOf('@');
  return decodeDomain(at < 0 ? '' : address.slice(at + 1)).toLowerCase();
}

/** Recipients (lower-cased) whose domain is neither an own domain nor a subdomain of one. */
export function externalRecipients(recipients: readonly string[], ownDomains: readonly string[]): string[] {
  const own = ownDomains.map((d) => decodeDomain(d.trim()).toLowerCase()).filter((d) => d !== '');
  const out: string[] = [];
  for (const r of recipients) {
    const address = addressKey(r);
    const domain = domainOf(address);
    if (!own.some((d) => domain === d || domain.endsWith(`.${d}`))) out.push(address);
  }
  return out;
}

/** Number of distinct To and Cc addresses when 15 or more, else 0. */
export function visibleRecipientWarning(to: readonly string[], cc: readonly string[]): number {
  const n = new Set([...to, ...cc].map(addressKey)).size;
  return n >= 15 ? n : 0;
}

/** Keeps the first of each address (by key), in order. */
export function dedupeAddresses(list: readonly string[]): string[] {
  const seen = new Set<string>();
  return list.filter((a) => {
    const k = addressKey(a);
    if (seen.has(k)) return false;
    seen.add(k);
    return true;
  });
}

/** Valid and invalid entries of a typed list. */
export interface AddressTextResult {
  readonly valid: string[];
  readonly invalid: string[];
}

/** Alias text: one address per line; the account's own address and repeats are skipped. */
export function parseAliasText(text: string, accountAddress: string): AddressTextResult {
  const valid: string[] = [];
  const invalid: string[] = [];
  const seen = new Set([accountAddress.trim().toLowerCase()]);
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line === '') continue;
    if (!isValidAddress(line)) {
      invalid.push(line);
      continue;
    }
    const key = line.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    valid.push(line);
  }
  return { valid, invalid };
}

/** Recipient field text split at ",", ";" and line breaks; valid addresses kept once. */
export function parseRecipientField(text: string): AddressTextResult {
  const valid: string[] = [];
  const invalid: string[] = [];
  const seen = new Set<string>();
  for (const raw of text.split(/[,;\r\n]+/)) {
    const item = raw.trim();
    if (item === '') continue;
    if (!isValidAddress(item)) {
      invalid.push(item);
      continue;
    }
    const key = item.toLowerCase();
    if (!seen.has(key)) {
      seen.add(key);
      valid.push(item);
    }
  }
  return { valid, invalid };
}
