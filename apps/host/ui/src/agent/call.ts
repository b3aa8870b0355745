// The agent call function over the page bridge, and the error codes read from the shell's texts.
import { BRIDGE_GLOBAL, pageBridge, type PageBridge } from '../start/bridge';
import type { AgentAnswer, AgentMethodName, AgentParams } from './catalogue/methods';

/** One agent call: resolves with the agent's result (null when it gave none). */
export type AgentCall = (method: string, params: Record<string, unknown>) => Promise<unknown>;

export type AgentErrorCode =
  | 'AgentStopped'
  | 'AgentUnavailable'
  | 'AgentWriteFailed'
  | 'AgentTimeout'
  | 'IncompleteProvisionableAccount';

/** A failed agent call: the message is the shell's or the agent's text. */
export class AgentError extends Error {
  override readonly name = 'AgentError';
  readonly code: AgentErrorCode | undefined;
  constructor(message: string, code: AgentErrorCode | undefined) {
    super(message);
    this.code = code;
  }
}

// First match wins; the shell's texts are recognised by their beginning.
const PREFIXES: readonly [string, AgentErrorCode][] = [
  ['agent local arrêté', 'AgentStopped'],
  ['agent local indisponible', 'AgentUnavailable'],
  ["écriture vers l'agent local impossible", 'AgentWriteFailed'],
  ["délai dépassé en attendant l'agent local", 'AgentTimeout'],
];

export function agentErrorCode(text: string): AgentErrorCode | undefined {
  for (const [prefix, code] of PREFIXES) if (text.startsWith(prefix)) return code;
  if (/non provisionnable\b/.test(text)) return 'IncompleteProvisionableAccount';
  return undefined;
}

/** The call function over a bridge that offers `invoke`, else undefined (no agent). */
export function createAgentCall(bridge: Pick<PageBridge, 'invoke'> | undefined): AgentCall | undefined {
  if (!bridge || typeof bridge.invoke !== 'function') return undefined;
  return async (method, params) => {
    try {
      const result = await bridge.invoke('agent_call', { method, params });
      return result === undefined ? null : result;
    } catch (failure) {
      if (typeof failure === 'string') throw new AgentError(failure, agentErrorCode(failure));
      throw failure;
    }
  };
}

/** Wraps each call, e.g. to time it for the interface trace. */
export type CallTiming = (method: string, run: () => Promise<unknown>) => Promise<unknown>;

/**
 * The agent accessor: every feature obtains the agent through it. Answers a fresh wrapper at each
 * use (the invoke underneath is the bridge's), or undefined when the page runs outside the shell.
 */
export function createAgentAccessor(scope: object, timing?: CallTiming): () => AgentCall | undefined {
  return () => {
    const call = createAgentCall(pageBridge(scope) ?? invokeOnly(scope));
    if (!call) return undefined;
    if (!timing) return call;
    return (method, params) => timing(method, () => call(method, params));
  };
}

// A bridge offering `invoke` alone still reaches the agent; events then never arrive.
function invokeOnly(scope: object): Pick<PageBridge, 'invoke'> | undefined {
  const b = (scope as Record<string, unknown>)[BRIDGE_GLOBAL];
  if (typeof b !== 'object' || b === null) return undefined;
  const invoke = (b as Record<string, unknown>)['invoke'];
  return typeof invoke === 'function' ? { invoke: invoke.bind(b) as PageBridge['invoke'] } : undefined;
}

/** A call checked against the catalogue at compile time; the answer is not checked at run time. */
export function callAgent<M extends AgentMethodName>(
  call: AgentCall,
  method: M,
  params: AgentParams<M>,
): Promise<AgentAnswer<M>> {
  return call(method, params as Record<string, unknown>) as Promise<AgentAnswer<M>>;
}
