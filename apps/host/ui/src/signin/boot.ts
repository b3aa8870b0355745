// What the boot needs of sign-in: the configuration in force (the installation's answer raced
// against 5 s), the gate with the parts chosen once (agent or in-page), the following of the
// gate up to the frame, the update's health confirmation, and the return through the page address.
import { AgentError, inPageSecretStore, type AgentCall } from '../agent';
import { createSessionStore, type SessionStore } from '../agent/adapters/stores';
import {
  agentSignInClient,
  combineSignInConfig,
  compiledSignInConfig,
  createSignInGate,
  inPageSignInClient,
  issuerLine,
  raceInstallationIssuer,
  ISSUER_RACE_MS,
  type Callback,
  type InPageClientParts,
  type IssuerLine,
  type LoginRequest,
  type SessionIdentity,
  type SignInClient,
  type SignInConfig,
  type SignInGate,
} from '../agent/signin';
import type { PendingCarry } from './carry';
import { agentRedirectHandler, pageRedirectHandler, type RedirectHandler } from './redirect';
import { frenchSignInTexts, type SignInTranslate } from './texts';

export interface SignInBootOptions {
  /** The agent, or undefined when the page runs outside the shell. */
  call: AgentCall | undefined;
  /** The page's own origin (the in-page flow only completes when it is the redirect's). */
  pageOrigin: string;
  /** Navigates the page (the in-page flow's redirect). */
  navigate: (url: string) => void;
  compiled?: SignInConfig;
  raceMs?: number;
  timer?: (fn: () => void, ms: number) => unknown;
  t?: SignInTranslate;
  /** The in-page client's fetch and Web Crypto; the page's own by default. */
  inPage?: Omit<InPageClientParts, 'secrets'>;
  /** Without an agent: keeps the pending login request across the trip to the identity service. */
  carry?: PendingCarry;
  /**
   * The page address at boot: when it carries `code` and `state`, the history entry is replaced
   * by the bare path and the pair completes the login (with the carried request, in-page).
   */
  returnTo?: { href: string; replace(path: string): void };
  /** Gate timing, for tests. */
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
}

export interface SignInSetup {
  config: SignInConfig | null;
  /** The identity server in force and its origin, or the installation's refusal. */
  issuer: IssuerLine;
  /** Present only with a configuration. */
  gate: SignInGate | null;
  redirect: RedirectHandler | null;
  /**
   * True once a call of the gate failed because the shell reports the agent stopped,
   * unavailable, unwritable or silent: the gate could never complete.
   */
  agentUnreachable(): boolean;
}

const DOWN_CODES = new Set(['AgentStopped', 'AgentUnavailable', 'AgentWriteFailed', 'AgentTimeout']);

function isDown(error: unknown): boolean {
  return error instanceof AgentError && error.code !== undefined && DOWN_CODES.has(error.code);
}

/**
 * Races the installation's answer, combines the configuration and builds the gate's parts; with
 * a return through the page address, completes that login before answering. Never rejects.
 */
export async function prepareSignIn(options: SignInBootOptions): Promise<SignInSetup> {
  const { call } = options;
  const answer = await raceInstallationIssuer(call, options.raceMs ?? ISSUER_RACE_MS, options.timer ?? setTimeout);
  const compiled = options.compiled ?? compiledSignInConfig();
  const config = combineSignInConfig(compiled, answer, { hasAgent: call !== undefined, pageOrigin: options.pageOrigin });
  const issuer = issuerLine(compiled, answer);
  let down = false;
  const agentUnreachable = (): boolean => down;
  if (!config) return { config, issuer, gate: null, redirect: null, agentUnreachable };

  // Every agent failure of the gate is noted: success clears the mark, a shell "down" sets it.
  const watch = async <T>(run: () => Promise<T>): Promise<T> => {
    try {
      const value = await run();
      down = false;
      return value;
    } catch (error) {
      down = isDown(error);
      throw error;
    }
  };

  let client: SignInClient;
  let sessions: SessionStore;
  let resume: LoginRequest | null = null;
  if (call) {
    const agentClient = agentSignInClient(call);
    const agentSessions = createSessionStore(call);
    client = {
      beginLogin: (c) => watch(() => agentClient.beginLogin(c)),
      completeLogin: (c, r, cb) => watch(() => agentClient.completeLogin(c, r, cb)),
      refreshSession: (c, s) => agentClient.refreshSession(c, s),
      isRefusal: (e) => agentClient.isRefusal(e),
    };
    sessions = {
      load: () => watch(() => agentSessions.load()),
      save: (s) => agentSessions.save(s),
      clear: () => agentSessions.clear(),
    };
  } else {
    const inPage = inPageSignInClient({ ...options.inPage, secrets: inPageSecretStore() });
    client = {
      async beginLogin(c) {
        // A page back from the identity service resumes the request it carried.
        const carried = resume;
        resume = null;
        if (carried) return carried;
        const request = await inPage.beginLogin(c);
        options.carry?.keep(request);
        return request;
      },
      completeLogin(c, r, cb) {
        options.carry?.take();
        return inPage.completeLogin(c, r, cb);
      },
      refreshSession: (c, s) => inPage.refreshSession(c, s),
      isRefusal: (e) => inPage.isRefusal(e),
    };
    sessions = createSessionStore(undefined);
  }
  const gate = createSignInGate({
    config,
    client,
    sessions,
    ...(options.now ? { now: options.now } : {}),
    ...(options.sleep ? { sleep: options.sleep } : {}),
  });
  const redirect = call ? agentRedirectHandler(call, config, gate, options.t ?? frenchSignInTexts) : pageRedirectHandler(options.navigate, gate);
  const callback = options.returnTo ? takeReturnCallback(options.returnTo.href, options.returnTo.replace) : null;
  if (callback) {
    resume = call ? null : (options.carry?.take() ?? null);
    if (resume) await gate.actions['auth.login']();
    // Without a request to match it, the gate refuses the pair (generic error).
    await gate.completeLogin(callback);
  }
  return { config, issuer, gate, redirect, agentUnreachable };
}

/** Kept by the frame after a sign-in. */
export interface SessionSummary {
  /** The identity's e-mail, else its display name. */
  label: string;
  /** True when the stored session's renewal was refused. */
  expired: boolean;
  /** Signs out through the gate, then reloads the page. */
  deconnecter(): Promise<void>;
}

export function sessionSummary(gate: SignInGate, reload: () => void): SessionSummary {
  const model = gate.getModel();
  const identity: SessionIdentity | undefined = model.identity;
  return {
    label: identity?.email || identity?.displayName || '',
    expired: model.sessionExpired === true,
    async deconnecter() {
      await gate.logout();
      reload();
    },
  };
}

export interface GateHooks {
  /** Each time the gate settles signed out (the update may be confirmed healthy). */
  onSignedOut(): void;
  /** Once, when the user is signed in; the gate is no longer followed. */
  onSignedIn(summary: SessionSummary): void;
  /**
   * Once, when the gate could never complete because the agent is unreachable; the frame should
   * then be mounted without a session rather than hold the user at the sign-in screen.
   */
  onUnreachable(): void;
}

/** Follows the gate's model up to its end. Answers the function that stops following. */
export function followGate(setup: SignInSetup, hooks: GateHooks, reload: () => void): () => void {
  const gate = setup.gate;
  if (!gate) return () => undefined;
  let stop: () => void = () => undefined;
  let ended = false;
  const end = (): void => {
    ended = true;
    stop();
  };
  const look = (): void => {
    if (ended) return;
    const status = gate.getModel().status;
    if (status === 'signed-in') {
      end();
      hooks.onSignedIn(sessionSummary(gate, reload));
    } else if ((status === 'signed-out' || status === 'error') && setup.agentUnreachable()) {
      end();
      hooks.onUnreachable();
    } else if (status === 'signed-out') {
      hooks.onSignedOut();
    }
  };
  stop = gate.subscribe(look);
  look();
  return end;
}

/**
 * The shell command that confirms the running update healthy, called at most once per page: the
 * flag is set before the call and cleared only when the call fails, so a later trigger retries.
 */
export function createHealthConfirmation(invoke: ((command: string) => Promise<unknown>) | undefined): () => void {
  let done = false;
  return () => {
    if (done || !invoke) return;
    done = true;
    let pending: Promise<unknown>;
    try {
      pending = invoke('confirm_update_healthy');
    } catch {
      done = false;
      return;
    }
    pending.catch(() => {
      done = false;
    });
  };
}

/**
 * The callback carried by the page address (both `code` and `state`), with the history entry
 * replaced by the bare path; null when the address carries no such pair.
 */
export function takeReturnCallback(href: string, replace: (path: string) => void): Callback | null {
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return null;
  }
  const code = url.searchParams.get('code');
  const state = url.searchParams.get('state');
  if (!code || !state) return null;
  try {
    replace(url.pathname);
  } catch {
    // The pair is still handed on: the address only keeps showing it.
  }
  return { code, state };
}
