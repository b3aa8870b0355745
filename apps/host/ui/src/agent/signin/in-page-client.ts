// The in-page OpenID Connect client with PKCE, for a page without an agent: discovery, the
// authorization address, the code exchange with the ID token checked (RS256 or ES256 only), and
// renewal. Tokens go to the secret store at once; the session keeps references.
import { decodeBase64, encodeBase64 } from '../base64';
import type { SecretStore } from '../secrets';
import type { SignInConfig } from './config';
import { TarnekAuthStateMismatchError, TarnekIdTokenValidationError, TarnekTokenExchangeError } from './errors';
import type { Callback, LoginRequest, SessionRecord, SignInClient } from './session';

type Fetch = (input: string, init?: { method?: string; headers?: Record<string, string>; body?: string }) => Promise<{
  ok: boolean;
  status: number;
  json(): Promise<unknown>;
}>;

export interface InPageClientParts {
  fetch?: Fetch;
  crypto?: Crypto;
  secrets: SecretStore;
  now?: () => number;
}

interface Discovery {
  issuer: string;
  authorization_endpoint: string;
  token_endpoint: string;
  jwks_uri: string;
}

type Rec = Record<string, unknown>;

export function base64url(bytes: Uint8Array): string {
  return encodeBase64(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64url(text: string): Uint8Array<ArrayBuffer> {
  return decodeBase64(text.replace(/-/g, '+').replace(/_/g, '/'));
}

const utf8 = new TextEncoder();

function idTokenError(message: string): never {
  throw new TarnekIdTokenValidationError(message);
}

function jsonPart(part: string): Rec {
  try {
    const v: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(fromBase64url(part)));
    if (typeof v === 'object' && v !== null && !Array.isArray(v)) return v as Rec;
  } catch {
    // Falls through to the refusal below.
  }
  return idTokenError("Jeton d'identité malformé (JWT à 3 parties attendu).");
}

const ERROR_CODE = /^[a-z][a-z0-9_]{0,63}$/;

async function exchangeFailure(res: { status: number; json(): Promise<unknown> }): Promise<never> {
  let code: string | undefined;
  try {
    const body = (await res.json()) as Rec | null;
    if (typeof body?.['error'] === 'string' && ERROR_CODE.test(body['error'])) code = body['error'];
  } catch {
    // No readable body: the status alone.
  }
  throw new TarnekTokenExchangeError(res.status, code);
}

function form(fields: Record<string, string>): string {
  return Object.entries(fields)
    .map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(v)}`)
    .join('&');
}

export function inPageSignInClient(parts: InPageClientParts): SignInClient {
  const now = parts.now ?? Date.now;

  function tools(): { fetch: Fetch; crypto: Crypto } {
    const f = parts.fetch ?? (typeof fetch === 'function' ? (fetch as unknown as Fetch) : undefined);
    if (!f) throw new Error("Aucune implémentation fetch disponible pour l'adaptateur Tarnek HTTP.");
    const c = parts.crypto ?? (globalThis.crypto?.subtle ? globalThis.crypto : undefined);
    if (!c?.subtle) throw new Error("Aucune implémentation Web Crypto disponible pour l'adaptateur Tarnek HTTP.");
    // Called as a plain function: WebKit refuses a Window.fetch whose receiver is not the window,
    // which `t.fetch(…)` on this record would otherwise be.
    return { fetch: (input, init) => f(input, init), crypto: c };
  }

  async function discover(config: SignInConfig, f: Fetch): Promise<Discovery> {
    const res = await f(`${config.issuerUrl.replace(/\/+$/, '')}/.well-known/openid-configuration`);
    if (!res.ok) throw new Error(`Découverte OIDC Tarnek échouée (statut ${res.status}).`);
    const doc = (await res.json().catch(() => null)) as Rec | null;
    const fields = ['issuer', 'authorization_endpoint', 'token_endpoint', 'jwks_uri'] as const;
    if (!doc || fields.some((k) => typeof doc[k] !== 'string' || doc[k] === '')) {
      throw new Error('Document de découverte OIDC Tarnek incomplet (champs requis manquants).');
    }
    return doc as unknown as Discovery;
  }

  async function postToken(f: Fetch, endpoint: string, fields: Record<string, string>): Promise<{ body: Rec; status: number }> {
    const res = await f(endpoint, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded' },
      body: form(fields),
    });
    if (!res.ok) await exchangeFailure(res);
    const body = (await res.json().catch(() => null)) as Rec | null;
    if (!body) throw new TarnekTokenExchangeError(res.status);
    return { body, status: res.status };
  }

  async function verifyIdToken(token: string, d: Discovery, config: SignInConfig, nonce: string | undefined, t: { fetch: Fetch; crypto: Crypto }): Promise<Rec> {
    const pieces = token.split('.');
    if (pieces.length !== 3) idTokenError("Jeton d'identité malformé (JWT à 3 parties attendu).");
    const [h, p, s] = pieces as [string, string, string];
    const header = jsonPart(h);
    const alg = header['alg'];
    if (typeof alg !== 'string' || alg === '') idTokenError("Jeton d'identité sans algorithme de signature déclaré.");
    if (alg !== 'RS256' && alg !== 'ES256') idTokenError(`Algorithme de signature refusé : "${alg}" (seuls RS256/ES256 sont acceptés).`);
    const res = await t.fetch(d.jwks_uri);
    if (!res.ok) idTokenError(`Impossible de récupérer les clés de signature Tarnek (statut ${res.status}).`);
    const jwks = (await res.json().catch(() => null)) as Rec | null;
    const keys = Array.isArray(jwks?.['keys']) ? (jwks!['keys'] as Rec[]) : [];
    const kid = header['kid'];
    const jwk = typeof kid === 'string' ? keys.find((k) => k?.['kid'] === kid) : keys[0];
    if (!jwk) idTokenError('Clé de signature Tarnek introuvable (kid inconnu du jeu JWKS publié).');
    const algorithm = alg === 'RS256' ? { name: 'RSASSA-PKCS1-v1_5', hash: 'SHA-256' } : { name: 'ECDSA', namedCurve: 'P-256' };
    let valid = false;
    try {
      const key = await t.crypto.subtle.importKey('jwk', jwk as JsonWebKey, algorithm, false, ['verify']);
      const verifyWith = alg === 'RS256' ? { name: 'RSASSA-PKCS1-v1_5' } : { name: 'ECDSA', hash: 'SHA-256' };
      valid = await t.crypto.subtle.verify(verifyWith, key, fromBase64url(s), utf8.encode(`${h}.${p}`));
    } catch {
      valid = false;
    }
    if (!valid) idTokenError("Signature du jeton d'identité invalide — rejeté (règle n°1 QUILLANE).");
    const claims = jsonPart(p);
    if (claims['iss'] !== d.issuer) idTokenError(`Émetteur inattendu dans le jeton d'identité : "${String(claims['iss'])}".`);
    const aud = claims['aud'];
    if (!(aud === config.clientId || (Array.isArray(aud) && aud.includes(config.clientId)))) {
      idTokenError("Jeton d'identité émis pour un autre client (`aud` ne correspond pas).");
    }
    if (typeof claims['exp'] !== 'number' || !(claims['exp'] * 1000 > now())) idTokenError("Jeton d'identité expiré.");
    if (claims['nonce'] !== nonce) idTokenError("Jeton d'identité rejeté : `nonce` ne correspond pas (protection anti-rejeu).");
    if (typeof claims['sub'] !== 'string' || claims['sub'] === '') idTokenError("Jeton d'identité sans sujet (`sub`).");
    return claims;
  }

  return {
    async beginLogin(config): Promise<LoginRequest> {
      const t = tools();
      const d = await discover(config, t.fetch);
      const random = (n: number) => base64url(t.crypto.getRandomValues(new Uint8Array(n)));
      const codeVerifier = random(32);
      const state = random(16);
      const nonce = random(16);
      const challenge = base64url(new Uint8Array(await t.crypto.subtle.digest('SHA-256', utf8.encode(codeVerifier))));
      const query = form({
        response_type: 'code',
        client_id: config.clientId,
        redirect_uri: config.redirectUri,
        scope: (config.scopes.length > 0 ? config.scopes : ['openid', 'email', 'profile']).join(' '),
        state,
        nonce,
        code_challenge: challenge,
        code_challenge_method: 'S256',
      });
      return { authorizationUrl: `${d.authorization_endpoint}?${query}`, state, codeVerifier, nonce };
    },

    async completeLogin(config, request, callback: Callback): Promise<SessionRecord> {
      const t = tools();
      const d = await discover(config, t.fetch);
      if (callback.state !== request.state) throw new TarnekAuthStateMismatchError();
      const { body, status } = await postToken(t.fetch, d.token_endpoint, {
        grant_type: 'authorization_code',
        code: callback.code,
        redirect_uri: config.redirectUri,
        client_id: config.clientId,
        code_verifier: String(request.codeVerifier ?? ''),
      });
      if (typeof body['access_token'] !== 'string' || typeof body['id_token'] !== 'string' || typeof body['expires_in'] !== 'number') {
        throw new TarnekTokenExchangeError(status);
      }
      const claims = await verifyIdToken(body['id_token'], d, config, request.nonce, t);
      const session: SessionRecord = {
        identity: {
          subject: claims['sub'] as string,
          ...(typeof claims['email'] === 'string' ? { email: claims['email'] } : {}),
          ...(typeof claims['email_verified'] === 'boolean' ? { emailVerified: claims['email_verified'] } : {}),
          ...(typeof claims['name'] === 'string' ? { displayName: claims['name'] } : {}),
        },
        accessTokenRef: await parts.secrets.setSecret(body['access_token']),
        idTokenRef: await parts.secrets.setSecret(body['id_token']),
        expiresAt: now() + body['expires_in'] * 1000,
      };
      if (typeof body['refresh_token'] === 'string') session.refreshTokenRef = await parts.secrets.setSecret(body['refresh_token']);
      const sid = claims['sid'];
      if (typeof sid === 'string' && sid.length >= 1 && sid.length <= 256) session.idpSessionId = sid;
      return session;
    },

    async refreshSession(config, session): Promise<SessionRecord> {
      if (!session.refreshTokenRef) throw new Error('Session Tarnek sans jeton de rafraîchissement — reconnexion complète requise.');
      const t = tools();
      const d = await discover(config, t.fetch);
      const { body, status } = await postToken(t.fetch, d.token_endpoint, {
        grant_type: 'refresh_token',
        refresh_token: await parts.secrets.getSecret(session.refreshTokenRef),
        client_id: config.clientId,
      });
      if (typeof body['access_token'] !== 'string' || typeof body['expires_in'] !== 'number') {
        throw new TarnekTokenExchangeError(status);
      }
      const next: SessionRecord = {
        ...session,
        accessTokenRef: await parts.secrets.setSecret(body['access_token']),
        expiresAt: now() + body['expires_in'] * 1000,
      };
      if (typeof body['refresh_token'] === 'string') next.refreshTokenRef = await parts.secrets.setSecret(body['refresh_token']);
      if (typeof body['id_token'] === 'string') next.idTokenRef = await parts.secrets.setSecret(body['id_token']);
      return next;
    },

    isRefusal: (error) => error instanceof TarnekTokenExchangeError,
  };
}
