// What went wrong with a connection, from a thrown error (the one classification that sending
// uses too), and what the server's mechanisms allow for a token sign-in.
export { connectionErrorKind, type ConnectionErrorKind } from '../../agent/connection-errors';

export type TokenSignInSupport =
  | { kind: 'token'; mechanism: 'OAUTHBEARER' | 'XOAUTH2' }
  | { kind: 'password'; reason: 'token-not-offered'; mechanisms: string[] }
  | { kind: 'unknown' };

/** What the server's IMAP mechanisms allow ("XOAUTH" counts as "XOAUTH2"). */
export function tokenSignInSupport(answer: unknown): TokenSignInSupport {
  if (typeof answer !== 'object' || answer === null || (answer as { ok?: unknown }).ok !== true) return { kind: 'unknown' };
  const raw = (answer as { mechanisms?: unknown }).mechanisms;
  const mechanisms = (Array.isArray(raw) ? raw : [])
    .filter((m): m is string => typeof m === 'string')
    .map((m) => m.trim().toUpperCase())
    .map((m) => (m === 'XOAUTH' ? 'XOAUTH2' : m));
  for (const mechanism of ['OAUTHBEARER', 'XOAUTH2'] as const) if (mechanisms.includes(mechanism)) return { kind: 'token', mechanism };
  return { kind: 'password', reason: 'token-not-offered', mechanisms };
}
