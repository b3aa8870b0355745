// The work a controller has started and not seen end, so that tests can wait for it. Failures
// are the work's own business: they are swallowed here.
export interface PendingWork {
  track(work: Promise<unknown>): void;
  /** Settles once everything started so far (and what it started) has ended. */
  settled(): Promise<void>;
}

export function createPendingWork(): PendingWork {
  const running = new Set<Promise<unknown>>();
  return {
    track(work) {
      const done = work.catch(() => undefined).finally(() => running.delete(done));
      running.add(done);
    },
    async settled() {
      while (running.size > 0) await Promise.all([...running]);
    },
  };
}
