// The secret store: a typed secret goes at once to the agent's store and only its reference is
// kept. Without an agent, an in-page store stands in for the page's life.
import type { AgentCall } from './call';

export interface SecretStore {
  /** Stores a secret and answers its reference. */
  setSecret(value: string): Promise<string>;
  deleteSecret(ref: string): Promise<void>;
  /** Only the in-page store reads secrets back; the agent-backed one refuses. */
  getSecret(ref: string): Promise<string>;
}

export class SecretNotFoundError extends Error {
  override readonly name = 'SecretNotFoundError';
  constructor(ref: string) {
    super(`Secret introuvable : "${ref}".`);
  }
}

export const SECRET_WRITE_ONLY = "Secret en écriture seule dans la coque : seul l'agent local le lit.";

export function agentSecretStore(call: AgentCall): SecretStore {
  return {
    async setSecret(value) {
      const answer = await call('setSecret', { value });
      const ref = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>)['ref'] : undefined;
      if (typeof ref !== 'string' || ref === '') throw new Error("Référence de secret absente de la réponse de l'agent local.");
      return ref;
    },
    async deleteSecret(ref) {
      await call('deleteSecret', { ref });
    },
    getSecret() {
      return Promise.reject(new Error(SECRET_WRITE_ONLY));
    },
  };
}

export function inPageSecretStore(): SecretStore {
  const values = new Map<string, string>();
  let counter = 0;
  return {
    async setSecret(value) {
      const ref = `secret-${++counter}`;
      values.set(ref, value);
      return ref;
    },
    async deleteSecret(ref) {
      values.delete(ref);
    },
    async getSecret(ref) {
      const value = values.get(ref);
      if (value === undefined) throw new SecretNotFoundError(ref);
      return value;
    },
  };
}

export function createSecretStore(call: AgentCall | undefined): SecretStore {
  return call ? agentSecretStore(call) : inPageSecretStore();
}
