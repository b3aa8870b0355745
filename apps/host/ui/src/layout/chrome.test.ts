// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { createSettingsService } from '../settings/service';
import { createStatusBar } from '../socle/status-bar';
import { socleTranslate } from '../socle/texts';
import { applyAppearance, startAppearance } from './appearance';
import { mountHeader, startSidebarLayout, type Frameless } from './chrome';
import { startRememberedDisclosure, unfold } from './disclosure';
import { paneSettingKey, paneSizePatch, startPaneSplitters } from './panes';
import { betaStatusItem, showBetaStatusItem } from './status-items';

const t = (key: string) => key;
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
let app: HTMLElement;
const root = () => document.documentElement;

beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>';
  app = document.getElementById('app')!;
  for (const a of [...root().attributes]) if (a.name !== 'lang') root().removeAttribute(a.name);
});

describe('appearance on the document element', () => {
  it('writes the attributes and pane properties of a read, then follows every saved patch', async () => {
    const settings = createSettingsService(undefined);
    const appearance = startAppearance(root(), settings, 'linux');
    appearance.applyRead(settings.getSettings());
    await settle();
    expect(root().getAttribute('data-theme')).toBe('system');
    expect(root().getAttribute('data-ql-os')).toBe('linux');
    expect(root().getAttribute('data-reading-dock-state')).toBe('min');
    // A read begun before a saved patch answers after it: the patch is newer.
    let answer: (r: Record<string, Record<string, unknown>>) => void = () => undefined;
    appearance.applyRead(new Promise((resolve) => (answer = resolve)));
    await settings.updateSettings({ appearance: { theme: 'dark', textZoom: 125, readingDock: { side: 'right', state: 'max' }, paneSizes: { folders: 100 } } });
    answer({ appearance: { theme: 'light' } });
    await settle();
    expect(root().getAttribute('data-theme')).toBe('dark');
    expect(root().getAttribute('data-text-zoom')).toBe('125');
    expect(root().getAttribute('data-reading-dock-side')).toBe('right');
    expect(root().style.getPropertyValue('--ql-pane-folders')).toBe('160px');
    // A read begun after it (another device changed the settings) applies.
    appearance.applyRead(Promise.resolve({ appearance: { theme: 'light' } }));
    await settle();
    expect(root().getAttribute('data-theme')).toBe('light');
    await settings.updateSettings((stored) => ({ appearance: { paneSizes: { ...(stored['appearance']!['paneSizes'] as object), folders: undefined } } }));
    expect(root().style.getPropertyValue('--ql-pane-folders')).toBe('');
    appearance.stop();
    await settings.updateSettings({ appearance: { theme: 'light' } });
    expect(root().getAttribute('data-theme')).toBe('dark');
  });

  it('a listener that throws does not stop the others', async () => {
    const settings = createSettingsService(undefined);
    settings.subscribe(() => {
      throw new Error('boom');
    });
    startAppearance(root(), settings, 'linux');
    await settings.updateSettings({ appearance: { density: 'compact' } });
    expect(root().getAttribute('data-density')).toBe('compact');
  });

  it('an invalid stored value is written as its fallback', () => {
    applyAppearance(root(), { appearance: { density: 'huge', previewLines: 7, senderImages: false } }, 'windows');
    expect([root().getAttribute('data-density'), root().getAttribute('data-preview-lines'), root().getAttribute('data-sender-images')]).toEqual(['comfortable', '1', 'false']);
  });
});

describe('pane sizes', () => {
  it.each([
    ['folders', {}, 'folders'],
    ['dock', { 'data-reading-dock-side': 'right' }, 'readingDockWidth'],
    ['dock', { 'data-reading-dock-side': 'bottom' }, 'readingDockHeight'],
    ['list', { 'data-reading-pane': 'bottom' }, 'messageListHeight'],
    ['list', { 'data-reading-pane': 'right' }, 'messageListWidth'],
    ['side-left', {}, null],
    ['group-2', {}, null],
  ])('%s with %j is stored as %s', (pane, attributes, key) => {
    for (const [k, v] of Object.entries(attributes)) root().setAttribute(k, v);
    expect(paneSettingKey(pane, root())).toBe(key);
  });

  it.each([
    ['readingDockHeight', 5000, 4000],
    ['folders', 100, 160],
    ['messageListWidth', 300.6, 301],
  ] as const)('%s of %d is stored as %d, the other sizes kept', (key, size, stored) => {
    expect(paneSizePatch({ appearance: { paneSizes: { folders: 200, junk: 'x' } } }, key, size)).toEqual({
      appearance: { paneSizes: key === 'folders' ? { folders: stored } : { folders: 200, [key]: stored } },
    });
  });

  it('null removes the size', () => {
    expect(paneSizePatch({ appearance: { paneSizes: { folders: 200, readingDockWidth: 300 } } }, 'folders', null)).toEqual({ appearance: { paneSizes: { readingDockWidth: 300 } } });
  });

  it('splitters moved by the keyboard store their sizes side by side', async () => {
    app.innerHTML = '<div><nav data-role="panel-sidebar"></nav><div data-role="pane-splitter" data-pane="folders" tabindex="0"></div><section data-list-pane></section><div data-role="pane-splitter" data-pane="list" tabindex="0"></div></div>';
    const settings = createSettingsService(undefined);
    let toggled = 0;
    const stop = startPaneSplitters(app, { settings, toggleSidebar: () => void toggled++ });
    const [folders, list] = [...app.querySelectorAll('[data-role="pane-splitter"]')];
    expect(folders!.getAttribute('aria-valuemin')).toBe('160');
    expect(folders!.getAttribute('aria-valuemax')).toBe('420');
    // happy-dom lays nothing out: panes measure 0 and clamp to their minimum; End goes to the maximum.
    folders!.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 450));
    list!.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 450));
    await settle();
    const sizes = (await settings.getSettings())['appearance']!['paneSizes'];
    expect(sizes).toEqual({ folders: 420, messageListWidth: 240 });
    // A double click puts a pane back to its default.
    folders!.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    await settle();
    expect((await settings.getSettings())['appearance']!['paneSizes']).toEqual({ messageListWidth: 240 });
    expect(toggled).toBe(0);
    stop();
  });
});

describe('status bar and header items', () => {
  it.each([
    ['beta', true],
    ['stable', false],
    ['BETA', false],
    [undefined, false],
  ])('channel %s shows the beta item: %s', (channel, shown) => {
    const footer = document.createElement('footer');
    app.appendChild(footer);
    const bar = createStatusBar(footer, socleTranslate(t));
    showBetaStatusItem(bar, { updates: channel === undefined ? {} : { channel } }, t);
    const item = footer.querySelector('[data-ql-status-item="beta-diagnostics"]');
    expect(item !== null).toBe(shown);
    expect(footer.hasAttribute('data-ql-beta-status')).toBe(shown);
    if (item) {
      expect(item.textContent).toBe('app.status.betaDiagnostics · app.status.betaReport');
      expect(item.closest('[data-ql-status-right]')).not.toBeNull();
      expect([item.getAttribute('data-action'), item.getAttribute('data-tone'), item.getAttribute('data-tooltip')]).toEqual(['app.diagnostics.open', 'warning', 'settings.updates.betaDiagnostics']);
    }
    showBetaStatusItem(bar, { updates: { channel: 'stable' } }, t);
    expect(footer.hasAttribute('data-ql-beta-status')).toBe(false);
    bar.destroy();
  });

  it('the assistant item shows only with its panel, pressed while open', () => {
    expect(betaStatusItem({}, t)).toBeNull();
    const header = document.createElement('header');
    app.appendChild(header);
    const frameless: Frameless = { window: undefined, onWindowCommand: () => undefined, remove: () => undefined };
    const head = mountHeader(header, t, 'linux', frameless);
    const assistant = () => header.querySelector('[data-action="app.assistant.toggle"]');
    expect(assistant()).toBeNull();
    head.setAssistant(true);
    expect(assistant()?.getAttribute('aria-pressed')).toBe('true');
    head.setAssistant(false);
    expect(assistant()?.getAttribute('aria-pressed')).toBe('false');
    head.setAssistant(null);
    expect(assistant()).toBeNull();
  });
});

describe('remembered disclosure', () => {
  const draw = (open: boolean) => {
    app.innerHTML = `<details data-persist-key="filtres"${open ? ' open' : ''}><summary>Filtres <button type="button">×</button></summary><p>…</p></details><details data-persist-key="autres"><summary>Autres</summary></details>`;
    return app.querySelector<HTMLDetailsElement>('[data-persist-key="filtres"]')!;
  };

  // happy-dom toggles on the click but sends no "toggle"; the web view sends it after the click.
  const userToggle = async (details: HTMLDetailsElement) => {
    details.querySelector('summary')!.click();
    details.dispatchEvent(new Event('toggle'));
    await settle();
  };

  it('a user toggle survives redraws; untouched keys keep their markup', async () => {
    const stop = startRememberedDisclosure(app);
    let details = draw(false);
    await userToggle(details);
    expect(details.open).toBe(true);
    details = draw(false);
    await settle();
    expect(details.open).toBe(true);
    expect(app.querySelector<HTMLDetailsElement>('[data-persist-key="autres"]')!.open).toBe(false);
    // A click on a control inside the summary is not a toggle.
    details.querySelector('button')!.click();
    details = draw(false);
    await settle();
    expect(details.open).toBe(true);
    await userToggle(details);
    details = draw(true);
    await settle();
    expect(details.open).toBe(false);
    stop();
  });

  it('a redraw between the click and the engine\'s later "toggle" does not undo the click', async () => {
    // The web view sends "toggle" after the click's task; happy-dom sends it at once: held here.
    const held: Event[] = [];
    const hold = (e: Event) => {
      if (!(e as Event & { released?: boolean }).released) {
        e.stopImmediatePropagation();
        held.push(e);
      }
    };
    app.addEventListener('toggle', hold, true);
    const stop = startRememberedDisclosure(app);
    const details = draw(false);
    details.querySelector('summary')!.click();
    expect(details.open).toBe(true);
    // A background redraw writes the markup's closed state, then the engine's "toggle" comes.
    details.removeAttribute('open');
    await settle();
    expect(held.length).toBeGreaterThan(0);
    const late = Object.assign(new Event('toggle'), { released: true });
    details.dispatchEvent(late);
    await settle();
    expect(details.open).toBe(true);
    details.removeAttribute('open');
    await settle();
    expect(details.open).toBe(true);
    app.removeEventListener('toggle', hold, true);
    stop();
  });

  it('unfold opens a closed one and it stays open', async () => {
    const stop = startRememberedDisclosure(app);
    unfold(draw(false));
    await settle();
    expect(draw(false).open).toBe(false);
    await settle();
    expect(app.querySelector<HTMLDetailsElement>('[data-persist-key="filtres"]')!.open).toBe(true);
    stop();
  });
});

describe('floating sidebar', () => {
  it.each([
    ['the folder pane', '[data-role="inbox-screen-folders"] button', true],
    ["a split panel's sidebar", '[data-role="panel-sidebar"]', true],
    ['the toggle', '[data-action="app.layout.toggleSidebar"]', true],
    ['the message list', '[data-role="messages"]', false],
  ])('a press on %s keeps it open: %s', (_name, selector, kept) => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 800 });
    app.innerHTML = '<button data-action="app.layout.toggleSidebar"></button><section data-role="inbox-screen-folders"><button>INBOX</button></section><aside data-role="panel-sidebar"></aside><div data-role="messages"></div>';
    const layout = startSidebarLayout(document, app, null, 'linux', () => false, () => undefined);
    expect(root().hasAttribute('data-ql-narrow')).toBe(true);
    layout.toggle();
    expect(root().hasAttribute('data-ql-sidebar-overlay')).toBe(true);
    app.querySelector(selector)!.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
    expect(root().hasAttribute('data-ql-sidebar-overlay')).toBe(kept);
    layout.stop();
  });
});
