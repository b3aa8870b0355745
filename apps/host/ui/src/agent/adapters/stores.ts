// Small stores of the page with their agent-backed and in-page forms.
import type { AgentCall } from '../call';

/** The identity session store: one stored session record, or null. */
export interface SessionStore {
  load(): Promise<unknown | null>;
  save(session: unknown): Promise<void>;
  clear(): Promise<void>;
}

export function createSessionStore(call: AgentCall | undefined): SessionStore {
  if (call) {
    return {
      load: async () => (await call('loadTarnekSession', {})) ?? null,
      save: async (session) => void (await call('saveTarnekSession', { session })),
      clear: async () => void (await call('clearTarnekSession', {})),
    };
  }
  let held: unknown | null = null;
  return {
    load: async () => held,
    save: async (session) => void (held = session ?? null),
    clear: async () => void (held = null),
  };
}

/** Add-on permission grants: one record. */
export interface GrantsStore {
  load(): Promise<Record<string, unknown>>;
  save(grants: Record<string, unknown>): Promise<void>;
}

export function createGrantsStore(call: AgentCall | undefined): GrantsStore {
  if (call) {
    return {
      load: async () => {
        const answer = await call('loadAddonPermissions', {});
        return typeof answer === 'object' && answer !== null && !Array.isArray(answer) ? (answer as Record<string, unknown>) : {};
      },
      save: async (grants) => void (await call('saveAddonPermissions', { grants })),
    };
  }
  let held: Record<string, unknown> = {};
  return {
    load: async () => structuredClone(held),
    save: async (grants) => void (held = structuredClone(grants)),
  };
}

export type ServerRulesOutcome = { ok: true; report: unknown } | { ok: false; reason: string };

/** Applies an account's rules on its server; a failed call reads as the reason "failed". */
export async function applyServerRules(call: AgentCall, accountId: string): Promise<ServerRulesOutcome> {
  try {
    const answer = (await call('applyServerRules', { accountId })) as Record<string, unknown> | null;
    if (answer?.['ok'] === true) return { ok: true, report: answer['report'] };
    return { ok: false, reason: typeof answer?.['reason'] === 'string' ? answer['reason'] : 'failed' };
  } catch {
    return { ok: false, reason: 'failed' };
  }
}
