// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { html } from '../html';
import { createAnnouncer, createStatusBar, createTitlebar, detectPlatform, installWindowDrag, resizedRect, socleKeyToAppKey, startDockTabKeys, startNoticeBubbles, startsWindowDrag } from './index';

const t = (key: string, params?: Readonly<Record<string, string | number>>) => (params ? `${key}${JSON.stringify(params)}` : key);
let app: HTMLElement;
beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>';
  app = document.getElementById('app')!;
});

describe('texts and platform', () => {
  it.each([
    ['socle.notice.close', 'app.ai.dismiss'],
    ['socle.ai.dismiss', 'app.ai.discard'],
    ['socle.ai.other', 'app.ai.other'],
    ['socle.busy.generic', 'app.busy.generic'],
    ['socle.status.beta.title', 'settings.updates.betaDiagnostics'],
    ['socle.status.running', 'app.status.running'],
    ['socle.diagnostics.report', 'diagnostics.report'],
    ['socle.window.close', 'app.window.close'],
    ['socle.assistant.thinking.3', 'app.assistant.thinking.3'],
    ['socle.titlebar.label', 'app.titlebar.label'],
  ])('%s → %s', (from, to) => expect(socleKeyToAppKey(from)).toBe(to));

  it.each([
    [{ platform: 'MacIntel' }, 'macos'],
    [{ userAgent: 'Mozilla/5.0 (Windows NT 10.0)' }, 'windows'],
    [{ platform: 'Linux x86_64' }, 'linux'],
    [{ userAgent: 'X11; CrOS' }, 'linux'],
    [{}, 'unknown'],
  ])('platform of %j is %s', (nav, platform) => expect(detectPlatform(nav)).toBe(platform));
});

describe('resize edges', () => {
  const start = { x: 100, y: 50, width: 800, height: 700 };
  it.each([
    ['w', 60, 0, { x: 100, y: 50, width: 800, height: 700 }],
    ['w', -40, 0, { x: 60, y: 50, width: 840, height: 700 }],
    ['se', 20.4, 30.6, { x: 100, y: 50, width: 820, height: 731 }],
    ['n', 0, 150, { x: 100, y: 150, width: 800, height: 600 }],
  ])('%s by (%d, %d)', (edge, dx, dy, rect) => expect(resizedRect(edge, start, dx, dy)).toEqual(rect));
});

describe('window drag', () => {
  it('starts only from drag regions, never from controls', () => {
    app.innerHTML = '<header data-window-drag-region><span id="t">Titre</span><button id="b"><i id="bi">x</i></button>'
      + '<div data-window-drag-region="deep"><em id="deep">d</em></div><div data-window-drag-region="false"><em id="no">n</em></div></header>';
    const at = (id: string) => startsWindowDrag(document.getElementById(id)!);
    expect(startsWindowDrag(app.querySelector('header')!)).toBe(true);
    expect([at('t'), at('b'), at('bi'), at('deep'), at('no')]).toEqual([false, false, false, true, false]);
  });
});

describe('window drag on the document', () => {
  it('drags from the empty title bar, toggles maximize on a double click, never from its buttons', () => {
    app.innerHTML = '<header data-window-drag-region><button id="b">x</button></header>';
    const calls: string[] = [];
    const stop = installWindowDrag(document, { startDragging: () => calls.push('drag'), toggleMaximize: () => calls.push('max') });
    const press = (el: Element, detail: number, button = 0) => {
      const e = new MouseEvent('mousedown', { bubbles: true, cancelable: true, detail, button });
      el.dispatchEvent(e);
      return e.defaultPrevented;
    };
    const header = app.querySelector('header')!;
    expect([press(header, 1), press(header, 2), press(header, 1, 2), press(document.getElementById('b')!, 1)]).toEqual([true, true, false, false]);
    expect(calls).toEqual(['drag', 'max']);
    stop();
  });
});

describe('announcer', () => {
  it('announces the same text again by emptying the region first', async () => {
    const announcer = createAnnouncer(document);
    const region = document.querySelector('[data-ql-announcer="assertive"]')!;
    announcer.announce('Envoyé', 'assertive');
    expect(region.textContent).toBe('');
    await Promise.resolve();
    expect(region.textContent).toBe('Envoyé');
    announcer.announce('Envoyé', 'assertive');
    expect(region.textContent).toBe('');
    await Promise.resolve();
    expect(region.textContent).toBe('Envoyé');
    expect(region.getAttribute('aria-atomic')).toBe('true');
  });
});

describe('title bar', () => {
  it('orders items, marks their state and calls the window controls', () => {
    const root = document.createElement('header');
    app.appendChild(root);
    const commands: string[] = [];
    const bar = createTitlebar(root, t, { platform: 'linux', onAction: (c) => commands.push(c) });
    bar.setItem('late', { side: 'left', action: 'app.help.toggle', label: 'Aide', icon: html`<svg></svg>` });
    bar.setItem('first', { side: 'left', action: 'app.panel', label: 'Courrier', order: 1, current: true });
    bar.setItem('search', { side: 'center', action: 'commandPalette.open', label: 'Rechercher <tout>', shortcut: 'Ctrl+K', variant: 'search', icon: html`<svg></svg>` });
    const left = [...root.querySelectorAll('[data-ql-titlebar-left] [data-ql-titlebar-item]')].map((b) => b.getAttribute('data-ql-titlebar-item'));
    expect(left).toEqual(['first', 'late']);
    expect(root.querySelector('[data-ql-titlebar-item="first"]')!.getAttribute('aria-current')).toBe('page');
    const search = root.querySelector('[data-ql-titlebar-item="search"]')!;
    expect(search.querySelector('span')!.textContent).toBe('Rechercher <tout>');
    expect(search.getAttribute('data-tooltip')).toBe('Rechercher <tout>');
    expect(root.querySelector('[data-ql-titlebar-item="late"] span')).toBeNull();
    expect(root.getAttribute('data-ql-window-controls')).toBe('right');
    (root.querySelector('[data-ql-window="close"]') as HTMLElement).click();
    expect(commands).toEqual(['close']);
    bar.setItem('late', null);
    expect(root.querySelector('[data-ql-titlebar-item="late"]')).toBeNull();
  });

  it('takes window commands only from its own buttons, not from a marked ancestor', () => {
    // The frameless page marks the document element with data-ql-window as well.
    document.documentElement.setAttribute('data-ql-window', 'frameless');
    try {
      const root = document.createElement('header');
      app.appendChild(root);
      const commands: string[] = [];
      const bar = createTitlebar(root, t, { platform: 'linux', onAction: (c) => commands.push(c) });
      bar.setItem('first', { side: 'left', action: 'app.panel', label: 'Courrier' });
      (root.querySelector('[data-ql-titlebar-item="first"]') as HTMLElement).click();
      root.click();
      expect(commands).toEqual([]);
    } finally {
      document.documentElement.removeAttribute('data-ql-window');
    }
  });
});

describe('status bar', () => {
  it('sums up activities and opens its panel', () => {
    const root = document.createElement('footer');
    app.appendChild(root);
    const bar = createStatusBar(root, t);
    expect(root.querySelector('[data-ql-status-toggle] span')!.textContent).toBe('socle.status.idle');
    bar.setActivities([{ label: 'Envoi', state: 'running' }, { label: 'Sync', state: 'failed', detail: 'réseau' }]);
    const toggle = root.querySelector('[data-ql-status-toggle]') as HTMLElement;
    expect(toggle.textContent).toBe('socle.status.running{"count":1} · socle.status.failed{"count":1}');
    expect(toggle.getAttribute('data-tone')).toBe('warning');
    toggle.click();
    expect(root.querySelector('#ql-status-panel')!.hasAttribute('hidden')).toBe(false);
    bar.setItem('beta', { side: 'right', text: 'Bêta', action: 'app.diagnostics.open' });
    expect(root.hasAttribute('data-ql-beta-status')).toBe(true);
  });
});

describe('notice bubbles', () => {
  afterEach(() => vi.useRealTimers());
  it('closes a status without buttons after 6 s, and shows the same notice again once it came back', async () => {
    vi.useFakeTimers();
    const stop = startNoticeBubbles(app, { selector: '[data-role$="-notice"]', translate: t });
    app.innerHTML = '<p data-role="save-notice" role="status">Enregistré</p>';
    await vi.advanceTimersByTimeAsync(0);
    const notice = app.querySelector('p')!;
    expect(notice.hasAttribute('data-ql-bubble')).toBe(true);
    expect(notice.querySelector('[data-role="notice-bubble-close"]')).not.toBeNull();
    await vi.advanceTimersByTimeAsync(6000);
    expect(notice.hasAttribute('hidden')).toBe(true);
    app.innerHTML = '';
    await vi.advanceTimersByTimeAsync(0);
    app.innerHTML = '<p data-role="save-notice" role="status">Enregistré</p>';
    await vi.advanceTimersByTimeAsync(0);
    expect(app.querySelector('p')!.hasAttribute('hidden')).toBe(false);
    stop();
  });

  it('gives alerts a report button', async () => {
    startNoticeBubbles(app, { selector: '[data-role$="-error"][role="alert"]', translate: t });
    app.innerHTML = '<p data-role="send-error" role="alert">Échec</p>';
    await Promise.resolve();
    await Promise.resolve();
    expect(app.querySelector('[data-role="notice-bubble-report"]')!.getAttribute('data-action')).toBe('app.diagnostics.open');
  });
});

describe('outside #app', () => {
  it('warns once per element that the kit rules will not apply', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const outside = document.createElement('div');
    document.body.appendChild(outside);
    startDockTabKeys(outside)();
    startDockTabKeys(outside)();
    startDockTabKeys(app)();
    expect(warn).toHaveBeenCalledTimes(1);
    warn.mockRestore();
  });
});

describe('dock tab keys', () => {
  it('moves with wrap-around and presses the tab', () => {
    app.innerHTML = '<div data-role="dock-tabs"><button role="tab">a</button><button role="tab">b</button><button role="tab">c</button></div>';
    startDockTabKeys(app);
    const tabs = [...app.querySelectorAll('button')];
    const clicked: string[] = [];
    tabs.forEach((tab) => tab.addEventListener('click', () => clicked.push(tab.textContent!)));
    tabs[2]!.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
    tabs[0]!.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true }));
    expect(clicked).toEqual(['a', 'c']);
    expect(document.activeElement).toBe(tabs[2]);
  });
});
