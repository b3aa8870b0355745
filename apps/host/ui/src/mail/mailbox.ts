// Which mailbox the mail view shows: the target and the open-mailbox key, from the chosen id and
// the registered accounts. Plain functions, no document.
import { UNIFIED_ID } from '../frame/last-view';

export const AWAITING_CREDENTIALS = 'quillane:awaiting-credentials';

export interface AccountLike {
  account: { id: string; displayName?: string; email?: string; auth?: { passwordSecretRef?: string } };
  includeInUnifiedInbox?: boolean;
}

export type Target = { kind: 'placeholder' } | { kind: 'account'; id: string } | { kind: 'unified'; ids: string[] };

export function awaitingCredentials(entry: AccountLike): boolean {
  return entry.account.auth?.passwordSecretRef === AWAITING_CREDENTIALS;
}

/**
 * The target for `chosen` among `accounts` (registration order): "*unified*" gives the unified
 * inbox when two or more accounts take part, else the last registered account, else the
 * placeholder; a registered id gives that account; anything else the last registered account.
 */
export function chooseTarget(chosen: string | undefined, accounts: readonly AccountLike[]): Target {
  const last = accounts[accounts.length - 1];
  const fallback: Target = last ? { kind: 'account', id: last.account.id } : { kind: 'placeholder' };
  if (chosen === UNIFIED_ID) {
    const ids = accounts.filter((a) => a.includeInUnifiedInbox !== false).map((a) => a.account.id);
    if (ids.length >= 2) return { kind: 'unified', ids };
    if (ids.length === 1) return { kind: 'account', id: ids[0]! };
    return fallback;
  }
  if (chosen !== undefined && accounts.some((a) => a.account.id === chosen)) return { kind: 'account', id: chosen };
  return fallback;
}

/** The open-mailbox key: equal keys mean the same mailbox is already shown. */
export function openMailboxKey(target: Target, role: string, awaiting: readonly string[]): string {
  const base = target.kind === 'unified' ? `${UNIFIED_ID}:${role}:${target.ids.join(',')}` : target.kind === 'account' ? target.id : 'demo';
  return awaiting.length ? `${base}|à-ouvrir:${awaiting.join(',')}` : base;
}

/** The account ids a target shows (none for the placeholder). */
export function shownIds(target: Target): string[] {
  return target.kind === 'unified' ? [...target.ids] : target.kind === 'account' ? [target.id] : [];
}
