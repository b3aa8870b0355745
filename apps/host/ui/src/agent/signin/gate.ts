// The sign-in gate's controller: the stored session, sign-in, the callback and sign-out. Pure
// state and effects through its parts; the screen draws the model.
import type { SessionStore } from '../adapters/stores';
import type { SignInConfig } from './config';
import { readSession, type Callback, type LoginRequest, type SessionIdentity, type SignInClient } from './session';

export type GateStatus = 'checking' | 'signed-out' | 'redirecting' | 'exchanging' | 'signed-in' | 'error';

export interface GateModel {
  status: GateStatus;
  identity?: SessionIdentity;
  redirectUrl?: string;
  errorMessageKey?: 'auth.error.generic' | 'auth.error.notConfigured';
  sessionExpired?: true;
}

export interface GateOptions {
  config: SignInConfig | null;
  client: SignInClient;
  sessions: SessionStore;
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
  /** Tries to read the session store, and the pause between them. */
  readTries?: number;
  readPauseMs?: number;
}

export interface SignInGate {
  actions: Record<'auth.login' | 'auth.register' | 'auth.logout', () => Promise<void>>;
  getModel(): GateModel;
  subscribe(listener: () => void): () => void;
  load(): Promise<void>;
  completeLogin(callback: Callback): Promise<void>;
  failAuthorization(): void;
  logout(): Promise<void>;
}

const wait = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

export function createSignInGate(options: GateOptions): SignInGate {
  const { config, client, sessions } = options;
  const now = options.now ?? Date.now;
  const sleep = options.sleep ?? wait;
  let model: GateModel = { status: 'checking' };
  let pending: LoginRequest | null = null;
  const listeners = new Set<() => void>();

  const set = (next: GateModel) => {
    model = next;
    for (const l of [...listeners]) {
      try {
        l();
      } catch {
        // A listener's failure is its own.
      }
    }
  };
  const fail = (key: GateModel['errorMessageKey'] = 'auth.error.generic') => set({ status: 'error', errorMessageKey: key });

  async function readStored(): Promise<{ ok: boolean; value?: unknown }> {
    const tries = options.readTries ?? 12;
    for (let i = 0; i < tries; i++) {
      if (i > 0) await sleep(options.readPauseMs ?? 700);
      try {
        return { ok: true, value: await sessions.load() };
      } catch {
        // The agent may still be starting: try again.
      }
    }
    return { ok: false };
  }

  async function load(): Promise<void> {
    set({ status: 'checking' });
    const read = await readStored();
    const stored = read.ok ? readSession(read.value) : null;
    if (!stored) return set({ status: 'signed-out' });
    if (stored.expiresAt > now()) return set({ status: 'signed-in', identity: stored.identity });
    if (!config) {
      await sessions.clear().catch(() => undefined);
      return set({ status: 'signed-out' });
    }
    try {
      const renewed = await client.refreshSession(config, stored);
      await sessions.save(renewed).catch(() => undefined);
      set({ status: 'signed-in', identity: renewed.identity });
    } catch (e) {
      if (client.isRefusal(e)) set({ status: 'signed-in', identity: stored.identity, sessionExpired: true });
      else set({ status: 'signed-in', identity: stored.identity });
    }
  }

  async function begin(register: boolean): Promise<void> {
    if (!config) return fail('auth.error.notConfigured');
    try {
      const request = await client.beginLogin(config);
      pending = request;
      const redirectUrl = register
        ? `${config.issuerUrl.replace(/\/+$/, '')}/self-service/registration/browser?return_to=${encodeURIComponent(request.authorizationUrl)}`
        : request.authorizationUrl;
      set({ status: 'redirecting', redirectUrl });
    } catch {
      fail();
    }
  }

  async function completeLogin(callback: Callback): Promise<void> {
    const request = pending;
    if (!config || !request) return fail();
    pending = null;
    set({ status: 'exchanging' });
    try {
      const session = await client.completeLogin(config, request, callback);
      await sessions.save(session).catch(() => undefined);
      set({ status: 'signed-in', identity: session.identity });
    } catch {
      fail();
    }
  }

  async function logout(): Promise<void> {
    try {
      await sessions.clear();
      set({ status: 'signed-out' });
    } catch {
      fail();
    }
  }

  return {
    actions: { 'auth.login': () => begin(false), 'auth.register': () => begin(true), 'auth.logout': logout },
    getModel: () => model,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    load,
    completeLogin,
    failAuthorization() {
      pending = null;
      fail();
    },
    logout,
  };
}
