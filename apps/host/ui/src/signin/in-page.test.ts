import { spawn } from 'node:child_process';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { compiledSignInConfig, type SignInGate } from '../agent/signin';
import { startOidcProvider, type OidcProvider, type OidcProviderOptions } from '../../../../../tests/oidc-provider/provider.mjs';
import { prepareSignIn, takeReturnCallback } from './boot';

const PROVIDER = resolve(dirname(fileURLToPath(import.meta.url)), '../../../../../tests/oidc-provider/provider.mjs');
const PAGE = 'http://127.0.0.1:7846';

let idp: OidcProvider | undefined;
afterEach(async () => {
  await idp?.close();
  idp = undefined;
});

/** A page without an agent, served at the redirect address, signing in against a local provider. */
async function page(options: OidcProviderOptions = {}) {
  idp = await startOidcProvider(options);
  const visited: string[] = [];
  const setup = await prepareSignIn({ call: undefined, pageOrigin: PAGE, navigate: (url) => void visited.push(url), compiled: compiledSignInConfig(idp.issuer) });
  const gate = setup.gate!;
  await gate.load();
  return { idp, setup, gate, visited };
}

/** Clicks login, lets the page go to the provider and come back through its own address. */
async function signIn(idpNow: OidcProvider, gate: SignInGate, redirect: (url: string) => Promise<void>, visited: string[]) {
  await gate.actions['auth.login']();
  await redirect(gate.getModel().redirectUrl!);
  const back = await idpNow.follow(visited.at(-1)!);
  const replaced: string[] = [];
  const callback = takeReturnCallback(back.url, (path) => void replaced.push(path));
  expect(replaced).toEqual(['/auth/callback']);
  await gate.completeLogin(callback!);
}

describe('in-page sign-in without an agent', () => {
  it('signs in with PKCE against the local provider; the page keeps references only', async () => {
    const { idp, setup, gate, visited } = await page();
    expect(gate.getModel().status).toBe('signed-out');
    await signIn(idp, gate, setup.redirect!, visited);

    expect(gate.getModel()).toEqual({
      status: 'signed-in',
      identity: { subject: 'utilisateur-1', email: 'camille.durand@cabinet.invalid', emailVerified: true, displayName: 'Camille Durand' },
    });
    const asked = new URL(visited[0]!);
    expect(asked.searchParams.get('code_challenge_method')).toBe('S256');
    expect(asked.searchParams.get('redirect_uri')).toBe('http://127.0.0.1:7846/auth/callback');
    // The provider saw the verifier that matches the challenge (it refuses otherwise).
    expect(idp.tokenRequests).toHaveLength(1);
    expect(idp.tokenRequests[0]!['code_verifier']).toMatch(/^[A-Za-z0-9_-]{43}$/);

    // A second callback with the same code finds no pending request.
    await gate.completeLogin({ code: 'encore', state: asked.searchParams.get('state')! });
    expect(gate.getModel()).toEqual({ status: 'error', errorMessageKey: 'auth.error.generic' });
  });

  it('registration goes through the provider and back to the same login', async () => {
    const { idp, setup, gate, visited } = await page({ alg: 'ES256' });
    await gate.actions['auth.register']();
    await setup.redirect!(gate.getModel().redirectUrl!);
    expect(visited[0]).toMatch(new RegExp(`^${idp.issuer}/self-service/registration/browser\\?return_to=`));
    const back = await idp.follow(visited[0]!);
    await gate.completeLogin(takeReturnCallback(back.url, () => undefined)!);
    expect(gate.getModel().status).toBe('signed-in');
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
    const { idp, setup, gate, visited } = await page(options);
    await signIn(idp, gate, setup.redirect!, visited);
    expect(gate.getModel()).toEqual({ status: 'error', errorMessageKey: 'auth.error.generic' });
    await gate.load();
    expect(gate.getModel().status).toBe('signed-out');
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
