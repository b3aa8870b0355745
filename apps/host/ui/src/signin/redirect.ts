// Where the "redirecting" model sends the user: through the agent and the user's browser, or,
// without an agent, by navigating the page itself.
import type { AgentCall } from '../agent';
import { redirectThroughAgent, type Callback, type SignInConfig, type SignInGate } from '../agent/signin';
import { frenchSignInTexts, type SignInTranslate } from './texts';

/** Hands one authorization address on. Never rejects: failures end in the gate's error state. */
export type RedirectHandler = (url: string) => Promise<void>;

/**
 * The agent arms its loopback wait, opens the address in the browser and answers the callback,
 * which completes the gate's login. Any failure drops the pending request (generic error).
 */
export function agentRedirectHandler(call: AgentCall, config: SignInConfig, gate: SignInGate, t: SignInTranslate = frenchSignInTexts): RedirectHandler {
  return async (url) => {
    let callback: Callback;
    try {
      callback = await redirectThroughAgent(call, config, url, {
        title: t('settings.accounts.oauth.returnPage.title'),
        message: t('settings.accounts.oauth.returnPage.message'),
        dashboard: t('settings.accounts.oauth.returnPage.dashboard'),
      });
    } catch {
      gate.failAuthorization();
      return;
    }
    await gate.completeLogin(callback);
  };
}

/** Without an agent the page goes to the address; it comes back through its own address. */
export function pageRedirectHandler(navigate: (url: string) => void, gate: SignInGate): RedirectHandler {
  return async (url) => {
    try {
      navigate(url);
    } catch {
      gate.failAuthorization();
    }
  };
}
