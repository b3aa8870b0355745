// Listing a folder: the first page of each account (500), the whole folder fetched afterwards in
// pages of 300 walked by cursor, and the merges that keep what changed meanwhile. Plain functions
// over summaries; the mailbox controller calls the agent and checks that its load is still current.
import type { MessageSummary } from '../../agent/mail-types';

export const FIRST_PAGE = 500;
export const PAGE = 300;
/** Summaries prepared per slice before the page gets a turn. */
export const WARM_SLICE = 1000;
/** The reason a background fetch gives up when a newer load or another folder took its place. */
export const REPLACED = 'chargement remplacé';

export type Listed = MessageSummary & { accountId: string };

const keyOf = (m: Listed): string => `${m.accountId}\u0000${m.id}`;
const instant = (m: MessageSummary): number => Date.parse(m.date) || 0;

/** Newest first; equal dates keep their order. Each date is read once. */
export function sortByDateDesc<T extends MessageSummary>(list: readonly T[]): T[] {
  const keyed = list.map((m, i) => ({ m, t: instant(m), i }));
  keyed.sort((a, b) => b.t - a.t || a.i - b.i);
  return keyed.map((k) => k.m);
}

export interface AccountPage {
  accountId: string;
  messages: readonly MessageSummary[];
}

export interface PreviousListing {
  /** The folder (and search) the listing was of. */
  folderKey: string;
  complete: boolean;
  messages: readonly Listed[];
}

export interface FirstListing {
  messages: Listed[];
  /** Accounts whose folder has more than the first page: fetched whole in the background. */
  partial: string[];
}

/**
 * The listing from each account's first page. An account that gave the whole page is partial,
 * unless the caller named the ids it just touched and the previous listing of the same folder was
 * complete: then that listing's older messages of the account (older than the oldest fetched)
 * are appended, provided none was touched, and the account counts as complete.
 */
export function firstListing(pages: readonly AccountPage[], folderKey: string, previous: PreviousListing | null, touched: ReadonlySet<string> | null): FirstListing {
  const messages: Listed[] = [];
  const partial: string[] = [];
  const reuse = touched !== null && previous !== null && previous.complete && previous.folderKey === folderKey;
  for (const { accountId, messages: page } of pages) {
    for (const m of page) messages.push({ ...m, accountId });
    if (page.length < FIRST_PAGE) continue;
    if (reuse) {
      const oldest = Math.min(...page.map(instant));
      const fetched = new Set(page.map((m) => m.id));
      const older = previous.messages.filter((m) => m.accountId === accountId && !fetched.has(m.id) && instant(m) < oldest);
      if (!older.some((m) => touched.has(m.id))) {
        messages.push(...older);
        continue;
      }
    }
    partial.push(accountId);
  }
  return { messages: sortByDateDesc(messages), partial };
}

/**
 * A refresh's listing: the fetched pages replace what they cover; of an account whose page was
 * full, the known messages older than its oldest fetched one stay.
 */
export function refreshedListing(pages: readonly AccountPage[], known: readonly Listed[]): Listed[] {
  const messages: Listed[] = [];
  for (const { accountId, messages: page } of pages) {
    for (const m of page) messages.push({ ...m, accountId });
    if (page.length < FIRST_PAGE) continue;
    const oldest = Math.min(...page.map(instant));
    const fetched = new Set(page.map((m) => m.id));
    messages.push(...known.filter((m) => m.accountId === accountId && !fetched.has(m.id) && instant(m) < oldest));
  }
  return sortByDateDesc(messages);
}

/**
 * The whole folder in pages of 300, each page asked after the last id of the one before, until a
 * page is short, brings no new id or has no last id. `current` is asked after every page: false
 * ends the walk with the error "chargement remplacé".
 */
export async function fetchWholeFolder(
  list: (options: { limit: number; cursor?: string }) => Promise<readonly MessageSummary[]>,
  current: () => boolean,
): Promise<MessageSummary[]> {
  const out: MessageSummary[] = [];
  const seen = new Set<string>();
  let cursor: string | undefined;
  for (;;) {
    const page = await list(cursor === undefined ? { limit: PAGE } : { limit: PAGE, cursor });
    if (!current()) throw new Error(REPLACED);
    let fresh = 0;
    for (const m of page) {
      if (seen.has(m.id)) continue;
      seen.add(m.id);
      out.push(m);
      fresh++;
    }
    const last = page[page.length - 1]?.id;
    if (page.length < PAGE || fresh === 0 || typeof last !== 'string' || last === '') return out;
    cursor = last;
  }
}

/**
 * The current list after the whole folder came: the full listing's messages take the place of the
 * partial listing's, except that a message in the current list keeps its current version and one
 * that left the current list since the partial listing stays out; messages only in the current
 * list stay.
 */
export function mergeWholeFolder(partial: readonly Listed[], current: readonly Listed[], full: readonly Listed[]): Listed[] {
  const now = new Map(current.map((m) => [keyOf(m), m]));
  const before = new Set(partial.map(keyOf));
  const out: Listed[] = [];
  const inFull = new Set<string>();
  for (const m of full) {
    const k = keyOf(m);
    inFull.add(k);
    const kept = now.get(k);
    if (kept) out.push(kept);
    else if (!before.has(k)) out.push(m);
  }
  for (const m of current) if (!inFull.has(keyOf(m))) out.push(m);
  return sortByDateDesc(out);
}
