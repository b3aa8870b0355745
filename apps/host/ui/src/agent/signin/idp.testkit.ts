// For the tests: a small OpenID Connect provider on loopback (discovery, authorization with PKCE,
// token and refresh grants, published keys), signing ID tokens with RS256, ES256 or, to be
// refused, HS256. Node only; never bundled.
import { createHash, createHmac, createSign, generateKeyPairSync, randomBytes, type KeyObject } from 'node:crypto';
import { createServer, type IncomingMessage, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';

export interface IdpOptions {
  alg?: 'RS256' | 'ES256' | 'HS256';
  /** Claims laid over the ID token's own. */
  claims?: Record<string, unknown>;
  /** Token requests answer this status and body instead. */
  tokenFailure?: { status: number; body: unknown };
  /** Signs with a key other than the published one. */
  foreignKey?: boolean;
}

// Key generation is slow: one set per test file.
let keys: { rsa: ReturnType<typeof generateKeyPairSync>; ec: ReturnType<typeof generateKeyPairSync>; foreign: ReturnType<typeof generateKeyPairSync> } | undefined;
function signingKeys() {
  keys ??= {
    rsa: generateKeyPairSync('rsa', { modulusLength: 2048 }),
    ec: generateKeyPairSync('ec', { namedCurve: 'P-256' }),
    foreign: generateKeyPairSync('rsa', { modulusLength: 2048 }),
  };
  return keys;
}

export interface LocalIdp {
  issuer: string;
  options: IdpOptions;
  /** The token requests received, as form fields. */
  tokenRequests: Record<string, string>[];
  /** Plays the user's browser: follows the authorization address to the redirect with its code. */
  authorize(url: string): Promise<{ code: string; state: string }>;
  close(): Promise<void>;
}

const b64url = (b: Buffer) => b.toString('base64url');

function body(req: IncomingMessage): Promise<string> {
  return new Promise((resolve) => {
    let s = '';
    req.setEncoding('utf8');
    req.on('data', (c: string) => (s += c));
    req.on('end', () => resolve(s));
  });
}

export async function startLocalIdp(options: IdpOptions = {}): Promise<LocalIdp> {
  const { rsa, ec, foreign } = signingKeys();
  const hmacKey = randomBytes(32);
  const jwk = (k: KeyObject, kid: string) => ({ ...k.export({ format: 'jwk' }), kid, use: 'sig' });
  const codes = new Map<string, { challenge: string; nonce: string; clientId: string; redirectUri: string }>();
  const refreshTokens = new Set<string>();
  const tokenRequests: Record<string, string>[] = [];
  let issuer = '';

  function idToken(nonce: string, clientId: string): string {
    const alg = options.alg ?? 'RS256';
    const kid = alg === 'ES256' ? 'ec-1' : 'rsa-1';
    const header = b64url(Buffer.from(JSON.stringify({ alg, kid, typ: 'JWT' })));
    const claims = {
      iss: issuer,
      aud: clientId,
      sub: 'user-42',
      email: 'dr.martin@cabinet.invalid',
      email_verified: true,
      name: 'Dr Martin',
      sid: 'session-7',
      nonce,
      iat: Math.floor(Date.now() / 1000),
      exp: Math.floor(Date.now() / 1000) + 600,
      ...options.claims,
    };
    const payload = b64url(Buffer.from(JSON.stringify(claims)));
    const input = `${header}.${payload}`;
    let sig: Buffer;
    if (alg === 'HS256') sig = createHmac('sha256', hmacKey).update(input).digest();
    else if (alg === 'ES256') sig = createSign('SHA256').update(input).sign({ key: ec.privateKey, dsaEncoding: 'ieee-p1363' });
    else sig = createSign('RSA-SHA256').update(input).sign(options.foreignKey ? foreign.privateKey : rsa.privateKey);
    return `${input}.${b64url(sig)}`;
  }

  const server: Server = createServer(async (req, res) => {
    const url = new URL(req.url ?? '/', issuer);
    const json = (status: number, value: unknown) => {
      res.writeHead(status, { 'content-type': 'application/json' });
      res.end(JSON.stringify(value));
    };
    if (url.pathname === '/.well-known/openid-configuration') {
      return json(200, { issuer, authorization_endpoint: `${issuer}/auth`, token_endpoint: `${issuer}/token`, jwks_uri: `${issuer}/jwks` });
    }
    if (url.pathname === '/jwks') return json(200, { keys: [jwk(rsa.publicKey, 'rsa-1'), jwk(ec.publicKey, 'ec-1')] });
    if (url.pathname === '/auth') {
      const q = url.searchParams;
      if (q.get('response_type') !== 'code' || q.get('code_challenge_method') !== 'S256') return json(400, { error: 'invalid_request' });
      const code = b64url(randomBytes(16));
      codes.set(code, { challenge: q.get('code_challenge') ?? '', nonce: q.get('nonce') ?? '', clientId: q.get('client_id') ?? '', redirectUri: q.get('redirect_uri') ?? '' });
      const back = new URL(q.get('redirect_uri') ?? '');
      back.searchParams.set('code', code);
      back.searchParams.set('state', q.get('state') ?? '');
      res.writeHead(302, { location: back.href });
      return res.end();
    }
    if (url.pathname === '/token' && req.method === 'POST') {
      const fields = Object.fromEntries(new URLSearchParams(await body(req)));
      tokenRequests.push(fields);
      if (options.tokenFailure) return json(options.tokenFailure.status, options.tokenFailure.body);
      if (fields['grant_type'] === 'authorization_code') {
        const grant = codes.get(fields['code'] ?? '');
        codes.delete(fields['code'] ?? '');
        const verifierOk = grant && b64url(createHash('sha256').update(fields['code_verifier'] ?? '').digest()) === grant.challenge;
        if (!grant || !verifierOk || grant.clientId !== fields['client_id'] || grant.redirectUri !== fields['redirect_uri']) {
          return json(400, { error: 'invalid_grant' });
        }
        const refresh = b64url(randomBytes(16));
        refreshTokens.add(refresh);
        return json(200, { access_token: b64url(randomBytes(16)), refresh_token: refresh, id_token: idToken(grant.nonce, grant.clientId), expires_in: 300, token_type: 'Bearer' });
      }
      if (fields['grant_type'] === 'refresh_token') {
        if (!refreshTokens.has(fields['refresh_token'] ?? '')) return json(400, { error: 'invalid_grant' });
        return json(200, { access_token: b64url(randomBytes(16)), expires_in: 600 });
      }
      return json(400, { error: 'unsupported_grant_type' });
    }
    json(404, { error: 'not_found' });
  });
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', () => r()));
  issuer = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;

  return {
    issuer,
    options,
    tokenRequests,
    async authorize(url) {
      const res = await fetch(url, { redirect: 'manual' });
      const location = res.headers.get('location');
      if (res.status !== 302 || !location) throw new Error(`autorisation refusée (${res.status})`);
      const back = new URL(location);
      return { code: back.searchParams.get('code') ?? '', state: back.searchParams.get('state') ?? '' };
    },
    close: () => new Promise((r) => server.close(() => r())),
  };
}
