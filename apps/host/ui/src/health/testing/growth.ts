// How a piece of work grows with its input, told on any machine however fast or loaded: the same
// amount of input is handled once as one long input and once as `factor` inputs a `factor`th as
// long. Work in linear time takes about as long both ways (the ratio is near 1); a step that is
// quadratic in the input's length makes the long input `factor` times slower. Each side is timed
// several times, alternately, and keeps its fastest time, so that a pause of the machine (another
// process, a garbage collection) weighs on neither.

/** The time of one input of `size` over that of `factor` inputs of `size / factor`. */
export function growthRatio<T>(make: (size: number) => T, run: (input: T) => void, size: number, factor = 16, rounds = 5): number {
  const long = make(size);
  const shorts = Array.from({ length: factor }, () => make(Math.floor(size / factor)));
  // Once untimed, so that both sides are timed on compiled code.
  run(long);
  for (const s of shorts) run(s);
  let longTime = Infinity;
  let shortTime = Infinity;
  for (let r = 0; r < rounds; r++) {
    let started = performance.now();
    run(long);
    longTime = Math.min(longTime, performance.now() - started);
    started = performance.now();
    for (const s of shorts) run(s);
    shortTime = Math.min(shortTime, performance.now() - started);
  }
  return longTime / Math.max(shortTime, 1e-3);
}

/** Below this ratio the work is taken as linear: a quadratic step gives the factor itself (16). */
export const LINEAR_RATIO = 4;
