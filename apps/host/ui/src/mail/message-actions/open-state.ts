// The state of an action over the open message: its model, the message it follows, and the work
// it started, whose results apply only while that message is still the one open.
import { createModelStore } from '../../core/store';
import { createPendingWork } from '../attachments/pending-work';

export interface OpenState<S> {
  get(): S;
  set(patch: Partial<S>): void;
  subscribe(listener: () => void): () => void;
  /** Follows another message (null: none) from a fresh state; false when it is the one followed. */
  follow(key: string | null, fresh: () => S): boolean;
  /** Runs work for the message followed now; `still()` is false once another one is followed. */
  run(work: (still: () => boolean) => Promise<unknown>): void;
  settled(): Promise<void>;
}

export function createOpenState<S>(initial: S): OpenState<S> {
  let state = initial;
  let key: string | null = null;
  let generation = 0;
  const store = createModelStore(state);
  const { track, settled } = createPendingWork();
  return {
    get: () => state,
    set(patch) {
      state = { ...state, ...patch };
      store.set(state);
    },
    subscribe: (listener) => store.subscribe(() => listener()),
    follow(next, fresh) {
      if (next === key) return false;
      key = next;
      generation++;
      state = fresh();
      store.set(state);
      return true;
    },
    run(work) {
      const g = generation;
      track(work(() => g === generation));
    },
    settled,
  };
}

/** The key of an open message. */
export const openKey = (open: { accountId: string; messageId: string } | null): string | null => (open ? `${open.accountId}\u0000${open.messageId}` : null);
