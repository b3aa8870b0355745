import type { ActionHandler, Controller, ElementRef, EventRef } from './contract';
import { createProgram, type Message, type Program, type ProgramOptions } from './program';

// A feature area's controller: a program (pure update, effects as data) plus the table that turns
// clicks and submits into messages. Handlers only read the wrapped element and event.

/** Turns a click or submit into a message, or null to ignore it. */
export type ActionMessage<Msg> = (element: ElementRef, event: EventRef) => Msg | null;

export interface ControllerDefinition<M, Msg extends Message, E> extends ProgramOptions<M, Msg, E> {
  readonly actions: Readonly<Record<string, ActionMessage<Msg>>>;
  /** The message that (re)loads the area's data. */
  readonly load?: Msg;
}

export interface AreaController<M, Msg extends Message> extends Controller<M> {
  dispatch: Program<M, Msg>['dispatch'];
  settled: Program<M, Msg>['settled'];
}

export function createController<M, Msg extends Message, E>(definition: ControllerDefinition<M, Msg, E>): AreaController<M, Msg> {
  const program = createProgram(definition);
  const actions: Record<string, ActionHandler> = {};
  for (const [name, toMessage] of Object.entries(definition.actions)) {
    actions[name] = (element, event) => {
      const message = toMessage(element, event);
      if (message) program.dispatch(message);
    };
  }
  return {
    getModel: program.getModel,
    subscribe: program.subscribe,
    actions: Object.freeze(actions),
    async load() {
      if (definition.load) program.dispatch(definition.load);
      await program.settled();
    },
    dispatch: program.dispatch,
    settled: program.settled,
  };
}
