import { errorText, ReentrantDispatchError } from './errors';
import { createModelStore, type ModelStore } from './store';

// Pure update, effects as data. A program turns a message into a new model and a list of effects;
// one runner performs the effects; results come back as messages. Update functions never see the
// document, the agent or the clock: all of that lives in the runner the area provides.

/** A message: a tagged record. */
export interface Message {
  readonly type: string;
}

export interface Transition<M, E> {
  readonly model: M;
  readonly effects?: readonly E[];
}

export type Update<M, Msg extends Message, E> = (model: M, message: Msg) => Transition<M, E>;

/**
 * Performs one effect. It may answer a message (or a promise of one) to dispatch next. A thrown
 * error or rejected promise is handed to `onError`, which turns it into a message: async failures
 * become model state, never an unhandled rejection.
 */
export type EffectRunner<E, Msg extends Message> = (effect: E) => Msg | void | Promise<Msg | void>;

export interface ProgramOptions<M, Msg extends Message, E> {
  readonly init: M;
  readonly update: Update<M, Msg, E>;
  readonly run: EffectRunner<E, Msg>;
  readonly onError: (error: string, effect: E) => Msg;
}

export interface Program<M, Msg extends Message> {
  getModel(): M;
  subscribe(listener: (model: M) => void): () => void;
  /**
   * Applies one message. Refused with ReentrantDispatchError (returned, not thrown) when called
   * from inside an update or a synchronous listener; answers null on success.
   */
  dispatch(message: Msg): ReentrantDispatchError | null;
  /** Resolves when every effect started so far (and those they led to) has settled. */
  settled(): Promise<void>;
}

export function createProgram<M, Msg extends Message, E>(options: ProgramOptions<M, Msg, E>): Program<M, Msg> {
  const store: ModelStore<M> = createModelStore(options.init);
  let dispatching = false;
  const running = new Set<Promise<void>>();

  const perform = (effect: E): void => {
    let answer: Msg | void | Promise<Msg | void>;
    try {
      answer = options.run(effect);
    } catch (error) {
      queueMicrotask(() => dispatch(options.onError(errorText(error), effect)));
      return;
    }
    if (answer instanceof Promise) {
      const job = answer.then(
        (message) => { if (message) deliver(message); },
        (error: unknown) => { deliver(options.onError(errorText(error), effect)); },
      );
      running.add(job);
      void job.finally(() => running.delete(job));
    } else if (answer) {
      const message = answer;
      queueMicrotask(() => deliver(message));
    }
  };

  // Results arrive outside any dispatch; should one arrive during one, it waits a microtask.
  const deliver = (message: Msg): void => {
    if (dispatching) queueMicrotask(() => deliver(message));
    else dispatch(message);
  };

  const dispatch = (message: Msg): ReentrantDispatchError | null => {
    if (dispatching) return new ReentrantDispatchError(message.type);
    dispatching = true;
    let effects: readonly E[] = [];
    try {
      const next = options.update(store.get(), message);
      effects = next.effects ?? [];
      store.set(next.model);
    } finally {
      dispatching = false;
    }
    for (const effect of effects) perform(effect);
    return null;
  };

  return {
    getModel: store.get,
    subscribe: store.subscribe,
    dispatch,
    async settled() {
      while (running.size > 0) await Promise.allSettled([...running]);
    },
  };
}
