// @vitest-environment happy-dom
// The focus rescue of the mail screen: a focused control taken away by a redraw hands the focus
// to the composer's first field to fill or to the open row; a focus put down or moved elsewhere
// by the user stays where it is.
import { afterEach, describe, expect, test } from 'vitest';
import { startFocusRescue } from './focus-rescue';

const SCREEN = `<div class="app-compose-bar"><button data-action="compose.new">Nouveau message</button></div><div class="app-shell-inbox"><ul role="grid" data-role="message-list" tabindex="-1">
  <li data-component="message-row" data-message-id="m-1" tabindex="-1" aria-selected="false">1</li>
  <li data-component="message-row" data-message-id="m-2" tabindex="0" aria-selected="true">2</li></ul>
  <section data-component="reading-pane"><button data-action="message.delete">Supprimer</button>
  <details open><summary data-role="more">Autres actions</summary><button role="menuitem" data-action="message.print">Imprimer</button></details></section>
  <div data-role="inbox-screen-folders"><button data-action="folder.cancel">Annuler</button></div></div>
  <section class="app-compose" hidden><form data-form="compose"><input name="to" value=""><div data-role="body-html" contenteditable="true" tabindex="0"></div><button type="submit">Envoyer</button></form></section>
  <button data-role="elsewhere">ailleurs</button>`;

let stop = (): void => undefined;
afterEach(() => {
  stop();
  document.body.innerHTML = '';
});

function mount(): HTMLElement {
  document.body.innerHTML = '<div class="app-shell-mail"></div><button data-role="outside">dehors</button>';
  const root = document.querySelector<HTMLElement>('.app-shell-mail')!;
  root.innerHTML = SCREEN;
  stop = startFocusRescue(root);
  return root;
}
const q = (root: Element, selector: string) => root.querySelector<HTMLElement>(selector)!;
// Two frames and a turn: the rescue waits for the screen's own parts to give the focus back.
const settled = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0))));
const focused = () => (document.activeElement as HTMLElement | null)?.getAttribute('data-message-id') ?? document.activeElement?.getAttribute('name') ?? document.activeElement?.getAttribute('data-role') ?? document.activeElement?.tagName;

describe('the mail screen keeps the keyboard in place', () => {
  const composing = (root: HTMLElement, on: boolean) => {
    q(root, '.app-compose').hidden = !on;
    q(root, '.app-shell-inbox').hidden = on;
  };
  test.each([
    ['a removed button gives the focus to the open row', '[data-action="message.delete"]', false, (root: HTMLElement) => q(root, '[data-action="message.delete"]').remove()],
    ['a composer that closes gives it to the open row', 'button[type=submit]', true, (root: HTMLElement) => composing(root, false)],
  ])('%s', async (_, from, composed, change) => {
    const root = mount();
    composing(root, composed);
    q(root, from).focus();
    await settled();
    change(root);
    await settled();
    expect(focused()).toBe('m-2');
  });

  test('a control disabled while its action runs keeps its claim: the focus comes back to it, or goes on once it is gone', async () => {
    const root = mount();
    const button = q(root, '[data-action="message.delete"]') as HTMLButtonElement;
    button.focus();
    await settled();
    // The engine drops the focus of a control once it is disabled.
    button.disabled = true;
    button.blur();
    await settled();
    button.disabled = false;
    await settled();
    expect(document.activeElement).toBe(button);
    button.disabled = true;
    button.blur();
    await settled();
    button.remove();
    await settled();
    expect(focused()).toBe('m-2');
  });

  test('with no row open the list takes the focus, and hands it to the row opened next', async () => {
    const root = mount();
    for (const [name, value] of [['aria-selected', 'false'], ['tabindex', '-1']] as const) q(root, '[data-message-id="m-2"]').setAttribute(name, value);
    q(root, '[data-action="message.delete"]').focus();
    await settled();
    q(root, '[data-action="message.delete"]').remove();
    await settled();
    expect(focused()).toBe('message-list');
    q(root, '[data-message-id="m-1"]').setAttribute('aria-selected', 'true');
    await settled();
    expect(focused()).toBe('m-1');
  });

  test('an item of a menu that closes gives the focus to the menu button', async () => {
    const root = mount();
    q(root, '[data-action="message.print"]').focus();
    await settled();
    q(root, '[data-action="message.print"]').remove();
    await settled();
    expect(focused()).toBe('more');
  });

  test('a focus given back by a part of the screen within the frame stays there', async () => {
    const root = mount();
    q(root, '[data-action="message.print"]').focus();
    await settled();
    q(root, '[data-action="message.print"]').remove();
    // As the viewers do: only a focus that was lost is given back.
    requestAnimationFrame(() => {
      if (document.activeElement === document.body) q(root, '[data-action="message.delete"]').focus();
    });
    await settled();
    expect(document.activeElement?.getAttribute('data-action')).toBe('message.delete');
  });

  test('a control the screen does not redraw under the keyboard is left to its owner', async () => {
    const root = mount();
    q(root, '[data-action="folder.cancel"]').focus();
    await settled();
    q(root, '[data-action="folder.cancel"]').remove();
    await settled();
    expect(document.activeElement).toBe(document.body);
  });

  test('a composer that covers the pane or replaces the bar takes the focus in its first empty field, else in its body', async () => {
    for (const [from, to, expected] of [['message.delete', '', 'to'], ['message.delete', 'Laboratoire <labo@exemple.fr>', 'body-html'], ['compose.new', '', 'to']] as const) {
      const root = mount();
      (q(root, 'input[name=to]') as HTMLInputElement).value = to;
      q(root, `[data-action="${from}"]`).focus();
      await settled();
      // The bar's button goes in the same drawing that shows the composer.
      composing(root, true);
      if (from === 'compose.new') q(root, `[data-action="${from}"]`).remove();
      await settled();
      expect(focused()).toBe(expected);
      stop();
    }
  });

  test('a focus the user put down or moved elsewhere is left alone', async () => {
    const root = mount();
    q(root, '[data-action="message.delete"]').focus();
    await settled();
    (document.activeElement as HTMLElement).blur();
    await settled();
    q(root, '[data-action="message.delete"]').remove();
    await settled();
    expect(document.activeElement).toBe(document.body);

    // Focus taken out of the screen and lost there is not the screen's to give back.
    const body = q(root, '[data-role="body-html"]');
    composing(root, true);
    body.focus();
    await settled();
    q(document.body, '[data-role="outside"]').focus();
    q(document.body, '[data-role="outside"]').remove();
    q(root, 'input[name=to]').setAttribute('value', 'x');
    await settled();
    expect(document.activeElement).toBe(document.body);
    document.body.append(Object.assign(document.createElement('button'), { textContent: 'dehors' }));
    document.body.lastElementChild!.setAttribute('data-role', 'outside');
    composing(root, false);

    q(root, '[data-role="message-list"]').focus();
    await settled();
    q(document.body, '[data-role="outside"]').focus();
    q(root, '[data-role="message-list"]').remove();
    await settled();
    expect(focused()).toBe('outside');
  });
});
