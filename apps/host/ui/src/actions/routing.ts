import type { ActionTable } from '../core/contract';
import { errorText } from '../core/errors';
import { syntheticElement, syntheticEvent, wrapElement, wrapEvent } from '../dom';

// Clicks and submits reach handlers by name. Each table ignores the names it does not know, so
// several tables can share one container.

/** Reports a handler failure; the frame logs it, the controller has already made it state. */
export type FailureSink = (name: string, error: string) => void;

function runHandler(name: string, run: () => void | Promise<void>, onFailure: FailureSink): void {
  try {
    const answer = run();
    if (answer instanceof Promise) answer.catch((error: unknown) => onFailure(name, errorText(error)));
  } catch (error) {
    onFailure(name, errorText(error));
  }
}

/** Installs click and submit routing for `table` on `container`. Answers the undo function. */
export function installActionTable(container: Element, table: ActionTable, onFailure: FailureSink = () => undefined): () => void {
  const has = (name: string | null): name is string => name !== null && Object.prototype.hasOwnProperty.call(table, name);
  // Clicks route by `data-action`, submits by `data-form`; both through the same table.
  const routeBy = (attribute: 'data-action' | 'data-form') => (event: Event): void => {
    const from = event.target instanceof Element ? event.target.closest(`[${attribute}]`) : null;
    if (!from || !container.contains(from)) return;
    const name = from.getAttribute(attribute);
    if (!has(name)) return;
    event.preventDefault();
    runHandler(name, () => table[name]!(wrapElement(from), wrapEvent(event)), onFailure);
  };
  const onClick = routeBy('data-action');
  const onSubmit = routeBy('data-form');
  container.addEventListener('click', onClick);
  container.addEventListener('submit', onSubmit);
  return () => {
    container.removeEventListener('click', onClick);
    container.removeEventListener('submit', onSubmit);
  };
}

/**
 * Calls a handler as if clicked: the element answers from `attributes` (and the field value),
 * the event has no target. Answers false when no table has the name.
 */
export function callAction(
  tables: readonly ActionTable[],
  name: string,
  attributes: Readonly<Record<string, string>> = {},
  fieldValue?: string | boolean,
  onFailure: FailureSink = () => undefined,
): boolean {
  const table = tables.find((t) => Object.prototype.hasOwnProperty.call(t, name));
  if (!table) return false;
  runHandler(name, () => table[name]!(syntheticElement(attributes, fieldValue), syntheticEvent()), onFailure);
  return true;
}
