// A model store: holds one immutable model and tells listeners after each change.

export interface ModelStore<M> {
  get(): M;
  /** Replaces the model; listeners run only when the new model is a different object. */
  set(next: M): void;
  subscribe(listener: (model: M) => void): () => void;
}

/** Creates a store. Listener failures are swallowed so that one listener cannot stop the others. */
export function createModelStore<M>(initial: M): ModelStore<M> {
  let model = initial;
  const listeners = new Set<(model: M) => void>();
  return {
    get: () => model,
    set(next) {
      if (Object.is(next, model)) return;
      model = next;
      for (const listener of [...listeners]) {
        try {
          listener(model);
        } catch {
          // A failing view must not stop the others; background failures are swallowed here.
        }
      }
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
