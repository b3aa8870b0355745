// The session record and the sign-in clients' common interface.
import type { SignInConfig } from './config';

export interface SessionIdentity {
  subject: string;
  email?: string;
  emailVerified?: boolean;
  displayName?: string;
}

export interface SessionRecord {
  identity: SessionIdentity;
  accessTokenRef: string;
  refreshTokenRef?: string;
  idTokenRef: string;
  idpSessionId?: string;
  /** Expiry of the access token, in milliseconds since the epoch. */
  expiresAt: number;
  [member: string]: unknown;
}

/** The login request; the page reads `authorizationUrl` and hands the whole request back. */
export interface LoginRequest {
  authorizationUrl: string;
  state?: string;
  codeVerifier?: string;
  nonce?: string;
  [member: string]: unknown;
}

export interface Callback {
  code: string;
  state: string;
}

export interface SignInClient {
  beginLogin(config: SignInConfig): Promise<LoginRequest>;
  completeLogin(config: SignInConfig, request: LoginRequest, callback: Callback): Promise<SessionRecord>;
  refreshSession(config: SignInConfig, session: SessionRecord): Promise<SessionRecord>;
  /** True when a failure is the identity service refusing the tokens. */
  isRefusal(error: unknown): boolean;
}

export function readSession(value: unknown): SessionRecord | null {
  if (typeof value !== 'object' || value === null) return null;
  const v = value as Record<string, unknown>;
  const identity = v['identity'];
  if (typeof identity !== 'object' || identity === null) return null;
  const expiresAt = typeof v['expiresAt'] === 'number' ? v['expiresAt'] : typeof v['expiresAt'] === 'string' ? Date.parse(v['expiresAt']) : NaN;
  return { ...(v as SessionRecord), expiresAt: Number.isFinite(expiresAt) ? expiresAt : 0 };
}
