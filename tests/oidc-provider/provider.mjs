// A small OpenID Connect provider on loopback, for tests only: discovery, published keys, an
// authorization endpoint that approves at once and redirects with a code and the state, a token
// endpoint that checks the PKCE verifier (S256), the client and the redirect address, and refresh
// grants. ID tokens are signed with keys generated at start (RS256 or ES256). Faults can be set
// per provider through `options`, and changed while it runs.
//
// As a program: `node tests/oidc-provider/provider.mjs [--port N] [--alg RS256|ES256]` prints one
// JSON line {"issuer": "..."} once it listens, and stops on SIGTERM or SIGINT.
import { createHash, createHmac, createSign, generateKeyPairSync, randomBytes } from 'node:crypto';
import { createServer } from 'node:http';
import { pathToFileURL } from 'node:url';

const b64url = (buffer) => Buffer.from(buffer).toString('base64url');

// Bodies larger than this are refused: the provider runs inside test processes.
const BODY_LIMIT = 64 * 1024;

function readBody(req) {
  return new Promise((resolve, reject) => {
    let text = '';
    req.setEncoding('utf8');
    req.on('data', (chunk) => {
      text += chunk;
      if (text.length > BODY_LIMIT) reject(new Error('corps trop long'));
    });
    req.on('end', () => resolve(text));
    req.on('error', reject);
  });
}

// RSA key generation is slow: the keys are made at the first start and shared by the providers
// of one process.
let made;
function signingKeys() {
  made ??= {
    rsa: generateKeyPairSync('rsa', { modulusLength: 2048 }),
    ec: generateKeyPairSync('ec', { namedCurve: 'P-256' }),
    foreign: generateKeyPairSync('rsa', { modulusLength: 2048 }),
    hmac: randomBytes(32),
  };
  return made;
}

/** The user the provider signs in, unless `options.user` says otherwise. */
export const DEFAULT_USER = Object.freeze({
  sub: 'utilisateur-1',
  email: 'camille.durand@cabinet.invalid',
  email_verified: true,
  name: 'Camille Durand',
  sid: 'session-idp-1',
});

/**
 * Starts a provider on 127.0.0.1 (port 0 unless given). Options, all optional and mutable:
 * alg ('RS256' | 'ES256' | 'HS256' | 'none'), user, claims (laid over the ID token's),
 * foreignKey (sign with an unpublished key), tokenFailure ({status, body}), expiresIn (seconds).
 * Rejects only when the port cannot be bound.
 */
export async function startOidcProvider(options = {}, port = 0) {
  const keys = signingKeys();
  const codes = new Map();
  const refreshTokens = new Map();
  const tokenRequests = [];
  const authorizations = [];
  let issuer = '';

  const publicJwk = (key, kid, alg) => ({ ...key.export({ format: 'jwk' }), kid, alg, use: 'sig' });

  function idToken(grant) {
    const alg = options.alg ?? 'RS256';
    const kid = alg === 'ES256' ? 'ec-1' : 'rsa-1';
    const now = Math.floor(Date.now() / 1000);
    const header = b64url(JSON.stringify({ alg, kid, typ: 'JWT' }));
    const claims = { iss: issuer, aud: grant.clientId, ...(options.user ?? DEFAULT_USER), iat: now, exp: now + 600, ...(grant.nonce ? { nonce: grant.nonce } : {}), ...options.claims };
    const input = `${header}.${b64url(JSON.stringify(claims))}`;
    let signature;
    if (alg === 'none') signature = Buffer.alloc(0);
    else if (alg === 'HS256') signature = createHmac('sha256', keys.hmac).update(input).digest();
    else if (alg === 'ES256') signature = createSign('SHA256').update(input).sign({ key: keys.ec.privateKey, dsaEncoding: 'ieee-p1363' });
    else signature = createSign('RSA-SHA256').update(input).sign(options.foreignKey ? keys.foreign.privateKey : keys.rsa.privateKey);
    return `${input}.${b64url(signature)}`;
  }

  function tokens(grant) {
    const refresh = b64url(randomBytes(24));
    refreshTokens.set(refresh, grant);
    return { access_token: b64url(randomBytes(24)), refresh_token: refresh, id_token: idToken(grant), token_type: 'Bearer', expires_in: options.expiresIn ?? 300 };
  }

  async function token(req, reply) {
    let fields;
    try {
      fields = Object.fromEntries(new URLSearchParams(await readBody(req)));
    } catch {
      return reply(413, { error: 'invalid_request' });
    }
    tokenRequests.push(fields);
    if (options.tokenFailure) return reply(options.tokenFailure.status, options.tokenFailure.body);
    if (fields.grant_type === 'authorization_code') {
      const grant = codes.get(fields.code ?? '');
      codes.delete(fields.code ?? '');
      if (!grant) return reply(400, { error: 'invalid_grant' });
      const challenge = b64url(createHash('sha256').update(fields.code_verifier ?? '').digest());
      if (challenge !== grant.challenge || grant.clientId !== fields.client_id || grant.redirectUri !== fields.redirect_uri) {
        return reply(400, { error: 'invalid_grant' });
      }
      return reply(200, tokens(grant));
    }
    if (fields.grant_type === 'refresh_token') {
      const grant = refreshTokens.get(fields.refresh_token ?? '');
      if (!grant || grant.clientId !== fields.client_id) return reply(400, { error: 'invalid_grant' });
      return reply(200, { access_token: b64url(randomBytes(24)), token_type: 'Bearer', expires_in: options.expiresIn ?? 300 });
    }
    return reply(400, { error: 'unsupported_grant_type' });
  }

  function authorize(url, res, reply) {
    const q = url.searchParams;
    let back;
    try {
      back = new URL(q.get('redirect_uri') ?? '');
    } catch {
      return reply(400, { error: 'invalid_request' });
    }
    const pkce = q.get('code_challenge_method') === 'S256' && (q.get('code_challenge') ?? '') !== '';
    if (q.get('response_type') !== 'code' || !pkce || !q.get('client_id') || !(q.get('scope') ?? '').split(' ').includes('openid')) {
      return reply(400, { error: 'invalid_request' });
    }
    const code = b64url(randomBytes(16));
    const grant = { challenge: q.get('code_challenge'), nonce: q.get('nonce') ?? '', clientId: q.get('client_id'), redirectUri: back.href };
    codes.set(code, grant);
    authorizations.push(Object.fromEntries(q));
    back.searchParams.set('code', code);
    if (q.has('state')) back.searchParams.set('state', q.get('state'));
    res.writeHead(302, { location: back.href, 'cache-control': 'no-store' });
    res.end();
  }

  const server = createServer((req, res) => {
    // A page on another origin reads discovery, keys and tokens, as from a public client.
    const cors = { 'access-control-allow-origin': '*', 'access-control-allow-headers': 'content-type' };
    const reply = (status, value) => {
      res.writeHead(status, { 'content-type': 'application/json', 'cache-control': 'no-store', ...cors });
      res.end(JSON.stringify(value));
    };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { ...cors, 'access-control-allow-methods': 'GET, POST' });
      return res.end();
    }
    const url = new URL(req.url ?? '/', issuer);
    switch (url.pathname) {
      case '/.well-known/openid-configuration':
        return reply(200, {
          issuer,
          authorization_endpoint: `${issuer}/oauth2/auth`,
          token_endpoint: `${issuer}/oauth2/token`,
          jwks_uri: `${issuer}/.well-known/jwks.json`,
          response_types_supported: ['code'],
          code_challenge_methods_supported: ['S256'],
          id_token_signing_alg_values_supported: ['RS256', 'ES256'],
        });
      case '/.well-known/jwks.json':
        return reply(200, { keys: [publicJwk(keys.rsa.publicKey, 'rsa-1', 'RS256'), publicJwk(keys.ec.publicKey, 'ec-1', 'ES256')] });
      case '/oauth2/auth':
        return authorize(url, res, reply);
      case '/self-service/registration/browser': {
        // Registration is approved at once: straight on to the authorization address.
        const next = url.searchParams.get('return_to') ?? '';
        if (!next.startsWith(`${issuer}/`)) return reply(400, { error: 'invalid_request' });
        res.writeHead(302, { location: next });
        return res.end();
      }
      case '/oauth2/token':
        if (req.method !== 'POST') return reply(405, { error: 'invalid_request' });
        return void token(req, reply).catch(() => reply(500, { error: 'server_error' }));
      default:
        return reply(404, { error: 'not_found' });
    }
  });

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve());
  });
  issuer = `http://127.0.0.1:${server.address().port}`;

  return {
    issuer,
    options,
    tokenRequests,
    authorizations,
    /**
     * Plays the user's browser: follows the address (and a registration hop) up to the redirect
     * back, and answers its code and state. Rejects when the provider refuses.
     */
    async follow(address) {
      let next = address;
      for (let hop = 0; hop < 4; hop += 1) {
        const res = await fetch(next, { redirect: 'manual' });
        const location = res.headers.get('location');
        if (res.status !== 302 || !location) throw new Error(`autorisation refusée (statut ${res.status})`);
        const target = new URL(location, next);
        if (target.origin !== issuer) return { url: target.href, code: target.searchParams.get('code') ?? '', state: target.searchParams.get('state') ?? '' };
        next = target.href;
      }
      throw new Error('trop de redirections');
    },
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}

async function main(argv) {
  const at = (name) => {
    const i = argv.indexOf(name);
    return i >= 0 ? argv[i + 1] : undefined;
  };
  const port = Number(at('--port') ?? 0);
  const alg = at('--alg') ?? 'RS256';
  if (!Number.isInteger(port) || port < 0 || port > 65535 || !['RS256', 'ES256'].includes(alg)) {
    process.stderr.write('usage : provider.mjs [--port N] [--alg RS256|ES256]\n');
    process.exit(2);
  }
  const provider = await startOidcProvider({ alg }, port);
  process.stdout.write(`${JSON.stringify({ issuer: provider.issuer })}\n`);
  const stop = () => void provider.close().then(() => process.exit(0));
  process.once('SIGTERM', stop);
  process.once('SIGINT', stop);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  main(process.argv.slice(2)).catch((error) => {
    process.stderr.write(`${error instanceof Error ? error.message : String(error)}\n`);
    process.exit(1);
  });
}
