// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { html } from '../html';
import { createRenderScheduler } from './scheduler';
import { createViewHost } from './view-host';
import { keepFocus } from './focus-keeper';
import { updatePanel } from './panel-update';

let root: HTMLElement;
beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>';
  root = document.getElementById('app')!;
});

describe('render scheduler', () => {
  let frames: Array<() => void>;
  beforeEach(() => {
    frames = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((fn) => { frames.push(() => fn(0)); return frames.length; });
  });
  afterEach(() => vi.restoreAllMocks());

  it('draws at once when leading, then at most once per frame', () => {
    const draw = vi.fn();
    const s = createRenderScheduler(draw, document, { leading: true });
    s.request(); s.request(); s.request();
    expect(draw).toHaveBeenCalledTimes(1);
    frames.shift()!();
    expect(draw).toHaveBeenCalledTimes(2);
    frames.shift()?.();
    expect(draw).toHaveBeenCalledTimes(2);
  });

  it('without leading waits for the frame; flush draws a pending draw now', () => {
    const draw = vi.fn();
    const s = createRenderScheduler(draw, document);
    s.request();
    expect(draw).not.toHaveBeenCalled();
    s.flush();
    expect(draw).toHaveBeenCalledTimes(1);
    s.dispose();
    s.request();
    expect(draw).toHaveBeenCalledTimes(1);
  });
});

describe('focus keeper and view host', () => {
  it('finds a replaced field again by id, even one starting with a digit, with its caret', () => {
    root.innerHTML = '<input id="1st field" value="hello world">';
    const input = root.querySelector('input')!;
    input.focus();
    input.setSelectionRange(3, 5);
    keepFocus(root, () => { root.innerHTML = '<input id="1st field" value="hello world">'; });
    const now = root.querySelector('input')!;
    expect(now).not.toBe(input);
    expect(document.activeElement).toBe(now);
    expect([now.selectionStart, now.selectionEnd]).toEqual([3, 5]);
  });

  it('finds an element again by its identifying attributes', () => {
    root.innerHTML = '<button data-action="contacts.select" data-contact-id="c&quot;1">A</button>';
    root.querySelector('button')!.focus();
    keepFocus(root, () => { root.innerHTML = '<button data-action="contacts.select" data-contact-id="c&quot;1">B</button>'; });
    expect(document.activeElement?.textContent).toBe('B');
  });

  it('skips a write equal to the last one and morphs otherwise', () => {
    const host = createViewHost(root);
    host.render(html`<p>${'a<b'}</p>`);
    const p = root.firstElementChild;
    root.setAttribute('data-x', '1');
    p!.setAttribute('data-touched', '');
    host.innerHTML = '<p>a&lt;b</p>';
    expect(p!.hasAttribute('data-touched')).toBe(true);
    host.innerHTML = '<p>c</p>';
    expect(root.firstElementChild).toBe(p);
    expect(host.innerHTML).toBe('<p>c</p>');
  });

  it('moves focus among matches with wrap-around', () => {
    const host = createViewHost(root);
    host.innerHTML = '<button class="i">1</button><button class="i">2</button><button class="i">3</button>';
    const order: string[] = [];
    for (const where of ['next', 'next', 'previous', 'previous', 'last', 'next'] as const) {
      host.moveFocus('.i', where);
      order.push(document.activeElement!.textContent!);
    }
    expect(order).toEqual(['1', '2', '1', '3', '3', '1']);
  });
});

describe('panel update', () => {
  it('never touches the embedded application frame while its markup is unchanged', () => {
    const markup = '<section data-panel="addons"><iframe data-addon-app></iframe></section>';
    updatePanel(root, markup);
    const frame = root.querySelector('iframe')!;
    frame.setAttribute('data-live', '');
    updatePanel(root, markup);
    expect(root.querySelector('iframe')).toBe(frame);
    expect(frame.hasAttribute('data-live')).toBe(true);
  });
});
