// The sign-in client through the agent, and the redirect through the user's browser.
import type { AgentCall } from '../call';
import type { SignInConfig } from './config';
import { agentRefusal } from './errors';
import { readSession, type Callback, type LoginRequest, type SessionRecord, type SignInClient } from './session';

function session(value: unknown): SessionRecord {
  const s = readSession(value);
  if (!s) throw new Error("Session illisible dans la réponse de l'agent local.");
  return s;
}

export function agentSignInClient(call: AgentCall): SignInClient {
  return {
    async beginLogin(config) {
      const request = (await call('tarnekBeginLogin', { config })) as LoginRequest | null;
      if (!request || typeof request.authorizationUrl !== 'string') throw new Error("Requête de connexion illisible dans la réponse de l'agent local.");
      return request;
    },
    completeLogin: async (config, request, callback) => session(await call('tarnekCompleteLogin', { config, request, callback })),
    refreshSession: async (config, s) => session(await call('tarnekRefreshSession', { config, session: s })),
    isRefusal: (error) => agentRefusal(error) !== null,
  };
}

/** The `state` of an authorization address, else that of the address in its `return_to`. */
export function authorizationState(url: string): string | null {
  try {
    const u = new URL(url);
    const state = u.searchParams.get('state');
    if (state) return state;
    const inner = u.searchParams.get('return_to');
    return inner ? new URL(inner, u).searchParams.get('state') || null : null;
  } catch {
    return null;
  }
}

export interface ReturnPageTexts {
  title: string;
  message: string;
  dashboard: string;
}

export const FRENCH_RETURN_PAGE: ReturnPageTexts = {
  title: 'Retour à QUILLANE',
  message: 'Vous pouvez fermer cet onglet et revenir à QUILLANE.',
  dashboard: 'Mon tableau de bord BRELLOC',
};

/**
 * Hands an authorization address to the user's browser and waits for the loopback callback. The
 * wait is armed before the browser opens. Resolves with the callback; rejects on any failure.
 */
export async function redirectThroughAgent(call: AgentCall, config: SignInConfig, url: string, texts: ReturnPageTexts = FRENCH_RETURN_PAGE): Promise<Callback> {
  const state = authorizationState(url);
  if (!state) throw new Error("URL d'autorisation sans state : aucun guet ne peut être posé");
  const waiting = call('tarnekAwaitCallback', {
    redirectUri: config.redirectUri,
    state,
    returnPage: { title: texts.title, message: texts.message, dashboard: { url: new URL('/account', config.issuerUrl).href, label: texts.dashboard } },
  });
  // Held until the browser has been asked to open, then surfaced.
  const settled = waiting.then(
    (v) => ({ ok: true as const, v }),
    (e: unknown) => ({ ok: false as const, e }),
  );
  await call('openExternalLink', { url });
  const result = await settled;
  if (!result.ok) throw result.e;
  const cb = result.v as Record<string, unknown> | null;
  if (!cb || typeof cb['code'] !== 'string' || typeof cb['state'] !== 'string') throw new Error("Retour de connexion illisible dans la réponse de l'agent local.");
  return { code: cb['code'], state: cb['state'] };
}
