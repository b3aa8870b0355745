// Subscription to the agent's events, relayed by the shell as "quillane-agent://event".
import type { PageBridge } from '../start/bridge';

export const AGENT_EVENT_CHANNEL = 'quillane-agent://event';

/** The agent's whole line: the event name and its payload (an object; empty when absent). */
export interface AgentEvent {
  event: string;
  payload: Record<string, unknown>;
}

export type AgentEventHandler = (event: AgentEvent) => void;

/** Registers one handler for every agent event; the registration is never removed. */
export type AgentEventSubscription = (handler: AgentEventHandler) => void;

/** Reads a relayed line into an event, or null when it carries no event name. */
export function readAgentEvent(value: unknown): AgentEvent | null {
  if (typeof value !== 'object' || value === null) return null;
  const line = value as Record<string, unknown>;
  if (typeof line['event'] !== 'string') return null;
  const payload = line['payload'];
  return {
    event: line['event'],
    payload: typeof payload === 'object' && payload !== null && !Array.isArray(payload) ? (payload as Record<string, unknown>) : {},
  };
}

/**
 * The event subscription over a bridge that offers `listen`, else undefined. A handler that
 * throws is isolated: the other handlers still receive the event.
 */
export function createAgentEventSubscription(
  bridge: Pick<PageBridge, 'listen'> | undefined,
): AgentEventSubscription | undefined {
  if (!bridge || typeof bridge.listen !== 'function') return undefined;
  return (handler) => {
    const registered = bridge.listen(AGENT_EVENT_CHANNEL, (shellEvent) => {
      const event = readAgentEvent(shellEvent?.payload);
      if (!event) return;
      try {
        handler(event);
      } catch {
        // A background handler's failure must not reach the bridge.
      }
    });
    // A refused registration leaves the page without events, as outside the shell.
    void Promise.resolve(registered).catch(() => undefined);
  };
}
