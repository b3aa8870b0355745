// What went wrong with a connection, from a thrown error: one classification for the account
// forms and for sending.

export type ConnectionErrorKind = 'token-not-offered' | 'host-unreachable' | 'timeout' | 'tls-certificate-untrusted' | 'auth-failed' | 'unknown';

const UNREACHABLE = ['ENOTFOUND', 'ECONNREFUSED', 'EAI_AGAIN', 'EHOSTUNREACH'];
const TIMEOUT = ['ETIMEDOUT', 'ESOCKETTIMEDOUT'];
const UNTRUSTED = ['CERT_HAS_EXPIRED', 'UNABLE_TO_VERIFY_LEAF_SIGNATURE', 'DEPTH_ZERO_SELF_SIGNED_CERT', 'SELF_SIGNED_CERT_IN_CHAIN'];

/** The kind of a connection failure from its `code` (upper-cased) or its message (lower-cased). */
export function connectionErrorKind(error: unknown): ConnectionErrorKind {
  if (typeof error !== 'object' || error === null) return 'unknown';
  const e = error as { code?: unknown; message?: unknown };
  const code = typeof e.code === 'string' ? e.code.toUpperCase() : '';
  const message = typeof e.message === 'string' ? e.message.toLowerCase() : '';
  if (code === 'ETOKENNOTOFFERED' || message.startsWith('etokennotoffered')) return 'token-not-offered';
  if (UNREACHABLE.includes(code) || UNREACHABLE.some((w) => message.includes(w.toLowerCase()))) return 'host-unreachable';
  if (TIMEOUT.includes(code) || message.includes('timed out') || message.includes('timeout')) return 'timeout';
  if (UNTRUSTED.includes(code) || message.includes('certificate') || (message.includes('tls') && message.includes('trust'))) {
    return 'tls-certificate-untrusted';
  }
  if (['auth', 'login', 'password', 'credentials', 'invalid_grant'].some((w) => message.includes(w))) return 'auth-failed';
  return 'unknown';
}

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
