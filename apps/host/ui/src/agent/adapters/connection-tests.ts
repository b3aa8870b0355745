// Connection tests of the account wizard through the agent. The IMAP and SMTP tests made with the
// same credentials object share one agent call (made with the first request's servers).
import type { AgentCall } from '../call';
import { credentialsByKind, type AccountAuth } from './account-connection';

export class ImapConnectionTesterNotImplementedError extends Error {
  override readonly name = 'ImapConnectionTesterNotImplementedError';
  constructor() {
    super(
      "Le test de connexion IMAP/SMTP n'est pas encore branché sur cette plateforme — l'interface est prête, il reste à fournir un ImapSmtpConnectionTester réel (adaptateur réseau côté coque).",
    );
  }
}

export interface ConnectionTestRequest {
  credentials: AccountAuth;
  endpoints: Record<string, unknown>;
  tls: Record<string, unknown>;
}

export interface TestOutcome {
  ok: boolean;
  errorKind?: string | null;
}

export interface ConnectionTester {
  testImap(request: ConnectionTestRequest): Promise<TestOutcome>;
  testSmtp(request: ConnectionTestRequest): Promise<TestOutcome>;
  testPop3(request: ConnectionTestRequest): Promise<TestOutcome>;
  testEws(request: { credentials: AccountAuth; ewsUrl: string; ewsSharedMailbox?: string }): Promise<TestOutcome>;
  readAuthMechanisms(endpoints: Record<string, unknown>, tls: Record<string, unknown>): Promise<unknown>;
}

function outcome(value: unknown): TestOutcome {
  if (typeof value !== 'object' || value === null) return { ok: false, errorKind: 'unknown' };
  const v = value as Record<string, unknown>;
  return { ok: v['ok'] === true, errorKind: typeof v['errorKind'] === 'string' ? v['errorKind'] : null };
}

export function createConnectionTester(call: AgentCall | undefined): ConnectionTester {
  if (!call) {
    const refuse = () => Promise.reject(new ImapConnectionTesterNotImplementedError());
    return { testImap: refuse, testSmtp: refuse, testPop3: refuse, testEws: refuse, readAuthMechanisms: refuse };
  }
  // One call serves the IMAP and the SMTP test of a credentials object; once both have taken
  // their answer it is forgotten, so a later test (servers corrected) asks the agent again.
  const shared = new WeakMap<object, { answer: Promise<unknown>; waiting: Set<'imap' | 'smtp'> }>();
  const both = (r: ConnectionTestRequest, side: 'imap' | 'smtp') => {
    let entry = shared.get(r.credentials);
    if (!entry || !entry.waiting.has(side)) {
      entry = { answer: call('testConnection', { ...credentialsByKind(r.credentials), endpoints: r.endpoints, tls: r.tls }), waiting: new Set(['imap', 'smtp']) };
      shared.set(r.credentials, entry);
    }
    entry.waiting.delete(side);
    if (entry.waiting.size === 0) shared.delete(r.credentials);
    return entry.answer;
  };
  const member = (answer: unknown, name: string) =>
    outcome(typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>)[name] : undefined);
  return {
    testImap: async (r) => member(await both(r, 'imap'), 'imap'),
    testSmtp: async (r) => member(await both(r, 'smtp'), 'smtp'),
    testPop3: async (r) =>
      member(await call('testConnection', { ...credentialsByKind(r.credentials), endpoints: r.endpoints, tls: r.tls, protocol: 'pop3' }), 'imap'),
    testEws: async (r) => {
      const params: Record<string, unknown> = { ...credentialsByKind(r.credentials), ewsUrl: r.ewsUrl };
      if (r.ewsSharedMailbox) params['ewsSharedMailbox'] = r.ewsSharedMailbox;
      return outcome(await call('testEwsConnection', params));
    },
    readAuthMechanisms: (endpoints, tls) => call('readImapAuthMechanisms', { endpoints, tls }),
  };
}
