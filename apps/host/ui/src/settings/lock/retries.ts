// The failed-attempt record kept across reloads under "quillane.appLock.retries", and the wait
// after each failure: none before the fifth, then 30 s doubling up to 900 s.
import type { KeyValueStorage } from '../../socle/storage';

export const RETRIES_KEY = 'quillane.appLock.retries';
export const MAX_WAIT_SECONDS = 900;

export interface Retries {
  failures: number;
  blockedUntil: number;
}

export function readRetries(storage: KeyValueStorage | null | undefined): Retries {
  let raw: unknown = null;
  try {
    const text = storage?.getItem(RETRIES_KEY);
    raw = text ? JSON.parse(text) : null;
  } catch {
    raw = null;
  }
  const r = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  const failures = typeof r['failures'] === 'number' && Number.isFinite(r['failures']) && r['failures'] > 0 ? Math.floor(r['failures']) : 0;
  const blockedUntil = typeof r['blockedUntil'] === 'number' && Number.isFinite(r['blockedUntil']) ? r['blockedUntil'] : 0;
  return { failures, blockedUntil };
}

export function writeRetries(storage: KeyValueStorage | null | undefined, retries: Retries): void {
  try {
    storage?.setItem(RETRIES_KEY, JSON.stringify(retries));
  } catch {
    // A full or refused storage only loses the throttle's memory across reloads.
  }
}

/** Seconds to wait after the n-th consecutive failure. */
export function waitAfterFailures(n: number): number {
  if (n < 5) return 0;
  return Math.min(MAX_WAIT_SECONDS, 30 * 2 ** Math.min(n - 5, 10));
}
