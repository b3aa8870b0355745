// A value the frame publishes to other areas: read it, and hear each new one.

export interface Published<T> {
  get(): T;
  subscribe(listener: (value: T) => void): () => void;
}

export function createPublished<T>(initial: T): Published<T> & { set(value: T): void } {
  let value = initial;
  const listeners = new Set<(value: T) => void>();
  return {
    get: () => value,
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    set(next) {
      value = next;
      for (const l of [...listeners]) {
        try {
          l(value);
        } catch {
          // A consumer's failure stays with it.
        }
      }
    },
  };
}
