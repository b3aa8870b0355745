// Controllers and models: no document here (checked by the ui-lint test).
export type { ElementRef, EventRef, ActionHandler, ActionTable, Controller } from './contract';
export { createModelStore, type ModelStore } from './store';
export { createProgram, type Program, type ProgramOptions, type Message, type Transition, type Update, type EffectRunner } from './program';
export { ReentrantDispatchError, errorText } from './errors';
export { createController, type ControllerDefinition, type AreaController, type ActionMessage } from './controller';
