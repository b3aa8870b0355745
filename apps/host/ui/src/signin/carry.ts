// Without an agent the page itself goes to the identity service and comes back as a new page, so
// the pending login request (state, nonce, PKCE verifier) is kept in the tab's session storage
// for that trip only: written at the start of a login, removed as soon as it is read, and refused
// when older than ten minutes. Nothing else of sign-in is written to page storage.
import type { LoginRequest } from '../agent/signin';

export const PENDING_LOGIN_KEY = 'quillane.signin.pending';
export const PENDING_LOGIN_MAX_AGE_MS = 10 * 60 * 1000;

/** The page storage the carry uses (the tab's session storage in the page). */
export interface CarryStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface PendingCarry {
  /** Keeps the request for the return; storage failures are ignored (the return then fails). */
  keep(request: LoginRequest): void;
  /** The kept request, removed at once; null when absent, unreadable or too old. */
  take(): LoginRequest | null;
}

export function pendingCarry(storage: CarryStorage | undefined, now: () => number = Date.now): PendingCarry {
  return {
    keep(request) {
      try {
        storage?.setItem(PENDING_LOGIN_KEY, JSON.stringify({ at: now(), request }));
      } catch {
        // No storage: the login can still start, its return will find no request.
      }
    },
    take() {
      let text: string | null = null;
      try {
        text = storage?.getItem(PENDING_LOGIN_KEY) ?? null;
        storage?.removeItem(PENDING_LOGIN_KEY);
      } catch {
        return null;
      }
      if (text === null) return null;
      try {
        const kept = JSON.parse(text) as { at?: unknown; request?: Record<string, unknown> } | null;
        const at = kept?.at;
        const request = kept?.request;
        if (typeof at !== 'number' || !(now() - at >= 0 && now() - at <= PENDING_LOGIN_MAX_AGE_MS)) return null;
        if (!request || typeof request['authorizationUrl'] !== 'string') return null;
        return request as LoginRequest;
      } catch {
        return null;
      }
    },
  };
}

/** The tab's session storage, or undefined when the page has none or may not use it. */
export function tabStorage(scope: object): CarryStorage | undefined {
  try {
    const storage = (scope as { sessionStorage?: CarryStorage }).sessionStorage;
    return storage && typeof storage.getItem === 'function' ? storage : undefined;
  } catch {
    return undefined;
  }
}
