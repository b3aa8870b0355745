import { spawn } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { compiledSignInConfig } from '../agent/signin';
import { startOidcProvider, type OidcProvider, type OidcProviderOptions } from '../../../../../tests/oidc-provider/provider.mjs';
import { prepareSignIn } from './boot';
import { PENDING_LOGIN_MAX_AGE_MS, pendingCarry } from './carry';

const PROVIDER = resolve(dirname(fileURLToPath(import.meta.url)), '../../../../../tests/oidc-provider/provider.mjs');
const PAGE = 'http://127.0.0.1:7846';

let idp: OidcProvider | undefined;
afterEach(async () => {
  await idp?.close();
  idp = undefined;
});

/** The tab's session storage, shared by the page before and after its trip to the provider. */
function tab() {
  const items = new Map<string, string>();
  return {
    items,
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => void items.set(k, v),
    removeItem: (k: string) => void items.delete(k),
  };
}

/** A page without an agent, served at the redirect address, opened at `href`. */
async function openPage(issuer: string, storage: ReturnType<typeof tab>, href = `${PAGE}/`) {
  const visited: string[] = [];
  const replaced: string[] = [];
  const setup = await prepareSignIn({
    call: undefined,
    pageOrigin: PAGE,
    navigate: (url) => void visited.push(url),
    compiled: compiledSignInConfig(issuer),
    carry: pendingCarry(storage),
    returnTo: { href, replace: (path) => void replaced.push(path) },
  });
  return { setup, gate: setup.gate!, visited, replaced };
}

/** Clicks a button of the first page, goes to the provider, and opens the page it comes back to. */
async function trip(provider: OidcProvider, action: 'auth.login' | 'auth.register' = 'auth.login') {
  const storage = tab();
  const first = await openPage(provider.issuer, storage);
  await first.gate.load();
  expect(first.gate.getModel().status).toBe('signed-out');
  await first.gate.actions[action]();
  await first.setup.redirect!(first.gate.getModel().redirectUrl!);
  expect(first.visited).toHaveLength(1);
  const back = await provider.follow(first.visited[0]!);
  const second = await openPage(provider.issuer, storage, back.url);
  return { first, second, storage };
}

describe('in-page sign-in without an agent', () => {
  it('signs in with PKCE across the trip to the provider; the request is carried once', async () => {
    idp = await startOidcProvider();
    const { first, second, storage } = await trip(idp);
    expect(second.replaced).toEqual(['/auth/callback']);
    expect(second.gate.getModel()).toEqual({
      status: 'signed-in',
      identity: { subject: 'utilisateur-1', email: 'camille.durand@cabinet.invalid', emailVerified: true, displayName: 'Camille Durand' },
    });
    expect(storage.items.size).toBe(0);
    const asked = new URL(first.visited[0]!);
    expect(asked.searchParams.get('code_challenge_method')).toBe('S256');
    expect(asked.searchParams.get('redirect_uri')).toBe('http://127.0.0.1:7846/auth/callback');
    // The provider checked the verifier against the challenge (it refuses otherwise).
    expect(idp.tokenRequests).toHaveLength(1);
    expect(idp.tokenRequests[0]!['code_verifier']).toMatch(/^[A-Za-z0-9_-]{43}$/);

    // The same address opened again finds no request: refused.
    const again = await openPage(idp.issuer, tab(), `${PAGE}/auth/callback?code=x&state=${asked.searchParams.get('state')}`);
    expect(again.gate.getModel()).toEqual({ status: 'error', errorMessageKey: 'auth.error.generic' });
  });

  it('registration goes through the provider and back to the same login (ES256)', async () => {
    idp = await startOidcProvider({ alg: 'ES256' });
    const { first, second } = await trip(idp, 'auth.register');
    expect(first.visited[0]).toMatch(new RegExp(`^${idp.issuer}/self-service/registration/browser\\?return_to=`));
    expect(second.gate.getModel().status).toBe('signed-in');
  });

  it('a carried request older than ten minutes is refused', async () => {
    idp = await startOidcProvider();
    const storage = tab();
    const old = Date.now() - PENDING_LOGIN_MAX_AGE_MS - 1;
    pendingCarry(storage, () => old).keep({ authorizationUrl: `${idp.issuer}/oauth2/auth`, state: 's' });
    const page = await openPage(idp.issuer, storage, `${PAGE}/auth/callback?code=c&state=s`);
    expect(page.gate.getModel()).toEqual({ status: 'error', errorMessageKey: 'auth.error.generic' });
    expect(idp.tokenRequests).toHaveLength(0);
  });

  it.each([
    ['a wrong issuer', { claims: { iss: 'http://127.0.0.1:1' } }],
    ['a wrong audience', { claims: { aud: 'un-autre-client' } }],
    ['a replayed nonce', { claims: { nonce: 'ancien' } }],
    ['an expired token', { claims: { exp: Math.floor(Date.now() / 1000) - 60 } }],
    ['a signature by an unpublished key', { foreignKey: true }],
    ['a shared-key signature', { alg: 'HS256' }],
    ['no signature', { alg: 'none' }],
    ['a refused code', { tokenFailure: { status: 400, body: { error: 'invalid_grant' } } }],
  ] as [string, OidcProviderOptions][])('refuses %s: generic error, nothing stored', async (_name, options) => {
    idp = await startOidcProvider(options);
    const { second } = await trip(idp);
    expect(idp.tokenRequests).toHaveLength(1);
    expect(second.gate.getModel()).toEqual({ status: 'error', errorMessageKey: 'auth.error.generic' });
    await second.gate.load();
    expect(second.gate.getModel().status).toBe('signed-out');
  });

  it('a page elsewhere than the redirect address gets no gate (it could never complete)', async () => {
    const setup = await prepareSignIn({ call: undefined, pageOrigin: 'quillane://localhost', navigate: () => undefined });
    expect([setup.config, setup.gate, setup.redirect]).toEqual([null, null, null]);
  });
});

describe('the provider as a program', () => {
  it('prints its issuer once it listens and serves discovery', async () => {
    const child = spawn(process.execPath, [PROVIDER, '--alg', 'ES256'], { stdio: ['ignore', 'pipe', 'inherit'] });
    try {
      const line = await new Promise<string>((done, fail) => {
        let text = '';
        child.stdout.setEncoding('utf8');
        child.stdout.on('data', (chunk: string) => {
          text += chunk;
          if (text.includes('\n')) done(text.split('\n')[0]!);
        });
        child.once('exit', (code) => fail(new Error(`sorti avec ${code}`)));
      });
      const { issuer } = JSON.parse(line) as { issuer: string };
      const doc = (await (await fetch(`${issuer}/.well-known/openid-configuration`)).json()) as Record<string, unknown>;
      expect(doc['issuer']).toBe(issuer);
    } finally {
      child.kill('SIGTERM');
    }
  });
});
