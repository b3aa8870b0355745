import { ACTION_NAMES_BY_AREA } from './actions';
import { FORM_NAMES } from './forms';

export { ACTION_NAMES_BY_AREA, FORM_NAMES };

/** Every click action name. */
export const ACTION_NAMES: ReadonlySet<string> = new Set(Object.values(ACTION_NAMES_BY_AREA).flat());
/** Every form name. */
export const FORM_NAME_SET: ReadonlySet<string> = new Set(FORM_NAMES);
/** True when the name is a known click action or form name. */
export function isKnownName(name: string): boolean {
  return ACTION_NAMES.has(name) || FORM_NAME_SET.has(name);
}
