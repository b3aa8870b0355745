// @vitest-environment happy-dom
// The "more" menu closed by one of its commands gives the keyboard back to its button, unless the
// command took the focus elsewhere.
import { afterEach, describe, expect, it } from 'vitest';
import { startReadingBehaviour } from './behaviour';

const reading = { findInput() {}, findStep() {}, quickReplyInput() {}, getModel: () => ({}), subscribe: () => () => {}, actions: {} } as unknown as Parameters<typeof startReadingBehaviour>[1];

describe('reading "more" menu', () => {
  let stop: (() => void) | null = null;
  afterEach(() => {
    stop?.();
    document.body.innerHTML = '';
  });

  it.each([
    ['a command that leaves the focus', false, 'summary'],
    ['a command that takes it elsewhere', true, 'elsewhere'],
  ])('after %s the focus is on the %s', (_name, moves, expected) => {
    document.body.innerHTML = `<div id="root"><details data-role="reading-more" open><summary id="summary">Plus</summary>
      <div role="menu"><button role="menuitem" id="item">Imprimer</button></div></details><button id="elsewhere">Ailleurs</button></div>`;
    const root = document.getElementById('root')!;
    stop = startReadingBehaviour(root, reading);
    const item = document.getElementById('item')!;
    // The command's own handler runs first, as the screen's actions do on the item itself.
    if (moves) item.addEventListener('click', () => document.getElementById('elsewhere')!.focus());
    item.focus();
    item.click();
    expect((root.querySelector('details') as HTMLDetailsElement).open).toBe(false);
    expect(document.activeElement?.id).toBe(expected);
  });
});
