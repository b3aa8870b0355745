// The autosave of the local draft: one pending record and a 1.5 s timer restarted by every input.
// The record is built when it is saved (the body is read then, not at every keystroke). A failed
// save keeps the record pending unless a newer one replaced it: the next input, flush or close
// saves it, so nothing typed is dropped quietly.
import type { DraftRecord } from '../send';

export const AUTOSAVE_MS = 1_500;

export interface AutosaveDeps {
  save(record: DraftRecord): Promise<void>;
  after(ms: number, run: () => void): () => void;
}

export interface Autosave {
  /** Replaces the pending record and restarts the timer. */
  schedule(build: () => DraftRecord | null): void;
  /** Saves the pending record at once (page hidden or left); rejects with the save's failure. */
  flush(): Promise<void>;
  /** Drops the pending record. */
  cancel(): void;
  hasPending(): boolean;
}

export function createAutosave(deps: AutosaveDeps): Autosave {
  let pending: (() => DraftRecord | null) | null = null;
  let stopTimer: (() => void) | null = null;
  const clearTimer = (): void => {
    stopTimer?.();
    stopTimer = null;
  };
  const save = async (): Promise<void> => {
    clearTimer();
    const build = pending;
    pending = null;
    const record = build?.() ?? null;
    if (!record) return;
    try {
      await deps.save(record);
    } catch (error) {
      // Kept for the next chance, unless newer input replaced it meanwhile.
      pending ??= () => record;
      throw error;
    }
  };
  return {
    schedule(build) {
      pending = build;
      clearTimer();
      stopTimer = deps.after(AUTOSAVE_MS, () => {
        stopTimer = null;
        void save().catch(() => undefined);
      });
    },
    flush: () => (pending ? save() : Promise.resolve()),
    cancel() {
      clearTimer();
      pending = null;
    },
    hasPending: () => pending !== null,
  };
}
