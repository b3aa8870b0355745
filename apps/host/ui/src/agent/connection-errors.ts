// The kind of a connection failure reported by the agent, read from the error's code (upper-cased)
// or its message (lower-cased). Shared by the account checks and by sending, which queues a
// message only when the server could not be reached.

export type ConnectionErrorKind = 'token-not-offered' | 'host-unreachable' | 'timeout' | 'tls-certificate-untrusted' | 'auth-failed' | 'unknown';

export function connectionErrorKind(error: unknown): ConnectionErrorKind {
  if (typeof error !== 'object' || error === null) return 'unknown';
  const rec = error as Record<string, unknown>;
  const code = typeof rec['code'] === 'string' ? rec['code'].toUpperCase() : '';
  const message = typeof rec['message'] === 'string' ? rec['message'].toLowerCase() : '';
  const has = (...words: string[]): boolean => words.some((w) => message.includes(w));
  if (code === 'ETOKENNOTOFFERED' || message.startsWith('etokennotoffered')) return 'token-not-offered';
  const unreachable = ['ENOTFOUND', 'ECONNREFUSED', 'EAI_AGAIN', 'EHOSTUNREACH'];
  if (unreachable.includes(code) || has(...unreachable.map((w) => w.toLowerCase()))) return 'host-unreachable';
  if (code === 'ETIMEDOUT' || code === 'ESOCKETTIMEDOUT' || has('timed out', 'timeout')) return 'timeout';
  const certificates = ['CERT_HAS_EXPIRED', 'UNABLE_TO_VERIFY_LEAF_SIGNATURE', 'DEPTH_ZERO_SELF_SIGNED_CERT', 'SELF_SIGNED_CERT_IN_CHAIN'];
  if (certificates.includes(code) || has('certificate') || (has('tls') && has('trust'))) return 'tls-certificate-untrusted';
  if (has('auth', 'login', 'password', 'credentials', 'invalid_grant')) return 'auth-failed';
  return 'unknown';
}

/** True when the server could not be reached: the message may wait and be sent again later. */
export function serverUnreachable(error: unknown): boolean {
  const kind = connectionErrorKind(error);
  return kind === 'host-unreachable' || kind === 'timeout';
}
