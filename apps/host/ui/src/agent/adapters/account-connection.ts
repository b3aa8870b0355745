// Connecting an account to the agent: the parameters of addAccount built from the account record.
import type { AgentCall } from '../call';

export interface AccountAuth {
  kind: string;
  username?: string;
  passwordSecretRef?: string;
  tokenSecretRef?: string;
}

/** The account as the registry keeps it (only the members read here). */
export interface ConnectableAccount {
  id: string;
  type?: string;
  email: string;
  endpoints: Record<string, unknown>;
  tls: Record<string, unknown>;
  auth: AccountAuth;
  protocol?: string;
  ewsUrl?: string;
  pop3DeleteAfterFetch?: boolean;
  sharedMailbox?: boolean;
}

/** Credentials by kind: references only, never a secret. */
export function credentialsByKind(auth: AccountAuth): Record<string, string> {
  if (auth.kind === 'pro-sante-connect') return pick({ tokenSecretRef: auth.tokenSecretRef });
  if (auth.kind === 'oauth2') return pick({ username: auth.username, tokenSecretRef: auth.tokenSecretRef });
  return pick({ username: auth.username, passwordSecretRef: auth.passwordSecretRef });
}

function pick(members: Record<string, string | undefined>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(members)) if (typeof v === 'string' && v !== '') out[k] = v;
  return out;
}

export function addAccountParams(account: ConnectableAccount): Record<string, unknown> {
  const params: Record<string, unknown> = {
    accountId: account.id,
    fromAddress: account.email,
    username: account.auth.username || account.email,
    ...credentialsByKind(account.auth),
    endpoints: account.endpoints,
    tls: account.type === 'mssante' ? { ...account.tls, trustAnchors: 'igc-sante' } : account.tls,
  };
  if (account.type !== 'mssante') {
    if (account.protocol === 'exchange') {
      params['protocol'] = 'exchange';
      if (account.sharedMailbox) params['graphSharedMailbox'] = account.email;
    } else if (account.protocol === 'ews') {
      params['protocol'] = 'ews';
      params['ewsUrl'] = account.ewsUrl;
      if (account.sharedMailbox) params['ewsSharedMailbox'] = account.email;
    } else if (account.protocol === 'pop3') {
      params['protocol'] = 'pop3';
      if (account.pop3DeleteAfterFetch) params['pop3DeleteAfterFetch'] = true;
    }
  }
  return params;
}

/** Connects an account; answers whether the agent reports it online. Fails with the agent's text. */
export async function connectAccount(call: AgentCall, account: ConnectableAccount): Promise<boolean> {
  const answer = await call('addAccount', addAccountParams(account));
  return typeof answer === 'object' && answer !== null && (answer as Record<string, unknown>)['online'] === true;
}

/**
 * One connection per account for the page's life: the first request calls addAccount, later ones
 * share its promise; a failure is forgotten so that the next request tries again.
 */
export class AccountConnections {
  private readonly pending = new Map<string, Promise<boolean>>();

  constructor(private readonly call: AgentCall) {}

  connect(account: ConnectableAccount): Promise<boolean> {
    const known = this.pending.get(account.id);
    if (known) return known;
    const attempt = connectAccount(this.call, account);
    this.pending.set(account.id, attempt);
    attempt.catch(() => {
      if (this.pending.get(account.id) === attempt) this.pending.delete(account.id);
    });
    return attempt;
  }

  /** True while `promise` is the account's current connection. */
  isCurrent(accountId: string, promise: Promise<boolean>): boolean {
    return this.pending.get(accountId) === promise;
  }

  /** Forgets an account that is no longer registered and tells the agent; never rejects. */
  forget(accountId: string): Promise<void> {
    this.pending.delete(accountId);
    return this.call('removeAccount', { accountId }).then(() => undefined, () => undefined);
  }
}

/** The page's shared connections when the client has them, else a connection of its own. */
export function connectOnce(connections: AccountConnections | undefined, call: AgentCall, account: ConnectableAccount): Promise<boolean> {
  return connections ? connections.connect(account) : connectAccount(call, account);
}

/** Takes an account out of the agent, and out of the shared connections when there are. */
export function disconnect(connections: AccountConnections | undefined, call: AgentCall, accountId: string): Promise<void> {
  return connections ? connections.forget(accountId) : call('removeAccount', { accountId }).then(() => undefined, () => undefined);
}
