// The page's agent client in one piece, made once by the boot: the call function (or none), the
// event subscription, the mail transports and the services with their in-page forms.
import { pageBridge } from '../start/bridge';
import { createSettingsService, type SettingsService, type SettingsServiceOptions } from '../settings/service';
import { AccountConnections } from './adapters/account-connection';
import { createConnectionTester, type ConnectionTester } from './adapters/connection-tests';
import { agentDraftStore, inPageDraftStore, type DraftStore } from './adapters/compose-stores';
import { createAgentServices, createAssistantTransport, type AgentServices, type AssistantTransport } from './adapters/services';
import { createGrantsStore, createSessionStore, type GrantsStore, type SessionStore } from './adapters/stores';
import { AgentMailTransport } from './agent-mail-transport';
import { createAgentAccessor, type AgentCall, type CallTiming } from './call';
import { createInMemoryMail, type InMemoryMail } from './demo-seed';
import { createAgentEventSubscription, type AgentEventSubscription } from './events';
import { createSecretStore, type SecretStore } from './secrets';
import { agentSignInClient } from './signin/agent-client';
import { inPageSignInClient } from './signin/in-page-client';
import type { SignInClient } from './signin/session';

export interface AgentClient {
  /** The agent accessor: a fresh call function at each use, or undefined outside the shell. */
  agent: () => AgentCall | undefined;
  hasAgent: boolean;
  /** Every agent event; the agent mail transport already listens. Undefined without `listen`. */
  events: AgentEventSubscription | undefined;
  /** Real mailboxes, only with an agent. */
  mail: AgentMailTransport | undefined;
  /** The in-memory transport and its account: the placeholder with an agent, the demonstration without. */
  inMemory: InMemoryMail;
  settings: SettingsService;
  secrets: SecretStore;
  sessions: SessionStore;
  signIn: SignInClient;
  grants: GrantsStore;
  connectionTests: ConnectionTester;
  /** The page's one connection per account (addAccount), shared by the mail view and the account setup; only with an agent. */
  connections: AccountConnections | undefined;
  /** Drafts: the agent's, or page memory without one. */
  drafts: DraftStore;
  /** The services offered only with an agent (vacation responder, migration, rules, templates, scheduled tasks, ...); undefined without one. */
  services: AgentServices | undefined;
  /** The assistant's transport; without an agent its completion always fails. */
  assistant: AssistantTransport;
}

export interface AgentClientOptions {
  /** Times each call (the interface trace). */
  timing?: CallTiming;
  settings?: Omit<SettingsServiceOptions, 'settings' | 'accounts'>;
}

/** Builds the client over the page bridge found on `scope` (the window). Never throws. */
export function createAgentClient(scope: object, options: AgentClientOptions = {}): AgentClient {
  const agent = createAgentAccessor(scope, options.timing);
  const call = agent();
  const events = createAgentEventSubscription(pageBridge(scope));
  const secrets = createSecretStore(call);
  return {
    agent,
    hasAgent: call !== undefined,
    events,
    mail: call ? new AgentMailTransport(call, events) : undefined,
    inMemory: createInMemoryMail(call !== undefined),
    settings: createSettingsService(call, options.settings),
    secrets,
    sessions: createSessionStore(call),
    signIn: call ? agentSignInClient(call) : inPageSignInClient({ secrets }),
    grants: createGrantsStore(call),
    connectionTests: createConnectionTester(call),
    connections: call ? new AccountConnections(call) : undefined,
    drafts: call ? agentDraftStore(call) : inPageDraftStore(),
    services: createAgentServices(call),
    assistant: createAssistantTransport(call),
  };
}
