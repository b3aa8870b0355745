// One reading of an address for every list decision (VIP, categories, screener, own addresses):
// the mail format library's, so a display name that looks like an address never passes for one.
import { addressKey } from '../format/addresses';

const MEMO_LIMIT = 50_000;
const memo = new Map<string, string>();

/** The address part of `text` (last angle brackets, else the whole text), trimmed and lower-cased. */
export function normalizeAddress(text: string): string {
  const known = memo.get(text);
  if (known !== undefined) return known;
  const key = addressKey(text).trim();
  if (memo.size >= MEMO_LIMIT) memo.clear();
  memo.set(text, key);
  return key;
}

/** Own addresses as the list compares them: trimmed, lower-cased, empty ones dropped. */
export function normalizeOwnAddresses(list: readonly string[] | undefined): Set<string> {
  const out = new Set<string>();
  for (const a of list ?? []) {
    const n = typeof a === 'string' ? normalizeAddress(a) : '';
    if (n) out.add(n);
  }
  return out;
}
