// The validation queue kept by the agent: each operation forwards to its agent method; the
// agent's store behaves as the in-memory one and persists the queue.

import type { AgentCall } from '../agent/call';
import type { DepositPlan } from './deposit/plan.js';
import type { ValidationQueueEntry, ValidationQueueStore } from './validation-queue.js';

/** The error of a queue operation attempted outside the shell. */
export class CrValidationAgentMissingError extends Error {
  override readonly name = 'CrValidationAgentMissingError';
  constructor() {
    super("File de validation indisponible : l'agent local ne répond pas.");
  }
}

/** The queue through the agent; `agent` is the accessor, read at each call. */
export function agentValidationQueue(agent: () => AgentCall | undefined): ValidationQueueStore {
  const call = (method: string, params: Record<string, unknown>): Promise<unknown> => {
    const fn = agent();
    return fn === undefined ? Promise.reject(new CrValidationAgentMissingError()) : fn(method, params);
  };
  return {
    list: async () => {
      const answer = await call('crValidationList', {});
      return Array.isArray(answer) ? (answer as ValidationQueueEntry[]) : [];
    },
    enqueue: async (input) => (await call('crValidationEnqueue', { input })) as ValidationQueueEntry,
    resolve: async (id, patientId) => (await call('crValidationResolve', { id, patientId })) as DepositPlan,
    reject: async (id, reason) => {
      await call('crValidationReject', { id, reason });
    },
  };
}
