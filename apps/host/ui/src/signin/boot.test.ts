import { afterEach, describe, expect, it, vi } from 'vitest';
import { createAgentCall, type AgentCall } from '../agent';
import { startFakeAgent, type FakeAgent } from '../agent/fake-agent.testkit';
import { compiledSignInConfig } from '../agent/signin';
import { pendingCarry, PENDING_LOGIN_KEY, type CarryStorage } from './carry';
import { createHealthConfirmation, followGate, prepareSignIn, sessionSummary, takeReturnCallback, type GateHooks, type SessionSummary } from './boot';

const NOW = 1_800_000_000_000;
const session = (expiresAt: number) => ({
  identity: { subject: 'u-7', email: 'camille.durand@cabinet.invalid', displayName: 'Camille Durand' },
  accessTokenRef: 'ref-a',
  refreshTokenRef: 'ref-r',
  idTokenRef: 'ref-i',
  expiresAt,
});

/** The shell's real call function over a bridge whose every agent call fails with `text`. */
const shellFailing = (text: string): AgentCall => createAgentCall({ invoke: () => Promise.reject(text) })!;

function hooks() {
  const seen: string[] = [];
  const h: GateHooks = {
    onSignedOut: () => void seen.push('signed-out'),
    onSignedIn: (s) => void seen.push(`signed-in:${s.label}:${s.expired}`),
    onUnreachable: () => void seen.push('unreachable'),
  };
  return { seen, h };
}

let agent: FakeAgent | undefined;
afterEach(async () => {
  vi.useRealTimers();
  await agent?.stop();
  agent = undefined;
});

describe('the installation issuer raced against 5 s', () => {
  it('an agent that does not answer keeps the compiled-in issuer after 5 s; a late answer is ignored', async () => {
    vi.useFakeTimers();
    let answer: (v: unknown) => void = () => undefined;
    const slow: AgentCall = (method) => (method === 'tarnekInstallationIssuer' ? new Promise((r) => (answer = r)) : new Promise(() => undefined));
    let done = false;
    const preparing = prepareSignIn({ call: slow, pageOrigin: 'quillane://localhost', navigate: () => undefined }).then((s) => {
      done = true;
      return s;
    });
    await vi.advanceTimersByTimeAsync(4999);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const setup = await preparing;
    answer({ etat: 'refuse' });
    expect(setup.config).toEqual(compiledSignInConfig());
    expect(setup.gate).not.toBeNull();
  });

  it.each([
    ['"refuse": no gate at all', { etat: 'refuse' }, null],
    ['an issuer replaces the compiled-in one', { etat: 'ok', emetteur: 'https://id.cabinet.invalid' }, 'https://id.cabinet.invalid'],
    ['null keeps the compiled-in issuer', null, compiledSignInConfig().issuerUrl],
  ] as const)('%s', async (_name, issuer, expected) => {
    agent = startFakeAgent({ page: { issuer, session: session(NOW + 60_000) } });
    const setup = await prepareSignIn({ call: agent.call, pageOrigin: 'quillane://localhost', navigate: () => undefined });
    expect(setup.config?.issuerUrl ?? null).toBe(expected);
    expect(setup.gate === null).toBe(expected === null);
  });
});

describe('the gate followed up to the frame', () => {
  it('a stored session signs in at once; the summary signs out and reloads', async () => {
    agent = startFakeAgent({ page: { issuer: null, session: session(NOW + 60_000) } });
    const setup = await prepareSignIn({ call: agent.call, pageOrigin: 'quillane://localhost', navigate: () => undefined, now: () => NOW });
    const { seen, h } = hooks();
    let summary: SessionSummary | undefined;
    followGate(setup, { ...h, onSignedIn: (s) => void (summary = s) }, () => undefined);
    await setup.gate!.load();
    expect(summary).toMatchObject({ label: 'camille.durand@cabinet.invalid', expired: false });
    let reloaded = 0;
    await sessionSummary(setup.gate!, () => void reloaded++).deconnecter();
    expect(reloaded).toBe(1);
    expect(((await agent.call('fakeState', {})) as { session: unknown }).session).toBeNull();
    // Once signed in, the gate is no longer followed: the sign-out is the frame's.
    expect(seen).toEqual([]);
  });

  it('without a stored session the gate settles signed out, and says so each time', async () => {
    agent = startFakeAgent({ page: { issuer: null, session: null } });
    const setup = await prepareSignIn({ call: agent.call, pageOrigin: 'quillane://localhost', navigate: () => undefined });
    const { seen, h } = hooks();
    followGate(setup, h, () => undefined);
    await setup.gate!.load();
    await setup.gate!.load();
    expect(seen).toEqual(['signed-out', 'signed-out']);
  });

  it('an agent that failed to start gives no gate: the shell reports it unavailable', async () => {
    const setup = await prepareSignIn({ call: shellFailing('agent local indisponible : démarrage impossible'), pageOrigin: 'quillane://localhost', navigate: () => undefined });
    expect([setup.config, setup.gate]).toEqual([null, null]);
  });

  it('an agent that never answers does not hold the user at the sign-in screen', async () => {
    vi.useFakeTimers();
    const setup = prepareSignIn({ call: shellFailing("délai dépassé en attendant l'agent local"), pageOrigin: 'quillane://localhost', navigate: () => undefined });
    const ready = await setup;
    expect(ready.config).toEqual(compiledSignInConfig());
    const { seen, h } = hooks();
    followGate(ready, h, () => undefined);
    const loading = ready.gate!.load();
    await vi.advanceTimersByTimeAsync(7699);
    expect(ready.gate!.getModel().status).toBe('checking');
    await vi.advanceTimersByTimeAsync(1);
    await loading;
    expect(ready.gate!.getModel().status).toBe('signed-out');
    expect(seen).toEqual(['unreachable']);
  });

  it('a session store that fails for another reason leaves the gate in place', async () => {
    agent = startFakeAgent({ page: { issuer: null }, methods: { loadTarnekSession: { error: { message: 'trousseau verrouillé' } } } });
    const setup = await prepareSignIn({ call: agent.call, pageOrigin: 'quillane://localhost', navigate: () => undefined, sleep: async () => undefined });
    const { seen, h } = hooks();
    followGate(setup, h, () => undefined);
    await setup.gate!.load();
    expect(seen).toEqual(['signed-out']);
  });
});

describe('health confirmation', () => {
  it('is asked once per page, and again only after a failed call', async () => {
    const calls: string[] = [];
    let fail = true;
    const confirm = createHealthConfirmation(async (command) => {
      calls.push(command);
      if (fail) throw new Error('non');
    });
    confirm();
    await Promise.resolve();
    await Promise.resolve();
    fail = false;
    confirm();
    confirm();
    await Promise.resolve();
    confirm();
    expect(calls).toEqual(['confirm_update_healthy', 'confirm_update_healthy']);
    expect(() => createHealthConfirmation(undefined)()).not.toThrow();
  });
});

describe('the return through the page address', () => {
  it.each([
    ['http://127.0.0.1:7846/auth/callback?code=c1&state=s1', { code: 'c1', state: 's1' }, ['/auth/callback']],
    ['http://127.0.0.1:7846/auth/callback?code=c1', null, []],
    ['http://127.0.0.1:7846/?state=s1&code=', null, []],
    ['pas une adresse', null, []],
  ] as const)('%s', (href, expected, replaced) => {
    const paths: string[] = [];
    expect(takeReturnCallback(href, (p) => void paths.push(p))).toEqual(expected);
    expect(paths).toEqual(replaced);
  });
});

describe('the pending login carried across the trip', () => {
  const storage = (text: string | null, broken = false): CarryStorage => ({
    getItem: () => {
      if (broken) throw new Error('SecurityError');
      return text;
    },
    setItem: () => undefined,
    removeItem: () => undefined,
  });
  const at = (ms: number, request: unknown) => JSON.stringify({ at: ms, request });
  it.each([
    ['absent', storage(null)],
    ['unreadable', storage('{pas du json')],
    ['older than ten minutes', storage(at(NOW - 600_001, { authorizationUrl: 'https://id.invalid/a' }))],
    ['from the future', storage(at(NOW + 1, { authorizationUrl: 'https://id.invalid/a' }))],
    ['without its address', storage(at(NOW, { state: 's' }))],
    ['storage refused', storage(null, true)],
  ])('%s gives none', (_name, s) => {
    expect(pendingCarry(s, () => NOW).take()).toBeNull();
  });

  it('is read once', () => {
    const items = new Map<string, string>();
    const tab: CarryStorage = { getItem: (k) => items.get(k) ?? null, setItem: (k, v) => void items.set(k, v), removeItem: (k) => void items.delete(k) };
    const carry = pendingCarry(tab, () => NOW);
    carry.keep({ authorizationUrl: 'https://id.invalid/a', state: 's', codeVerifier: 'v', nonce: 'n' });
    expect([...items.keys()]).toEqual([PENDING_LOGIN_KEY]);
    expect(carry.take()).toEqual({ authorizationUrl: 'https://id.invalid/a', state: 's', codeVerifier: 'v', nonce: 'n' });
    expect(carry.take()).toBeNull();
    expect(() => pendingCarry(undefined).keep({ authorizationUrl: 'x' })).not.toThrow();
  });
});
