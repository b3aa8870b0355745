import { describe, expect, it } from 'vitest';
import { createProgram, type Message } from './program';
import { ReentrantDispatchError } from './errors';

type Msg = { type: 'load' } | { type: 'loaded'; items: string[] } | { type: 'failed'; error: string } | { type: 'poke' };
type Effect = { kind: 'fetch'; fail: boolean } | { kind: 'boom' };
interface Model { items: string[]; error: string | null; loading: boolean }

function counterProgram(run: (e: Effect) => Msg | void | Promise<Msg | void>) {
  return createProgram<Model, Msg, Effect>({
    init: { items: [], error: null, loading: false },
    update(model, msg) {
      switch (msg.type) {
        case 'load': return { model: { ...model, loading: true }, effects: [{ kind: 'fetch', fail: model.items.length > 0 }] };
        case 'loaded': return { model: { ...model, loading: false, items: msg.items } };
        case 'failed': return { model: { ...model, loading: false, error: msg.error } };
        case 'poke': return { model, effects: [{ kind: 'boom' }] };
      }
    },
    run,
    onError: (error) => ({ type: 'failed', error }),
  });
}

describe('program', () => {
  it('runs effects and feeds their answers back as messages', async () => {
    const program = counterProgram(async (e) => {
      if (e.kind === 'fetch' && e.fail) throw new Error('Agent local arrêté.');
      return { type: 'loaded', items: ['a'] };
    });
    const seen: boolean[] = [];
    program.subscribe((m) => seen.push(m.loading));
    expect(program.dispatch({ type: 'load' })).toBeNull();
    expect(program.getModel().loading).toBe(true);
    await program.settled();
    expect(program.getModel()).toEqual({ items: ['a'], error: null, loading: false });
    program.dispatch({ type: 'load' });
    await program.settled();
    expect(program.getModel().error).toBe('Agent local arrêté.');
    expect(seen).toEqual([true, false, true, false]);
  });

  it('turns a synchronous failure of the runner into state', async () => {
    const program = counterProgram(() => { throw 'réseau coupé'; });
    program.dispatch({ type: 'poke' });
    await new Promise((r) => setTimeout(r, 0));
    expect(program.getModel().error).toBe('réseau coupé');
  });

  it('refuses a dispatch made while another is being applied', () => {
    const program = counterProgram(() => undefined);
    let inner: unknown = 'not called';
    program.subscribe(() => { inner = program.dispatch({ type: 'poke' } satisfies Message as Msg); });
    program.dispatch({ type: 'load' });
    expect(inner).toBeInstanceOf(ReentrantDispatchError);
    expect(program.getModel().loading).toBe(true);
  });
});
