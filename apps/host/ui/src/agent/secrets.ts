// The secret store: a typed secret goes at once to the agent's store and only its reference is
// kept. Without an agent, an in-page store stands in for the page's life.
import type { AgentCall } from './call';

export interface SecretStore {
  /** Stores a secret and answers its reference. */
  setSecret(value: string): Promise<string>;
  deleteSecret(ref: string): Promise<void>;
  /** Only the in-page store reads secrets back; the agent-backed one refuses. */
  getSecret(ref: string): Promise<string>;
}

export class SecretNotFoundError extends Error {
  override readonly name = 'SecretNotFoundError';
  constructor(ref: string) {
    super(`Secret introuvable : "${ref}".`);
  }
}

export const SECRET_WRITE_ONLY = "Secret en écriture seule dans la coque : seul l'agent local le lit.";

export function agentSecretStore(call: AgentCall): SecretStore {
  return {
    async setSecret(value) {
      const answer = await call('setSecret', { value });
      const ref = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>)['ref'] : undefined;
      if (typeof ref !== 'string' || ref === '') throw new Error("Référence de secret absente de la réponse de l'agent local.");
      return ref;
    },
    async deleteSecret(ref) {
      await call('deleteSecret', { ref });
    },
    getSecret() {
      return Promise.reject(new Error(SECRET_WRITE_ONLY));
    },
  };
}

export function inPageSecretStore(): SecretStore {
  const values = new Map<string, string>();
  let counter = 0;
  return {
    async setSecret(value) {
      const ref = `secret-${++counter}`;
      values.set(ref, value);
      return ref;
    },
    async deleteSecret(ref) {
      values.delete(ref);
    },
    async getSecret(ref) {
      const value = values.get(ref);
      if (value === undefined) throw new SecretNotFoundError(ref);
      return value;
    },
  };
}

export function createSecretStore(call: AgentCall | undefined): SecretStore {
  return call ? agentSecretStore(call) : inPageSecretStore();
}

/** The reference of an account received from another device until its password is typed here. */
export const AWAITING_CREDENTIALS_REF = 'quillane:awaiting-credentials';

/** What may hold a secret reference. */
export interface SecretHolders {
  /** Registered accounts: their password, token and client-certificate references. */
  accounts?: readonly { account: { auth?: unknown; tls?: unknown } }[];
  /** The settings record: every member whose name ends in "SecretRef" (CardDAV, CalDAV, ...). */
  settings?: unknown;
  /** References a flow still holds (an open wizard, a sign-in under way). */
  pending?: Iterable<string>;
}

function collectRefs(value: unknown, into: Set<string>, depth = 0): void {
  if (depth > 8 || typeof value !== 'object' || value === null) return;
  for (const [key, v] of Object.entries(value)) {
    if (typeof v === 'string' && v !== '' && key.endsWith('SecretRef')) into.add(v);
    else collectRefs(v, into, depth + 1);
  }
}

/** Every reference held by the accounts, the settings and the flows under way. */
export function heldSecretRefs(holders: SecretHolders): Set<string> {
  const refs = new Set<string>(holders.pending ?? []);
  for (const entry of holders.accounts ?? []) {
    collectRefs({ auth: entry.account.auth, tls: entry.account.tls }, refs);
  }
  collectRefs(holders.settings, refs);
  return refs;
}

/**
 * For the areas that keep their own credentials (calendars, task lists, address books): a reference
 * stays while a mail account still uses it (a connection offered from a mail account can share its
 * secret) or while `others` says another area holds it.
 */
export function heldByAccountsOr(
  accounts: () => SecretHolders['accounts'],
  others: (ref: string) => boolean,
): (ref: string) => boolean {
  return (ref) => heldSecretRefs({ accounts: accounts() }).has(ref) || others(ref);
}

/**
 * Deletes a reference unless something still holds it; the awaiting marker is never deleted.
 * Every deletion of a secret goes through here. Answers whether it was deleted; a failed deletion
 * answers false (the agent keeps a secret nothing points to, which is harmless).
 */
export async function releaseSecret(
  store: Pick<SecretStore, 'deleteSecret'>,
  ref: string | null | undefined,
  holders: SecretHolders | (() => SecretHolders | Promise<SecretHolders>),
): Promise<boolean> {
  if (typeof ref !== 'string' || ref === '' || ref === AWAITING_CREDENTIALS_REF) return false;
  try {
    const found = typeof holders === 'function' ? await holders() : holders;
    if (heldSecretRefs(found).has(ref)) return false;
    await store.deleteSecret(ref);
    return true;
  } catch {
    return false;
  }
}
