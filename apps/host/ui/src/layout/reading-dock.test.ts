// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { createSettingsService } from '../settings/service';
import { dockAfterAction, startReadingDock } from './reading-dock';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const root = () => document.documentElement;
let app: HTMLElement;
let summarised = 0;

function dockHtml(message: string, tabs: string[]): string {
  return `<section data-layout="dock" data-message-id="${message}">
    <div data-role="pane-splitter" data-pane="dock"></div>
    <div data-role="dock-panel">
      <div data-role="dock-tabs" role="tablist">${tabs.map((t) => `<button type="button" role="tab" data-dock-tab="${t}">${t}</button>`).join('')}</div>
      <button type="button" data-dock-action="side">côté</button><button type="button" data-dock-action="min">réduire</button><button type="button" data-dock-action="max">agrandir</button>
      <div data-role="dock-body">${tabs.map((t) => `<div role="tabpanel" data-dock-tab="${t}">${t === 'summary' ? '<p data-role="summary-text"></p><button type="button" data-action="message.summarize">Résumer</button>' : ''}${t === 'category' ? '<details data-role="sender-category-menu"><summary>Catégorie</summary></details>' : ''}</div>`).join('')}</div>
    </div>
  </section>`;
}

const dock = () => app.querySelector<HTMLElement>('[data-layout="dock"]')!;
const tab = (name: string) => dock().querySelector<HTMLElement>(`[role="tab"][data-dock-tab="${name}"]`)!;
const selected = () => [...dock().querySelectorAll('[role="tab"]')].filter((t) => t.getAttribute('aria-selected') === 'true').map((t) => t.getAttribute('data-dock-tab'));
const visiblePanels = () => [...dock().querySelectorAll<HTMLElement>('[role="tabpanel"]')].filter((p) => !p.hidden).map((p) => p.getAttribute('data-dock-tab'));
const pref = () => [root().getAttribute('data-reading-dock-side'), root().getAttribute('data-reading-dock-state')];

beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>';
  app = document.getElementById('app')!;
  root().setAttribute('data-reading-dock-side', 'bottom');
  root().setAttribute('data-reading-dock-state', 'open');
  summarised = 0;
  app.addEventListener('click', (e) => {
    if ((e.target as Element).closest('[data-action="message.summarize"]')) summarised++;
  });
});

describe('reading dock', () => {
  it.each([
    [{ side: 'bottom', state: 'open' }, 'side', { side: 'right', state: 'open' }],
    [{ side: 'right', state: 'open' }, 'side', { side: 'bottom', state: 'open' }],
    [{ side: 'bottom', state: 'open' }, 'min', { side: 'bottom', state: 'min' }],
    [{ side: 'bottom', state: 'min' }, 'min', { side: 'bottom', state: 'open' }],
    [{ side: 'bottom', state: 'min' }, 'max', { side: 'bottom', state: 'max' }],
    [{ side: 'bottom', state: 'max' }, 'max', { side: 'bottom', state: 'open' }],
  ] as const)('%j then %s gives %j', (from, action, to) => {
    expect(dockAfterAction(from, action)).toEqual(to);
  });

  it('mirrors the preference, selects the first tab, and saves each dock action', async () => {
    const settings = createSettingsService(undefined);
    app.innerHTML = dockHtml('m1', ['details', 'category']);
    const stop = startReadingDock(app, { settings });
    expect([dock().getAttribute('data-dock-side'), dock().getAttribute('data-dock-state')]).toEqual(['bottom', 'open']);
    expect(dock().querySelector('[data-pane="dock"]')!.getAttribute('aria-orientation')).toBe('horizontal');
    expect(selected()).toEqual(['details']);
    expect([tab('details').tabIndex, tab('category').tabIndex]).toEqual([0, -1]);
    expect(visiblePanels()).toEqual(['details']);
    expect(dock().querySelector<HTMLDetailsElement>('details[data-role="sender-category-menu"]')!.open).toBe(true);
    dock().querySelector<HTMLElement>('[data-dock-action="side"]')!.click();
    dock().querySelector<HTMLElement>('[data-dock-action="max"]')!.click();
    await settle();
    expect(pref()).toEqual(['right', 'max']);
    expect(dock().querySelector('[data-pane="dock"]')!.getAttribute('aria-orientation')).toBe('vertical');
    expect(['side', 'min', 'max'].map((a) => dock().querySelector(`[data-dock-action="${a}"]`)!.getAttribute('aria-pressed'))).toEqual(['true', 'false', 'true']);
    expect((await settings.getSettings())['appearance']!['readingDock']).toEqual({ side: 'right', state: 'max' });
    stop();
  });

  it('a click on the selected tab of an open dock minimises it; any tab of a minimised dock opens it; the choice survives redraws', async () => {
    const settings = createSettingsService(undefined);
    app.innerHTML = dockHtml('m1', ['details', 'category']);
    const stop = startReadingDock(app, { settings });
    tab('details').click();
    expect(pref()).toEqual(['bottom', 'min']);
    tab('category').click();
    expect(pref()).toEqual(['bottom', 'open']);
    expect(selected()).toEqual(['category']);
    app.innerHTML = dockHtml('m2', ['details', 'category']);
    await settle();
    expect(selected()).toEqual(['category']);
    expect(visiblePanels()).toEqual(['category']);
    stop();
  });

  it('the first source tab of a message is selected and opens a minimised dock, once', async () => {
    root().setAttribute('data-reading-dock-state', 'min');
    const stop = startReadingDock(app, { settings: createSettingsService(undefined) });
    app.innerHTML = dockHtml('m1', ['details', 'source']);
    await settle();
    expect(selected()).toEqual(['source']);
    expect(pref()).toEqual(['bottom', 'open']);
    tab('source').click(); // minimises
    tab('details').click(); // opens on details
    app.innerHTML = dockHtml('m1', ['details', 'source']);
    await settle();
    expect(selected()).toEqual(['details']);
    stop();
  });

  it('the summary tab asks for a summary only while none is shown; a keyboard click keeps the focus', async () => {
    app.innerHTML = dockHtml('m1', ['details', 'summary']);
    const stop = startReadingDock(app, { settings: createSettingsService(undefined) });
    tab('summary').click();
    expect(summarised).toBe(1);
    expect(document.activeElement).toBe(tab('summary'));
    dock().querySelector('[data-role="summary-text"]')!.textContent = 'Réunion reportée à jeudi.';
    tab('details').click();
    tab('summary').click();
    expect(summarised).toBe(1);
    stop();
  });
});

describe('dock overflow', () => {
  // A line of `width` px holding 100 px items: enough to tell what wraps, as the web view would.
  let width = 450;
  let measured = 0;
  const rowItems = (d: Element) =>
    [...d.querySelectorAll<HTMLElement>('[role="tab"][data-dock-tab], [data-role="dock-commands"] > button')].filter((el) => !el.hidden && !el.closest('details'));
  const original = HTMLElement.prototype.getBoundingClientRect;
  beforeEach(() => {
    HTMLElement.prototype.getBoundingClientRect = function (this: HTMLElement) {
      measured++;
      const d = this.closest('[data-layout="dock"]');
      const i = d ? rowItems(d).indexOf(this) : -1;
      const line = i < 0 ? 0 : Math.floor(i / Math.floor(width / 100));
      return { top: line * 30, height: 30, bottom: line * 30 + 30, left: 0, right: 100, width: 100, x: 0, y: line * 30, toJSON: () => ({}) } as DOMRect;
    };
    return () => void (HTMLElement.prototype.getBoundingClientRect = original);
  });

  const overflowDock = (side: string) => `<section data-layout="dock" data-message-id="m1">
    <div data-role="dock-bar">
      <div data-role="dock-tabs" role="tablist">${['details', 'category', 'headers', 'summary'].map((t) => `<button type="button" role="tab" data-dock-tab="${t}">${t}</button>`).join('')}</div>
      <div data-role="dock-commands"><button type="button" data-dock-action="side" aria-label="Côté">⇆</button><button type="button" data-dock-action="min" aria-label="Réduire">_</button><button type="button" data-action="message.print" title="Imprimer">⎙</button></div>
      <details data-role="dock-overflow" data-side="${side}"><summary>…</summary><div data-role="dock-overflow-list"></div></details>
    </div>
    <div data-role="dock-body">${['details', 'category', 'headers', 'summary'].map((t) => `<div role="tabpanel" data-dock-tab="${t}"></div>`).join('')}</div>
  </section>`;
  const menuEntries = () => [...dock().querySelectorAll('[data-role="dock-overflow-list"] > button')].map((b) => b.getAttribute('data-dock-pick') ?? `${b.getAttribute('data-action') ?? b.getAttribute('data-dock-action')}:${b.textContent}`);
  const hiddenItems = () => [...dock().querySelectorAll<HTMLElement>('[data-dock-overflowed]')].map((el) => el.getAttribute('data-dock-tab') ?? el.getAttribute('data-dock-action') ?? el.getAttribute('data-action'));

  it.each([
    [450, ['category', 'headers', 'summary']],
    [250, ['category', 'headers', 'summary', 'message.print:Imprimer', 'min:Réduire']],
    [800, []],
  ])('a line of %d px keeps the selected tab and moves %j', async (w, moved) => {
    width = w;
    app.innerHTML = overflowDock('bottom');
    const stop = startReadingDock(app, { settings: createSettingsService(undefined) });
    await settle();
    expect(new Set(menuEntries())).toEqual(new Set(moved));
    expect(hiddenItems().length).toBe(moved.length);
    expect(dock().querySelector<HTMLElement>('details[data-role="dock-overflow"]')!.hidden).toBe(moved.length === 0);
    expect(tab('details').hidden).toBe(false);
    stop();
  });

  it('picking a moved tab closes the menu and selects it, which brings it back on the line', async () => {
    width = 450;
    app.innerHTML = overflowDock('bottom');
    const stop = startReadingDock(app, { settings: createSettingsService(undefined) });
    await settle();
    const menu = dock().querySelector<HTMLDetailsElement>('details[data-role="dock-overflow"]')!;
    menu.open = true;
    dock().querySelector<HTMLElement>('[data-dock-pick="headers"]')!.click();
    await settle();
    expect(menu.open).toBe(false);
    expect(selected()).toEqual(['headers']);
    expect(tab('headers').hidden).toBe(false);
    expect(menuEntries()).not.toContain('headers');
    stop();
  });

  it.each<[string, () => void, boolean]>([
    ['a redraw elsewhere in the page', () => app.insertAdjacentHTML('afterbegin', '<nav><p>3 non lus</p></nav>'), false],
    ['a change in the dock that moves nothing', () => dock().querySelector('[role="tabpanel"]')!.append('De : Anne'), true],
    [
      'the same change once a tooltip described the focused entry',
      () => {
        document.activeElement!.setAttribute('aria-describedby', 'ql-tooltip-1');
        dock().querySelector('[role="tabpanel"]')!.append('De : Anne');
      },
      true,
    ],
  ])('after %s, the focused overflow entry keeps the focus', async (_, change, refits) => {
    width = 250;
    app.innerHTML = overflowDock('bottom');
    const stop = startReadingDock(app, { settings: createSettingsService(undefined) });
    await settle();
    dock().querySelector<HTMLDetailsElement>('details[data-role="dock-overflow"]')!.open = true;
    const entry = dock().querySelector<HTMLElement>('[data-role="dock-overflow-list"] > [data-action="message.print"]')!;
    entry.focus();
    measured = 0;
    change();
    await settle();
    expect(measured > 0).toBe(refits);
    expect(document.activeElement).toBe(entry);
    expect(entry.isConnected).toBe(true);
    expect(new Set(menuEntries())).toEqual(new Set(['category', 'headers', 'summary', 'message.print:Imprimer', 'min:Réduire']));
    stop();
  });

  it('a dock that narrows without a change in it or in the window is fitted again', async () => {
    const watched: Element[] = [];
    let notify: () => void = () => undefined;
    const real = window.ResizeObserver;
    window.ResizeObserver = class {
      constructor(callback: ResizeObserverCallback) {
        notify = () => callback([], this as unknown as ResizeObserver);
      }
      observe(el: Element) {
        watched.push(el);
      }
      unobserve() {}
      disconnect() {}
    } as unknown as typeof ResizeObserver;
    try {
      width = 800;
      app.innerHTML = overflowDock('bottom');
      const stop = startReadingDock(app, { settings: createSettingsService(undefined) });
      await settle();
      expect(watched).toContain(dock());
      expect(menuEntries()).toEqual([]);
      width = 450;
      notify();
      await settle();
      expect(new Set(menuEntries())).toEqual(new Set(['category', 'headers', 'summary']));
      stop();
    } finally {
      window.ResizeObserver = real;
    }
  });

  it('on the right side nothing moves', async () => {
    width = 250;
    root().setAttribute('data-reading-dock-side', 'right');
    app.innerHTML = overflowDock('right');
    const stop = startReadingDock(app, { settings: createSettingsService(undefined) });
    await settle();
    expect(menuEntries()).toEqual([]);
    expect(hiddenItems()).toEqual([]);
    stop();
  });
});
