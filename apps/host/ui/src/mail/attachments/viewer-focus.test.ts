// @vitest-environment happy-dom
// A confirmed removal's outcome takes the focus even when the screen put the lost focus on a row
// before the agent answered; a user who pressed a key since keeps theirs.
import { afterEach, describe, expect, it } from 'vitest';
import { startViewerFocus } from './viewer-focus';

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('removal outcome focus', () => {
  let stop: (() => void) | null = null;
  afterEach(() => {
    stop?.();
    document.body.innerHTML = '';
  });

  it.each([
    ['the focus given to a row meanwhile', 'outcome', false],
    ['a key pressed by the user since', 'row', true],
  ])('after %s the focus ends on the %s', async (_name, expected, userKey) => {
    document.body.innerHTML = `<div id="root"><button data-role="row" id="row">Ligne</button>
      <div data-role="question"><button data-action="message.confirmRemoveAttachments">Retirer</button></div></div>`;
    const root = document.getElementById('root')!;
    stop = startViewerFocus(root);
    const confirm = root.querySelector<HTMLButtonElement>('[data-action="message.confirmRemoveAttachments"]')!;
    confirm.focus();
    confirm.click();
    // The question goes with the original; the screen's rescue puts the focus on the row.
    root.querySelector('[data-role="question"]')!.remove();
    document.getElementById('row')!.focus();
    if (userKey) document.getElementById('row')!.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true }));
    await settle();
    root.insertAdjacentHTML('beforeend', '<p data-role="attachment-removal" data-status="done" tabindex="-1" id="outcome">Pièces jointes retirées.</p>');
    await settle();
    expect(document.activeElement?.id).toBe(expected);
  });
});
