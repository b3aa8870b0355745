// Every agent event that the page handles: the agent's line {event, payload}, relayed whole by the
// shell. Events named nowhere here are ignored.
import { anyValue, bool, list, num, nullable, obj, oneOf, opt, text, type Infer } from './shape';

export const AGENT_EVENTS = {
  'mail-change': obj({ subscriptionId: text, event: anyValue }),
  'account-status': obj({ accountId: text, online: bool }),
  'pending-actions': obj({ accountId: text }),
  'first-sync': obj({
    accountId: text,
    status: obj({
      state: oneOf('running', 'retrying', 'stopped', 'done'),
      foldersDone: opt(num),
      foldersTotal: opt(num),
      messagesReceived: opt(num),
      nextRetryAt: opt(anyValue),
      since: opt(anyValue),
      reason: opt(nullable(text)),
    }),
  }),
  'pop3-relay': obj({
    accountId: text,
    status: obj({ lastSuccessAt: opt(nullable(text)), failure: opt(nullable(obj({ reason: text, at: text }))) }),
  }),
  'folder-transfer': obj({
    accountId: text,
    progress: obj({ fromPath: text, done: num, total: num, bytesDone: opt(num), bytesTotal: opt(num) }),
  }),
  'accounts-changed': obj({}),
  'sync-domains-changed': obj({ domains: list(obj({ domain: text })) }),
  'pairing-request': obj({ count: num }),
  'hub-lost': obj({}),
  'hub-command': obj({
    id: text,
    commande: text,
    nature: oneOf('executer', 'preparer'),
    args: anyValue,
  }),
} as const;

export type AgentEventName = keyof typeof AGENT_EVENTS;
export type AgentEventPayload<E extends AgentEventName> = Infer<(typeof AGENT_EVENTS)[E]>;

/** The domains that "sync-domains-changed" names. */
export const SYNC_DOMAINS = [
  'settings',
  'addon-permissions',
  'contacts',
  'calendars',
  'tasks',
  'journals',
  'feeds',
  'templates',
] as const;

export function isAgentEvent(name: string): name is AgentEventName {
  return Object.prototype.hasOwnProperty.call(AGENT_EVENTS, name);
}
