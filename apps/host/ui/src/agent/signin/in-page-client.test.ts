import { afterEach, describe, expect, it } from 'vitest';
import { inPageSecretStore } from '../secrets';
import { createSessionStore } from '../adapters/stores';
import { compiledSignInConfig } from './config';
import { TarnekAuthStateMismatchError, TarnekIdTokenValidationError, TarnekTokenExchangeError } from './errors';
import { createSignInGate } from './gate';
import { startLocalIdp, type IdpOptions, type LocalIdp } from './idp.testkit';
import { inPageSignInClient } from './in-page-client';

let idp: LocalIdp | undefined;
afterEach(async () => {
  await idp?.close();
  idp = undefined;
});

async function setUp(options: IdpOptions = {}) {
  idp = await startLocalIdp(options);
  const secrets = inPageSecretStore();
  const config = compiledSignInConfig(`${idp.issuer}/`);
  return { idp, secrets, config, client: inPageSignInClient({ secrets }) };
}

describe('in-page sign-in against a local identity provider', () => {
  it('signs in with PKCE: the authorization address, the exchange, the ID token, references only', async () => {
    const { idp, secrets, config, client } = await setUp();
    const request = await client.beginLogin(config);
    const url = new URL(request.authorizationUrl);
    expect(`${url.origin}${url.pathname}`).toBe(`${idp.issuer}/auth`);
    expect([...url.searchParams.keys()]).toEqual(['response_type', 'client_id', 'redirect_uri', 'scope', 'state', 'nonce', 'code_challenge', 'code_challenge_method']);
    expect(url.searchParams.get('scope')).toBe('openid email profile offline_access');
    expect([request.codeVerifier!.length, request.state!.length, request.nonce!.length]).toEqual([43, 22, 22]);

    const session = await client.completeLogin(config, request, await idp.authorize(request.authorizationUrl));
    expect(session.identity).toEqual({ subject: 'user-42', email: 'dr.martin@cabinet.invalid', emailVerified: true, displayName: 'Dr Martin' });
    expect(session.idpSessionId).toBe('session-7');
    expect([session.accessTokenRef, session.idTokenRef, session.refreshTokenRef]).toEqual(['secret-1', 'secret-2', 'secret-3']);
    expect(JSON.stringify(session)).not.toContain((await secrets.getSecret('secret-1')).slice(0, 10));
    expect(idp.tokenRequests[0]).toMatchObject({ grant_type: 'authorization_code', client_id: 'quillane-desktop', code_verifier: request.codeVerifier });

    const renewed = await client.refreshSession(config, session);
    expect(renewed.accessTokenRef).toBe('secret-4');
    expect([renewed.refreshTokenRef, renewed.idTokenRef, renewed.identity]).toEqual([session.refreshTokenRef, session.idTokenRef, session.identity]);
  });

  it('the gate signs in end to end on the in-page client', async () => {
    const { idp, config, client } = await setUp({ alg: 'ES256' });
    const gate = createSignInGate({ config, client, sessions: createSessionStore(undefined) });
    await gate.load();
    expect(gate.getModel().status).toBe('signed-out');
    await gate.actions['auth.login']();
    await gate.completeLogin(await idp.authorize(gate.getModel().redirectUrl!));
    expect(gate.getModel()).toEqual({ status: 'signed-in', identity: expect.objectContaining({ subject: 'user-42' }) });
  });

  it('calls fetch as a plain function, as the web view requires of Window.fetch', async () => {
    idp = await startLocalIdp({});
    const config = compiledSignInConfig(`${idp.issuer}/`);
    // Like WebKit's Window.fetch: refuses any receiver other than the global object.
    const strictFetch = function (this: unknown, input: string, init?: RequestInit) {
      if (this !== undefined && this !== globalThis) throw new TypeError('Can only call Window.fetch on instances of Window');
      return fetch(input, init);
    } as unknown as Parameters<typeof inPageSignInClient>[0]['fetch'];
    const client = inPageSignInClient({ secrets: inPageSecretStore(), fetch: strictFetch });
    const request = await client.beginLogin(config);
    const session = await client.completeLogin(config, request, await idp.authorize(request.authorizationUrl));
    expect(session.identity.subject).toBe('user-42');
  });

  it('refuses a callback whose state differs', async () => {
    const { idp, config, client } = await setUp();
    const request = await client.beginLogin(config);
    const callback = await idp.authorize(request.authorizationUrl);
    await expect(client.completeLogin(config, request, { ...callback, state: 'autre' })).rejects.toBeInstanceOf(TarnekAuthStateMismatchError);
  });

  it.each([
    [{ alg: 'HS256' }, 'Algorithme de signature refusé : "HS256" (seuls RS256/ES256 sont acceptés).'],
    [{ foreignKey: true }, "Signature du jeton d'identité invalide — rejeté (règle n°1 QUILLANE)."],
    [{ claims: { aud: 'autre-client' } }, "Jeton d'identité émis pour un autre client (`aud` ne correspond pas)."],
    [{ claims: { iss: 'https://faux.invalid' } }, 'Émetteur inattendu dans le jeton d\'identité : "https://faux.invalid".'],
    [{ claims: { exp: 1 } }, "Jeton d'identité expiré."],
    [{ claims: { nonce: 'rejoué' } }, "Jeton d'identité rejeté : `nonce` ne correspond pas (protection anti-rejeu)."],
    [{ claims: { sub: '' } }, "Jeton d'identité sans sujet (`sub`)."],
  ] as [IdpOptions, string][])('ID token %j is refused', async (options, message) => {
    const { idp, config, client } = await setUp(options);
    const request = await client.beginLogin(config);
    const failure = await client.completeLogin(config, request, await idp.authorize(request.authorizationUrl)).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(TarnekIdTokenValidationError);
    expect((failure as Error).message).toBe(message);
  });

  it('accepts an aud list that holds the client id among others', async () => {
    const { idp, config, client } = await setUp({ claims: { aud: ['autre', 'quillane-desktop'] } });
    const request = await client.beginLogin(config);
    await expect(client.completeLogin(config, request, await idp.authorize(request.authorizationUrl))).resolves.toMatchObject({ identity: { subject: 'user-42' } });
  });

  it('a refused exchange carries its status and code, and counts as a refusal', async () => {
    const { idp, config, client } = await setUp({ tokenFailure: { status: 400, body: { error: 'invalid_grant' } } });
    const request = await client.beginLogin(config);
    const failure = await client.completeLogin(config, request, await idp.authorize(request.authorizationUrl)).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(TarnekTokenExchangeError);
    expect((failure as Error).message).toBe("L'échange de jeton avec Tarnek a échoué (statut 400, erreur « invalid_grant »).");
    expect(client.isRefusal(failure)).toBe(true);
    idp.options.tokenFailure = { status: 500, body: { error: 'Pas Un Code' } };
    const other = await client.completeLogin(config, request, { code: 'x', state: request.state! }).catch((e: unknown) => e);
    expect((other as Error).message).toBe("L'échange de jeton avec Tarnek a échoué (statut 500).");
  });

  it('discovery failures and a session without refresh token', async () => {
    const { idp, client } = await setUp();
    await expect(client.beginLogin(compiledSignInConfig(`${idp.issuer}/nulle-part`))).rejects.toThrow('Découverte OIDC Tarnek échouée (statut 404).');
    await expect(
      client.refreshSession(compiledSignInConfig(idp.issuer), { identity: { subject: 's' }, accessTokenRef: 'a', idTokenRef: 'i', expiresAt: 0 }),
    ).rejects.toThrow('Session Tarnek sans jeton de rafraîchissement — reconnexion complète requise.');
  });
});
