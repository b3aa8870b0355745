// The account record as the registry keeps it, and the identifier of a new account.
import { makeIdentifier } from '../../mail/format';
import type { TlsMode } from './deployment';
import type { Endpoints } from './presets';

export type { Endpoints } from './presets';
export type { TlsMode } from './deployment';

export interface AccountTls {
  mode: string;
  minVersion: 'TLS1.2';
  rejectUnauthorized: boolean;
  clientCertificateSecretRef?: string;
  trustAnchors?: 'igc-sante';
}

export type AccountAuth =
  | { kind: 'password'; username?: string; passwordSecretRef: string }
  | { kind: 'oauth2'; username: string; tokenSecretRef: string }
  | { kind: 'pro-sante-connect'; tokenSecretRef: string };

export type AccountProtocol = 'exchange' | 'ews' | 'pop3';

export type Account = {
  id: string;
  type: 'imap' | 'mssante';
  displayName: string;
  email: string;
  endpoints: Endpoints;
  tls: AccountTls;
  auth: AccountAuth;
  provider?: string;
  protocol?: AccountProtocol;
  ewsUrl?: string;
  pop3DeleteAfterFetch?: true;
  sharedMailbox?: true;
  meetingResponse?: true;
  operatorName?: string;
  identitePro?: { rpps?: string; adeli?: string };
};

/** What the forms hand to validation: the TLS settings and auth members may be partial. */
export type AccountDraft = Omit<Account, 'tls' | 'auth' | 'endpoints'> & {
  endpoints: { imapHost?: unknown; imapPort?: unknown; smtpHost?: unknown; smtpPort?: unknown };
  tls?: { mode?: string; rejectUnauthorized?: boolean; clientCertificateSecretRef?: string };
  auth: { kind: string; username?: string; passwordSecretRef?: string; tokenSecretRef?: string };
};

export function newAccountId(): string {
  return makeIdentifier('account');
}

export const TLS_MODES: readonly TlsMode[] = ['implicit-tls', 'starttls'];

/** The secret references an account holds (password or token, and a client certificate). */
export function accountSecretRefs(account: { auth?: unknown; tls?: unknown }): string[] {
  const refs: string[] = [];
  const auth = (account.auth ?? {}) as Record<string, unknown>;
  const tls = (account.tls ?? {}) as Record<string, unknown>;
  for (const v of [auth['passwordSecretRef'], auth['tokenSecretRef'], tls['clientCertificateSecretRef']]) {
    if (typeof v === 'string' && v !== '') refs.push(v);
  }
  return refs;
}
