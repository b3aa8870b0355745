// The page bridge that the shell injects before any page script runs. Code that finds no bridge
// runs outside the shell.

export interface ShellEvent {
  event: string;
  id: number;
  payload: unknown;
}

export interface PageBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: ShellEvent) => void): Promise<() => void>;
}

// The global name under which the shell exposes the bridge.
export const BRIDGE_GLOBAL = '__QUILLANE__';

export function pageBridge(scope: object): PageBridge | undefined {
  const candidate = (scope as Record<string, unknown>)[BRIDGE_GLOBAL];
  if (typeof candidate !== 'object' || candidate === null) return undefined;
  const b = candidate as Partial<PageBridge>;
  return typeof b.invoke === 'function' && typeof b.listen === 'function' ? (b as PageBridge) : undefined;
}
