// The frame's periodic work as one table: each job runs after its first delay, then at its period.
// A job's failure is swallowed and never stops the others.

export interface PeriodicJob {
  name: string;
  /** Delay of the first run after mount (0: at once). */
  firstMs: number;
  everyMs: number;
  run(): unknown;
}

export const MINUTE_MS = 60_000;

/** Starts the jobs; answers the function that stops them all. Main thread only. */
export function startPeriodicWork(jobs: readonly PeriodicJob[]): () => void {
  const timers: ReturnType<typeof setTimeout>[] = [];
  const intervals: ReturnType<typeof setInterval>[] = [];
  const runSafely = (job: PeriodicJob): void => {
    try {
      void Promise.resolve(job.run()).catch(() => undefined);
    } catch {
      // A background job's failure stays with it.
    }
  };
  for (const job of jobs) {
    const begin = (): void => {
      runSafely(job);
      intervals.push(setInterval(() => runSafely(job), job.everyMs));
    };
    if (job.firstMs <= 0) begin();
    else timers.push(setTimeout(begin, job.firstMs));
  }
  return () => {
    for (const t of timers.splice(0)) clearTimeout(t);
    for (const i of intervals.splice(0)) clearInterval(i);
  };
}
