// A refresh that runs at most once at a time, pauses after each run, and runs once more when
// asked meanwhile, however many times it was asked.

export type After = (ms: number, fn: () => void) => void;

export const REFRESH_PAUSE_MS = 3_000;

/** Answers the request function. `run` failures are swallowed (a background refresh). */
export function coalescedRefresh(run: () => Promise<unknown>, after: After, pauseMs = REFRESH_PAUSE_MS): () => void {
  let busy = false;
  let again = false;
  const start = (): void => {
    busy = true;
    again = false;
    void Promise.resolve()
      .then(run)
      .catch(() => undefined)
      .then(() =>
        after(pauseMs, () => {
          busy = false;
          if (again) start();
        }),
      );
  };
  return () => {
    if (busy) again = true;
    else start();
  };
}
