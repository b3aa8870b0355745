// The page's one validation queue per agent client, shared by the report intake of the mail screen and
// the validation panel: the queue kept by the agent (in memory on the demonstration transport),
// and the signal that an intake queued a report.

import type { AgentCall } from '../agent/call';
import { createMemoryValidationQueue, type ValidationQueueStore } from './validation-queue.js';
import { agentValidationQueue } from './validation-queue-agent.js';

export interface ValidationHub {
  readonly queueStore: ValidationQueueStore;
  /** Tells the listeners that an entry was queued. */
  queued(): void;
  subscribe(listener: () => void): () => void;
}

/** What the hub needs of the agent client: its accessor, read at each call. */
export interface AgentSource {
  agent(): AgentCall | undefined;
}

const hubs = new WeakMap<AgentSource, ValidationHub>();

function createHub(client: AgentSource): ValidationHub {
  const listeners = new Set<() => void>();
  return {
    queueStore: client.agent() === undefined ? createMemoryValidationQueue() : agentValidationQueue(() => client.agent()),
    queued() {
      for (const listener of [...listeners]) {
        try {
          listener();
        } catch {
          // One failing listener does not stop the others.
        }
      }
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The hub of an agent client: one queue and one signal for the whole page. */
export function validationHub(client: AgentSource): ValidationHub {
  let hub = hubs.get(client);
  if (hub === undefined) {
    hub = createHub(client);
    hubs.set(client, hub);
  }
  return hub;
}
