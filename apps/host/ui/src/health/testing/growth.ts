// How a piece of work grows with its input, told on any machine however fast or loaded: the same
// amount of input is handled once as one long input and once as `factor` inputs a `factor`th as
// long. Work in linear time takes about as long both ways (the ratio is near 1); a step that is
// quadratic in the input's length makes the long input `factor` times slower. Each side is timed
// several times, alternately, and keeps its fastest time, so that a pause of the machine (another
// process, a garbage collection) weighs on neither; and each timing repeats the work until it lasts
// long enough for the clock's grain and a stray interruption to be small beside it.

const MIN_TIMED_MS = 15;

/** The time of one input of `size` over that of `factor` inputs of `size / factor`. */
export function growthRatio<T>(make: (size: number) => T, run: (input: T) => void, size: number, factor = 16, rounds = 7): number {
  const long = make(size);
  const shorts = Array.from({ length: factor }, () => make(Math.floor(size / factor)));
  const runShorts = (): void => {
    for (const s of shorts) run(s);
  };
  // Once untimed, so that both sides are timed on compiled code, and to learn how many repeats a
  // timing needs.
  let started = performance.now();
  run(long);
  runShorts();
  const once = Math.max(performance.now() - started, 1e-3);
  const repeats = Math.min(1000, Math.max(1, Math.ceil(MIN_TIMED_MS / once)));
  const timed = (work: () => void): number => {
    const begun = performance.now();
    for (let i = 0; i < repeats; i++) work();
    return performance.now() - begun;
  };
  let longTime = Infinity;
  let shortTime = Infinity;
  for (let r = 0; r < rounds; r++) {
    longTime = Math.min(longTime, timed(() => run(long)));
    shortTime = Math.min(shortTime, timed(runShorts));
  }
  return longTime / Math.max(shortTime, 1e-3);
}

/** Below this ratio the work is taken as linear: a quadratic step gives the factor itself (16). */
export const LINEAR_RATIO = 6;
