/** Runs `work` once per microtask however many times it is asked for. */
export function microtaskBatch(work: () => void): () => void {
  let pending = false;
  return () => {
    if (pending) return;
    pending = true;
    queueMicrotask(() => {
      pending = false;
      try {
        work();
      } catch {
        // Background work never stops the frame.
      }
    });
  };
}
