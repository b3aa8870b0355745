// Element and event wrappers, and selectors that survive redraws.
export { wrapElement, formFieldValue, syntheticElement } from './element';
export { wrapEvent, syntheticEvent } from './event';
export { escapeIdent, selectorFor, safeQuery, safeQueryAll } from './selector';
