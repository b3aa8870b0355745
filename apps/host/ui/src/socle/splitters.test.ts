// @vitest-environment happy-dom
// Pane splitters over markup laid out by nothing (every pane measures 0, so it starts at its
// minimum): the ranges each pane resolves to, the keyboard's reports per pane, and the
// accessible values checked once per animation frame. Frames run when the test says so.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { startSplitters } from './splitters';

let frames: FrameRequestCallback[] = [];
const runFrame = (): void => {
  const due = frames;
  frames = [];
  for (const fn of due) fn(0);
};

let app: HTMLElement;
let reports: [string, number | null][];
let stop: (() => void) | null = null;
const start = (): void => {
  stop = startSplitters({ root: app, onSize: (pane, size) => void reports.push([pane, size]) });
};
const splitter = (pane: string): HTMLElement => app.querySelector<HTMLElement>(`[data-role="pane-splitter"][data-pane="${pane}"]`)!;
const key = (pane: string, k: string): void => void splitter(pane).dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true }));
const aria = (el: Element) => ['aria-orientation', 'aria-valuemin', 'aria-valuemax', 'aria-valuenow'].map((a) => el.getAttribute(a));
const property = (name: string): string => document.documentElement.style.getPropertyValue(name);

const MAIL = `
  <div class="mail">
    <nav data-role="panel-sidebar"></nav><div data-role="pane-splitter" data-pane="folders" tabindex="0"></div>
    <section data-list-pane></section><div data-role="pane-splitter" data-pane="list" tabindex="0"></div>
    <div class="dock" data-dock-side="bottom"><div data-role="pane-splitter" data-pane="dock" tabindex="0"></div><aside data-role="dock-panel"></aside></div>
  </div>`;

beforeEach(() => {
  frames = [];
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((fn) => frames.push(fn));
  vi.spyOn(window, 'cancelAnimationFrame').mockImplementation(() => undefined);
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  document.body.innerHTML = `<div id="app">${MAIL}</div>`;
  document.documentElement.removeAttribute('data-reading-pane');
  document.documentElement.removeAttribute('style');
  app = document.getElementById('app')!;
  reports = [];
});
afterEach(() => {
  stop?.();
  stop = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('ranges', () => {
  test.each([
    // pane, reading pane, dock side, property, orientation, min, max
    ['folders', 'right', 'bottom', '--ql-pane-folders', 'vertical', 160, 420],
    ['list', 'right', 'bottom', '--ql-pane-list-width', 'vertical', 224, 1600],
    ['list', 'bottom', 'bottom', '--ql-pane-list-height', 'horizontal', 140, 1200],
    ['dock', 'right', 'bottom', '--ql-dock-h', 'horizontal', 96, 4000],
    ['dock', 'right', 'right', '--ql-dock-w', 'vertical', 220, 4000],
  ])('%s (reading pane %s, dock %s) resizes %s, %s, %i to %i', (pane, reading, side, prop, orientation, min, max) => {
    document.documentElement.setAttribute('data-reading-pane', reading);
    app.querySelector('.dock')!.setAttribute('data-dock-side', side);
    start();
    expect(aria(splitter(pane))).toEqual([orientation, String(min), String(max), String(min)]);
    // End goes to the table's maximum whatever the container measures.
    key(pane, 'End');
    expect(property(prop)).toBe(`${max}px`);
    vi.advanceTimersByTime(400);
    expect(reports).toEqual([[pane, max]]);
  });
});

describe('keyboard reports', () => {
  test('two panes moved within 400 ms each report their size once, 400 ms after their last key', () => {
    start();
    key('folders', 'End');
    vi.advanceTimersByTime(100);
    key('list', 'ArrowRight');
    key('list', 'ArrowRight');
    vi.advanceTimersByTime(399);
    expect(reports).toEqual([['folders', 420]]);
    vi.advanceTimersByTime(1);
    // Unlaid panes measure 0, so each arrow steps from the minimum.
    expect(reports).toEqual([['folders', 420], ['list', 240]]);
  });

  test('a drag or a double click after keys replaces their pending report', () => {
    start();
    key('folders', 'End');
    const folders = splitter('folders');
    folders.dispatchEvent(new PointerEvent('pointerdown', { button: 0, pointerId: 1, clientX: 0, bubbles: true }));
    folders.dispatchEvent(new PointerEvent('pointermove', { pointerId: 1, clientX: 100, bubbles: true }));
    runFrame();
    folders.dispatchEvent(new PointerEvent('pointerup', { pointerId: 1, clientX: 100, bubbles: true }));
    key('list', 'End');
    splitter('list').dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    vi.advanceTimersByTime(400);
    // The drag started from the pane's measured size (its minimum here).
    expect(reports).toEqual([['folders', 260], ['list', null]]);
    expect(property('--ql-pane-list-width')).toBe('');
  });

  // Pointer moves along the folder column after End set it to 420; here the column measures
  // what its property says, as a laid-out one would.
  test.each([
    ['a click', [], [['folders', 420]], []],
    ['a drag back to where it started', [-40, 0], [['folders', 420]], []],
    ['a drag below half the minimum', [-350], [], ['folders']],
  ])('%s (moves %j) after keys reports %j and collapses %j, keeping the width', (_, moves, expected, collapsed) => {
    const collapses: string[] = [];
    stop = startSplitters({ root: app, onSize: (pane, size) => void reports.push([pane, size]), onCollapse: (pane) => void collapses.push(pane) });
    const column = app.querySelector<HTMLElement>('[data-role="panel-sidebar"]')!;
    column.getBoundingClientRect = () => ({ width: parseFloat(property('--ql-pane-folders')) || 0, height: 0 }) as DOMRect;
    key('folders', 'End');
    const folders = splitter('folders');
    folders.dispatchEvent(new PointerEvent('pointerdown', { button: 0, pointerId: 1, clientX: 0, bubbles: true }));
    for (const x of moves) {
      folders.dispatchEvent(new PointerEvent('pointermove', { pointerId: 1, clientX: x, bubbles: true }));
      runFrame();
    }
    folders.dispatchEvent(new PointerEvent('pointerup', { pointerId: 1, clientX: moves.at(-1) ?? 0, bubbles: true }));
    vi.advanceTimersByTime(400);
    expect(reports).toEqual(expected);
    expect(property('--ql-pane-folders')).toBe('420px');
    expect(collapses).toEqual(collapsed);
  });

  test('a key report does not fall due while the pointer holds the splitter', () => {
    start();
    key('folders', 'End');
    const folders = splitter('folders');
    folders.dispatchEvent(new PointerEvent('pointerdown', { button: 0, pointerId: 1, clientX: 0, bubbles: true }));
    folders.dispatchEvent(new PointerEvent('pointermove', { pointerId: 1, clientX: 60, bubbles: true }));
    runFrame();
    vi.advanceTimersByTime(1000);
    expect(reports).toEqual([]);
    folders.dispatchEvent(new PointerEvent('pointerup', { pointerId: 1, clientX: 60, bubbles: true }));
    vi.advanceTimersByTime(400);
    expect(reports).toEqual([['folders', 220]]);
  });

  test('stopping reports the sizes still waiting', () => {
    start();
    key('dock', 'ArrowUp');
    key('folders', 'Home');
    stop!();
    stop = null;
    expect(reports).toEqual([['dock', 112], ['folders', 160]]);
    vi.advanceTimersByTime(400);
    expect(reports).toHaveLength(2);
  });
});

describe('accessible values', () => {
  test('new splitters are described in the next frame, once for many changes; given values stay', () => {
    start();
    for (let i = 0; i < 5; i++) app.insertAdjacentHTML('beforeend', `<div><nav data-role="panel-sidebar"></nav><div data-role="pane-splitter" data-pane="folders" id="s${i}"></div></div>`);
    app.insertAdjacentHTML('beforeend', '<div><section data-list-pane></section><div data-role="pane-splitter" data-pane="list" id="given" aria-valuenow="300"></div></div>');
    return Promise.resolve().then(() => {
      expect(frames).toHaveLength(1);
      expect(document.getElementById('s4')!.hasAttribute('aria-valuenow')).toBe(false);
      runFrame();
      expect(aria(document.getElementById('s4')!)).toEqual(['vertical', '160', '420', '160']);
      expect(aria(document.getElementById('given')!)).toEqual([null, null, null, '300']);
    });
  });

  test('moving the reading pane below describes the list splitter by its height', async () => {
    start();
    expect(aria(splitter('list'))).toEqual(['vertical', '224', '1600', '224']);
    document.documentElement.setAttribute('data-reading-pane', 'bottom');
    await Promise.resolve();
    runFrame();
    expect(aria(splitter('list'))).toEqual(['horizontal', '140', '1200', '140']);
    key('list', 'ArrowDown');
    expect(property('--ql-pane-list-height')).toBe('156px');
  });
});
