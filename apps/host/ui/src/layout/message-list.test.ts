// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startMessageListConveniences } from './message-list';

// happy-dom lays nothing out: each test says where the parts sit on the screen.
const rects = new Map<Element, { top: number; bottom: number }>();
const original = HTMLElement.prototype.getBoundingClientRect;
const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
let app: HTMLElement;
let pressed = 0;
let stop: () => void = () => undefined;

function place(selector: string, top: number, bottom: number): void {
  rects.set(app.querySelector(selector)!, { top, bottom });
}

beforeEach(() => {
  document.body.innerHTML = `<div id="app"><div data-role="scroll" style="overflow-y: auto">
    <div data-component="message-list"><div data-component="message-list-toolbar"></div>
      <div role="grid"><div data-component="message-row" data-message-id="m1"></div><div data-component="message-row" data-message-id="m2"></div></div>
      <button type="button" data-action="messageList.showMore">Afficher plus de messages</button>
      <button type="button" data-role="message-list-top">Revenir au premier message</button>
    </div></div></div>`;
  app = document.getElementById('app')!;
  pressed = 0;
  app.querySelector('[data-action="messageList.showMore"]')!.addEventListener('click', () => pressed++);
  HTMLElement.prototype.getBoundingClientRect = function (this: HTMLElement) {
    const r = rects.get(this) ?? { top: 0, bottom: 0 };
    return { ...r, left: 0, right: 0, width: 0, height: r.bottom - r.top, x: 0, y: r.top, toJSON: () => ({}) } as DOMRect;
  };
  rects.clear();
});
afterEach(() => {
  stop();
  HTMLElement.prototype.getBoundingClientRect = original;
});

describe('show more', () => {
  it.each([
    [1000 + 600, 1],
    [1000 + 601, 0],
    [400, 1],
  ])('a button at %d px below a list ending at 1000 px is pressed %d time(s)', (top, times) => {
    place('[data-role="scroll"]', 100, 1000);
    place('[data-action="messageList.showMore"]', top, top + 30);
    stop = startMessageListConveniences(app);
    expect(pressed).toBe(times);
  });

  it('is pressed again only after more rows arrived, and never while disabled', async () => {
    const scroller = app.querySelector<HTMLElement>('[data-role="scroll"]')!;
    let height = 2000;
    Object.defineProperty(scroller, 'scrollHeight', { get: () => height });
    place('[data-role="scroll"]', 100, 1000);
    place('[data-action="messageList.showMore"]', 1200, 1230);
    stop = startMessageListConveniences(app);
    scroller.dispatchEvent(new Event('scroll'));
    await frame();
    expect(pressed).toBe(1);
    height = 3000;
    app.querySelector<HTMLButtonElement>('[data-action="messageList.showMore"]')!.disabled = true;
    await frame();
    expect(pressed).toBe(1);
    app.querySelector<HTMLButtonElement>('[data-action="messageList.showMore"]')!.disabled = false;
    await frame();
    expect(pressed).toBe(2);
  });
});

describe('back to top', () => {
  it.each([
    ['the first row below the toolbar', 140, true],
    ['the first row 3 px under the toolbar edge', 137, true],
    ['the first row scrolled away', 20, false],
  ])('%s: hidden %s', (_name, rowTop, hidden) => {
    place('[data-role="scroll"]', 100, 1000);
    place('[data-component="message-list-toolbar"]', 100, 140);
    place('[data-message-id="m1"]', rowTop, rowTop + 48);
    stop = startMessageListConveniences(app);
    expect(app.querySelector<HTMLElement>('[data-role="message-list-top"]')!.hidden).toBe(hidden);
  });

  it('a press scrolls the list to the top smoothly and focuses the list', () => {
    const scroller = app.querySelector<HTMLElement>('[data-role="scroll"]')!;
    const asked: unknown[] = [];
    scroller.scrollTo = ((options: ScrollToOptions) => void asked.push(options)) as typeof scroller.scrollTo;
    place('[data-role="scroll"]', 100, 1000);
    place('[data-message-id="m1"]', -500, -452);
    stop = startMessageListConveniences(app);
    app.querySelector<HTMLElement>('[data-role="message-list-top"]')!.click();
    expect(asked).toEqual([{ top: 0, behavior: 'smooth' }]);
    expect(document.activeElement).toBe(app.querySelector('[role="grid"]'));
  });
});

describe('list menus', () => {
  it('close on a click elsewhere, on a choice, and on Escape with focus back on their summary', async () => {
    const { startListMenus } = await import('./message-list');
    app.insertAdjacentHTML('beforeend', '<details class="ql-list-menu" open><summary>Trier</summary><div role="menu"><button data-action="messageList.sort" data-field="date">Date</button><span data-role="inert">x</span></div></details><p data-role="elsewhere">ailleurs</p>');
    const menu = app.querySelector<HTMLDetailsElement>('details.ql-list-menu')!;
    const off = startListMenus(app);
    try {
      app.querySelector<HTMLElement>('[data-role="inert"]')!.click();
      expect(menu.open).toBe(true);
      app.querySelector<HTMLElement>('[data-role="elsewhere"]')!.click();
      expect(menu.open).toBe(false);
      menu.open = true;
      app.querySelector<HTMLElement>('[data-action="messageList.sort"]')!.click();
      expect(menu.open).toBe(false);
      menu.open = true;
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
      expect([menu.open, document.activeElement?.tagName]).toEqual([false, 'SUMMARY']);
    } finally {
      off();
    }
  });
});
