// Mailbox sign-in with OAuth: the providers offered and the sign-in through the agent.
import type { AgentCall } from '../call';

export const OAUTH_PROVIDERS = ['google', 'microsoft', 'pro-sante-connect'] as const;
export type OAuthProvider = (typeof OAUTH_PROVIDERS)[number];

/** Client registrations compiled into the page, by provider. */
export type OAuthRegistrations = Partial<Record<OAuthProvider, { clientId?: string; [member: string]: unknown }>>;

export class OAuthNotRegisteredError extends Error {
  override readonly name = 'OAuthNotRegisteredError';
  constructor(provider: string) {
    super(`Aucune application OAuth inscrite pour "${provider}".`);
  }
}

export interface OAuthSignIn {
  providers(): Promise<OAuthProvider[]>;
  signIn(provider: string, options: Record<string, unknown>): Promise<{ tokenSecretRef: string; email: string }>;
}

async function agentProviders(call: AgentCall): Promise<Set<string>> {
  try {
    const answer = await call('oauthProviders', {});
    if (!Array.isArray(answer)) return new Set();
    return new Set(answer.filter((p): p is string => typeof p === 'string' && (OAUTH_PROVIDERS as readonly string[]).includes(p)));
  } catch {
    return new Set();
  }
}

export function createOAuthSignIn(call: AgentCall, registrations: OAuthRegistrations = {}): OAuthSignIn {
  const registered = (p: string) => {
    const r = registrations[p as OAuthProvider];
    return r && typeof r.clientId === 'string' && r.clientId !== '' ? r : undefined;
  };
  return {
    async providers() {
      const listed = await agentProviders(call);
      return OAUTH_PROVIDERS.filter((p) => listed.has(p) || registered(p) !== undefined);
    },
    async signIn(provider, options) {
      const listed = await agentProviders(call);
      let params: Record<string, unknown>;
      if (listed.has(provider)) params = { provider, ...options };
      else {
        const registration = registered(provider);
        if (!registration) throw new OAuthNotRegisteredError(provider);
        params = { provider, ...registration, ...options };
      }
      const answer = (await call('oauthSignIn', params)) as Record<string, unknown> | null;
      return {
        tokenSecretRef: typeof answer?.['tokenSecretRef'] === 'string' ? answer['tokenSecretRef'] : '',
        email: typeof answer?.['email'] === 'string' ? answer['email'] : '',
      };
    },
  };
}
