import { afterEach, describe, expect, it } from 'vitest';
import { createSessionStore } from '../adapters/stores';
import { AgentError, type AgentCall } from '../call';
import { startFakeAgent, type FakeAgent } from '../fake-agent.testkit';
import { agentSignInClient, authorizationState, redirectThroughAgent } from './agent-client';
import { combineSignInConfig, compiledSignInConfig, raceInstallationIssuer } from './config';
import { createSignInGate } from './gate';

const NOW = 1_800_000_000_000;
const config = compiledSignInConfig('https://id.exemple.invalid/');
const session = (expiresAt: number) => ({
  identity: { subject: 'u1', email: 'dr@cabinet.invalid', displayName: 'Dr Martin' },
  accessTokenRef: 'a',
  refreshTokenRef: 'r',
  idTokenRef: 'i',
  expiresAt,
});

describe('installation issuer and configuration', () => {
  const compiled = compiledSignInConfig();
  it.each([
    ['refuse', { kind: 'answer', value: { etat: 'refuse' } }, true, null],
    ['an issuer', { kind: 'answer', value: { emetteur: 'https://autre.invalid' } }, true, { ...compiled, issuerUrl: 'https://autre.invalid' }],
    ['no answer', { kind: 'none' }, true, compiled],
    ['agent down', { kind: 'agent-down' }, true, null],
    ['no agent, page elsewhere', { kind: 'none' }, false, null],
  ] as const)('%s', (_n, answer, hasAgent, expected) => {
    expect(combineSignInConfig(compiled, answer, { hasAgent, pageOrigin: 'quillane://app' })).toEqual(expected);
  });

  it('no agent but the page is the redirect address keeps the compiled-in configuration', () => {
    expect(combineSignInConfig(compiled, { kind: 'none' }, { hasAgent: false, pageOrigin: 'http://127.0.0.1:7846' })).toEqual(compiled);
  });

  it('races the answer against the timer; shell failures mark the agent down', async () => {
    expect(await raceInstallationIssuer(undefined)).toEqual({ kind: 'none' });
    let fire: () => void = () => undefined;
    const slow: AgentCall = () => new Promise(() => undefined);
    const raced = raceInstallationIssuer(slow, 5000, (fn) => (fire = fn));
    fire();
    expect(await raced).toEqual({ kind: 'none' });
    const down: AgentCall = () => Promise.reject(new AgentError('agent local indisponible : x', 'AgentUnavailable'));
    expect(await raceInstallationIssuer(down)).toEqual({ kind: 'agent-down' });
    const other: AgentCall = () => Promise.reject(new Error('boîte introuvable'));
    expect(await raceInstallationIssuer(other)).toEqual({ kind: 'none' });
    const ok: AgentCall = async () => ({ emetteur: 'https://x.invalid' });
    expect(await raceInstallationIssuer(ok)).toEqual({ kind: 'answer', value: { emetteur: 'https://x.invalid' } });
  });
});

describe('authorization state', () => {
  it('reads the state, else the state of the return_to address', () => {
    expect(authorizationState('https://id.invalid/auth?state=abc&x=1')).toBe('abc');
    const inner = 'https://id.invalid/auth?client_id=q&state=dedans';
    expect(authorizationState(`https://id.invalid/self-service/registration/browser?return_to=${encodeURIComponent(inner)}`)).toBe('dedans');
    expect(authorizationState('https://id.invalid/auth')).toBeNull();
  });
});

describe('sign-in gate through the fake agent', () => {
  let agent: FakeAgent | undefined;
  afterEach(async () => {
    await agent?.stop();
    agent = undefined;
  });

  function gate(script: Record<string, unknown>, extra: Partial<Parameters<typeof createSignInGate>[0]> = {}) {
    agent = startFakeAgent(script);
    return createSignInGate({
      config,
      client: agentSignInClient(agent.call),
      sessions: createSessionStore(agent.call),
      now: () => NOW,
      sleep: async () => undefined,
      ...extra,
    });
  }

  it('a session valid in the future signs in without renewal', async () => {
    const g = gate({ page: { session: session(NOW + 60_000) } });
    await g.load();
    expect(g.getModel()).toEqual({ status: 'signed-in', identity: session(0).identity });
    expect((await agent!.callLog()).map((c) => c.method)).toEqual(['loadTarnekSession']);
  });

  it.each([
    ['refused with invalid_grant', "L'échange de jeton avec Tarnek a échoué (statut 400, erreur « invalid_grant »).", true],
    ['refused otherwise', "L'échange de jeton avec Tarnek a échoué (statut 400, erreur « invalid_client »).", false],
    ['agent unreachable', 'agent local arrêté', false],
  ])('an expired session %s still lets the user in', async (_n, message, expired) => {
    const g = gate({ page: { session: session(NOW - 1) }, methods: { tarnekRefreshSession: { error: { message } } } });
    await g.load();
    expect(g.getModel()).toEqual({ status: 'signed-in', identity: session(0).identity, ...(expired ? { sessionExpired: true } : {}) });
  });

  it('a renewed session is saved', async () => {
    const renewed = { ...session(NOW + 3_600_000), accessTokenRef: 'a2' };
    const g = gate({ page: { session: session(NOW - 1) }, methods: { tarnekRefreshSession: { result: renewed } } });
    await g.load();
    expect(g.getModel().status).toBe('signed-in');
    expect(((await agent!.call('fakeState', {})) as { session: unknown }).session).toEqual(renewed);
  });

  it('a session store failing every time ends signed out after 12 tries, 700 ms apart', async () => {
    const pauses: number[] = [];
    const g = gate({ methods: { loadTarnekSession: { error: { message: 'agent local arrêté' } } } }, { sleep: async (ms) => void pauses.push(ms) });
    await g.load();
    expect(g.getModel().status).toBe('signed-out');
    expect(pauses).toEqual(Array(11).fill(700));
  });

  it('signs in through the browser and the loopback wait, the wait armed first', async () => {
    const authorizationUrl = 'https://id.exemple.invalid/oauth2/auth?client_id=quillane-desktop&state=s-1';
    const g = gate({
      methods: {
        tarnekBeginLogin: { result: { authorizationUrl, state: 's-1', agentOnly: 7 } },
        tarnekAwaitCallback: { delayMs: 30, result: { code: 'c-1', state: 's-1' } },
        tarnekCompleteLogin: { result: session(NOW + 3_600_000) },
      },
    });
    await g.load();
    await g.actions['auth.login']();
    const model = g.getModel();
    expect(model).toEqual({ status: 'redirecting', redirectUrl: authorizationUrl });
    const callback = await redirectThroughAgent(agent!.call, config, model.redirectUrl!);
    await g.completeLogin(callback);
    expect(g.getModel()).toEqual({ status: 'signed-in', identity: session(0).identity });

    const log = await agent!.callLog();
    expect(log.map((c) => c.method)).toEqual(['loadTarnekSession', 'tarnekBeginLogin', 'tarnekAwaitCallback', 'openExternalLink', 'tarnekCompleteLogin', 'saveTarnekSession']);
    expect(log[2]!.params).toEqual({
      redirectUri: 'http://127.0.0.1:7846/auth/callback',
      state: 's-1',
      returnPage: {
        title: 'Retour à QUILLANE',
        message: 'Vous pouvez fermer cet onglet et revenir à QUILLANE.',
        dashboard: { url: 'https://id.exemple.invalid/account', label: 'Mon tableau de bord BRELLOC' },
      },
    });
    expect(log[4]!.params['request']).toEqual({ authorizationUrl, state: 's-1', agentOnly: 7 });

    // The request is used once: a second callback finds none.
    await g.completeLogin(callback);
    expect(g.getModel()).toEqual({ status: 'error', errorMessageKey: 'auth.error.generic' });
  });

  it('register goes to the registration page with the authorization address to return to', async () => {
    const g = gate({ methods: { tarnekBeginLogin: { result: { authorizationUrl: 'https://id.exemple.invalid/a?state=z' } } } });
    await g.actions['auth.register']();
    expect(g.getModel().redirectUrl).toBe(
      `https://id.exemple.invalid/self-service/registration/browser?return_to=${encodeURIComponent('https://id.exemple.invalid/a?state=z')}`,
    );
  });

  it('without a configuration sign-in says so; failures end in the generic error; sign-out clears', async () => {
    agent = startFakeAgent({ page: { session: session(NOW + 1) }, methods: { tarnekBeginLogin: { error: { message: 'non' } } } });
    const none = createSignInGate({ config: null, client: agentSignInClient(agent.call), sessions: createSessionStore(agent.call) });
    await none.actions['auth.login']();
    expect(none.getModel()).toEqual({ status: 'error', errorMessageKey: 'auth.error.notConfigured' });
    const g = createSignInGate({ config, client: agentSignInClient(agent.call), sessions: createSessionStore(agent.call), now: () => NOW });
    await g.actions['auth.login']();
    expect(g.getModel()).toEqual({ status: 'error', errorMessageKey: 'auth.error.generic' });
    await g.logout();
    expect(g.getModel()).toEqual({ status: 'signed-out' });
    expect(((await agent.call('fakeState', {})) as { session: unknown }).session).toBeNull();
  });
});
