// Live mail tips: asked 1 s after the last input, only for a new set of complete addresses, the
// answer of a set no longer typed dropped.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { completeAddresses, createLiveTips } from './live-tips';

describe('live mail tips', () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  it('keeps only complete addresses', () => {
    expect(completeAddresses(['a@b.c', 'Jean <jean@clinique.fr>', 'x@y.invalid', 'x@@y.fr', 'pas une adresse', 'a b@c.fr', 'z@msp.sante.fr'])).toEqual(['jean@clinique.fr', 'x@y.invalid', 'z@msp.sante.fr']);
  });

  it('asks once per set, 1 s after the last input, and drops a stale answer', async () => {
    const asked: string[][] = [];
    const shown: unknown[] = [];
    let answer: (v: string) => void = () => undefined;
    const tips = createLiveTips<string>({
      ask: (_, r) => (asked.push(r), new Promise<string>((resolve) => (answer = resolve))),
      show: (t) => shown.push(t),
      after: (ms, run) => {
        const id = setTimeout(run, ms);
        return () => clearTimeout(id);
      },
    });
    tips.update('a', ['jean@clinique.f']);
    await vi.advanceTimersByTimeAsync(2000);
    expect(asked).toEqual([]);
    tips.update('a', ['jean@clinique.fr']);
    await vi.advanceTimersByTimeAsync(600);
    tips.update('a', ['jean@clinique.fr', 'paul']);
    await vi.advanceTimersByTimeAsync(999);
    expect(asked).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked).toEqual([['jean@clinique.fr']]);
    // The set changes while the answer is on its way: that answer is not shown.
    tips.update('a', ['jean@clinique.fr', 'paul@clinique.fr']);
    answer('stale');
    await vi.advanceTimersByTimeAsync(1000);
    answer('fresh');
    await vi.advanceTimersByTimeAsync(0);
    expect(shown).toEqual(['fresh']);
    // The same tips again change nothing; no recipient clears them.
    tips.update('b', ['jean@clinique.fr', 'paul@clinique.fr']);
    await vi.advanceTimersByTimeAsync(1000);
    answer('fresh');
    await vi.advanceTimersByTimeAsync(0);
    tips.update('b', []);
    expect(shown).toEqual(['fresh', null]);
    expect(asked).toHaveLength(3);
  });
});
