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
