// Action routing by `data-action` and `data-form`, and the registry of names.
export { installActionTable, callAction, type FailureSink } from './routing';
export { createActionRegistry, type ActionRegistry, type RegistryRefusal } from './registry';
export { ACTION_NAMES, ACTION_NAMES_BY_AREA, FORM_NAMES, FORM_NAME_SET, isKnownName } from './names';
