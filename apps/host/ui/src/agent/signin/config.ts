// The sign-in configuration: compiled in, then combined with the installation's answer.
import { AgentError, type AgentCall } from '../call';

export interface SignInConfig {
  issuerUrl: string;
  clientId: string;
  redirectUri: string;
  postLogoutRedirectUri: string;
  scopes: string[];
}

/** The identity service's issuer; the build may replace it (same value as the shell's setting). */
export const DEFAULT_ISSUER_URL = 'https://connexion.quillane.eu';

export function compiledSignInConfig(issuerUrl: string = DEFAULT_ISSUER_URL): SignInConfig {
  return {
    issuerUrl,
    clientId: 'quillane-desktop',
    redirectUri: 'http://127.0.0.1:7846/auth/callback',
    postLogoutRedirectUri: 'http://127.0.0.1:7846/',
    scopes: ['openid', 'email', 'profile', 'offline_access'],
  };
}

export const ISSUER_RACE_MS = 5000;

/** What the race against the installation's answer gave. */
export type IssuerAnswer =
  | { kind: 'answer'; value: unknown }
  | { kind: 'none' }
  /** The agent exists but the shell reports it down (not started, stopped, unwritable). */
  | { kind: 'agent-down' };

const DOWN = new Set(['AgentUnavailable', 'AgentStopped', 'AgentWriteFailed']);

/**
 * Races `tarnekInstallationIssuer` against a timer. Without an agent there is no answer at once;
 * an error or the timer gives none; an answer after the timer is ignored.
 */
export function raceInstallationIssuer(
  call: AgentCall | undefined,
  limitMs: number = ISSUER_RACE_MS,
  timer: (fn: () => void, ms: number) => unknown = setTimeout,
): Promise<IssuerAnswer> {
  if (!call) return Promise.resolve({ kind: 'none' });
  return new Promise((resolve) => {
    let settled = false;
    const settle = (a: IssuerAnswer) => {
      if (!settled) {
        settled = true;
        resolve(a);
      }
    };
    timer(() => settle({ kind: 'none' }), limitMs);
    call('tarnekInstallationIssuer', {}).then(
      (value) => settle(value === null || value === undefined ? { kind: 'none' } : { kind: 'answer', value }),
      (e: unknown) => settle(e instanceof AgentError && e.code !== undefined && DOWN.has(e.code) ? { kind: 'agent-down' } : { kind: 'none' }),
    );
  });
}

export interface CombineContext {
  /** Whether the page reaches an agent. */
  hasAgent: boolean;
  /** The page's own origin: the in-page flow only completes when the redirect comes back here. */
  pageOrigin?: string;
}

/**
 * The configuration in force, or null (no sign-in gate). "refuse" gives none; an answer with an
 * issuer replaces the compiled-in one; no answer keeps it. A gate that could never complete gives
 * none too, so the user is never held at the sign-in screen: an agent that the shell reports down,
 * or no agent while the redirect address does not lead back to this page.
 */
export function combineSignInConfig(compiled: SignInConfig, answer: IssuerAnswer, context: CombineContext): SignInConfig | null {
  if (answer.kind === 'agent-down') return null;
  if (!context.hasAgent && context.pageOrigin !== originOf(compiled.redirectUri)) return null;
  if (answer.kind === 'none') return compiled;
  const value = answer.value;
  if (typeof value === 'object' && value !== null) {
    const v = value as Record<string, unknown>;
    if (v['etat'] === 'refuse') return null;
    if (typeof v['emetteur'] === 'string' && v['emetteur'] !== '') return { ...compiled, issuerUrl: v['emetteur'] };
  }
  return compiled;
}

/** The identity server as the maker-account section names it: the one in force and where it came from, or the installation's refusal. */
export type IssuerLine = { kind: 'issuer'; url: string; installation: boolean } | { kind: 'refused'; reason: string };

export function issuerLine(compiled: SignInConfig, answer: IssuerAnswer): IssuerLine {
  if (answer.kind === 'answer' && typeof answer.value === 'object' && answer.value !== null) {
    const v = answer.value as Record<string, unknown>;
    if (v['etat'] === 'refuse') return { kind: 'refused', reason: 'refuse' };
    if (typeof v['emetteur'] === 'string' && v['emetteur'] !== '') return { kind: 'issuer', url: v['emetteur'], installation: true };
  }
  return { kind: 'issuer', url: compiled.issuerUrl, installation: false };
}

/**
 * The maker's dashboard ("/account" on the issuer), only over https or on this machine's own
 * loopback address: any other address could show a look-alike page in the browser.
 */
export function dashboardUrl(issuer: IssuerLine | null | undefined): string | null {
  if (issuer?.kind !== 'issuer') return null;
  let href: string;
  try {
    href = new URL('/account', issuer.url).href;
  } catch {
    return null;
  }
  return /^(https:\/\/|http:\/\/127\.0\.0\.1[:/]|http:\/\/localhost[:/])/u.test(href) ? href : null;
}

function originOf(url: string): string | undefined {
  try {
    return new URL(url).origin;
  } catch {
    return undefined;
  }
}
