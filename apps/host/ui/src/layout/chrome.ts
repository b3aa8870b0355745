// The window chrome on the document: frameless set-up with resize edges and window drag, the
// header's title bar, the sidebar and narrow mode, the status bar and the background colour.
// Main thread only; every window operation is skipped outside the shell.
import { html } from '../html';
import { createStatusBar, type StatusBar } from '../socle/status-bar';
import { createTitlebar, type Titlebar, type WindowCommand } from '../socle/titlebar';
import { startResizeEdges } from '../socle/resize-edges';
import { installWindowDrag } from '../socle/window-drag';
import { socleTranslate, type Translate } from '../socle/texts';
import type { Platform } from '../socle/platform';
import type { KeyValueStorage } from '../socle/storage';
import { backgroundSender } from './background';
import { readLayout, writeLayout } from './layout-store';
import { isNarrow, reevaluatedSidebar, sidebarAttributes, sidebarShown, toggledSidebar, type SidebarState } from './sidebar';
import { bridgeWebview, bridgeWindow, windowRectOps, type BridgeWindow } from './window-ops';

export interface Frameless {
  /** The window interface when the page draws the window controls, else undefined. */
  window: BridgeWindow | undefined;
  onWindowCommand: (command: WindowCommand) => void;
  remove(): void;
}

/**
 * Marks the window frameless and adds the resize edges to `app`, unless the window interface is
 * missing or the platform is macOS (there the system draws the buttons: "overlay").
 */
export function startFrameless(doc: Document, app: HTMLElement, scope: object, platform: Platform): Frameless {
  const win = bridgeWindow(scope);
  // Only the three button values are commands; anything else is ignored.
  const onWindowCommand = (command: WindowCommand): void => {
    if (!win) return;
    const run = command === 'minimize' ? win.minimize() : command === 'maximize' ? win.toggleMaximize() : command === 'close' ? win.close() : null;
    void run?.catch(() => undefined);
  };
  if (platform === 'macos') {
    doc.documentElement.setAttribute('data-ql-window', 'overlay');
    return { window: undefined, onWindowCommand, remove: () => undefined };
  }
  if (!win) return { window: undefined, onWindowCommand, remove: () => undefined };
  doc.documentElement.setAttribute('data-ql-window', 'frameless');
  const ops = windowRectOps(win);
  const stopEdges = startResizeEdges(app, { getRect: ops.getRect, setRect: ops.setRect });
  const stopDrag = installWindowDrag(doc, {
    startDragging: () => void win.startDragging().catch(() => undefined),
    toggleMaximize: () => void win.toggleMaximize().catch(() => undefined),
  });
  return {
    window: win,
    onWindowCommand,
    remove() {
      stopEdges();
      stopDrag();
    },
  };
}

/** The bare title bar of the sign-in screen: only the window buttons. Answers its removal. */
export function mountGateTitlebar(app: HTMLElement, t: Translate, platform: Platform, frameless: Frameless): () => void {
  const header = app.ownerDocument.createElement('header');
  app.prepend(header);
  const bar = createTitlebar(header, socleTranslate(t), frameless.window ? { platform, onAction: frameless.onWindowCommand } : undefined);
  return () => {
    bar.destroy();
    header.remove();
  };
}

const ICONS = {
  sidebar: html`<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true"><rect x="1.5" y="2.5" width="13" height="11" rx="2" fill="none" stroke="currentColor"/><path d="M6 3v10" stroke="currentColor"/></svg>`,
  assistant: html`<svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true"><path d="M8 1.5l1.6 4.2L14 7.3l-4.4 1.6L8 13.5 6.4 8.9 2 7.3l4.4-1.6z" fill="none" stroke="currentColor"/></svg>`,
  search: html`<svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true"><circle cx="7" cy="7" r="4.5" fill="none" stroke="currentColor"/><path d="M10.5 10.5L14 14" stroke="currentColor"/></svg>`,
};

export interface Header {
  titlebar: Titlebar;
  /** Redraws the sidebar button's pressed state. */
  setSidebarPressed(pressed: boolean): void;
  /** Shows the assistant item, pressed while its panel is open; null removes it (no assistant panel). */
  setAssistant(open: boolean | null): void;
}

/** The header's title bar with the sidebar and search items and, when frameless, the window buttons. */
export function mountHeader(header: HTMLElement, t: Translate, platform: Platform, frameless: Frameless): Header {
  const mac = platform === 'macos';
  const titlebar = createTitlebar(header, socleTranslate(t), frameless.window ? { platform, onAction: frameless.onWindowCommand } : undefined);
  const sidebarItem = (pressed: boolean) => ({
    side: 'left' as const,
    action: 'app.layout.toggleSidebar',
    label: t('app.layout.sidebar'),
    icon: ICONS.sidebar,
    shortcut: mac ? '⌘B' : 'Ctrl+B',
    pressed,
  });
  titlebar.setItem('sidebar', sidebarItem(true));
  titlebar.setItem('search', {
    side: 'center',
    action: 'commandPalette.open',
    label: t('app.titlebar.search'),
    icon: ICONS.search,
    shortcut: mac ? '⌘K' : 'Ctrl+K',
    variant: 'search',
  });
  return {
    titlebar,
    setSidebarPressed: (pressed) => titlebar.setItem('sidebar', sidebarItem(pressed)),
    setAssistant: (open) =>
      titlebar.setItem(
        'assistant',
        open === null ? null : { side: 'right', action: 'app.assistant.toggle', label: t('app.assistant.title'), icon: ICONS.assistant, pressed: open },
      ),
  };
}

function editable(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest('input, textarea, select')) return true;
  const host = target.closest('[contenteditable]');
  return host !== null && host.getAttribute('contenteditable') !== 'false';
}

export interface SidebarLayout {
  toggle(): void;
  shown(): boolean;
  stop(): void;
}

/**
 * Keeps the document element's sidebar attributes; `forced` says whether a split panel that needs
 * the sidebar is visible. `onChange` is told the shown state after every change.
 */
export function startSidebarLayout(
  doc: Document,
  app: HTMLElement,
  storage: KeyValueStorage | null | undefined,
  platform: Platform,
  forced: () => boolean,
  onChange: (shown: boolean) => void,
): SidebarLayout {
  const view = doc.defaultView!;
  const root = doc.documentElement;
  const remPx = (): number => parseFloat(view.getComputedStyle(root).fontSize) || 16;
  let state: SidebarState = { narrow: isNarrow(view.innerWidth, remPx()), forced: forced(), stored: readLayout(storage).sidebar, temporary: null };

  const apply = (): void => {
    const a = sidebarAttributes(state);
    if (a.hidden) root.setAttribute('data-ql-sidebar', 'hidden');
    else root.removeAttribute('data-ql-sidebar');
    root.toggleAttribute('data-ql-sidebar-overlay', a.overlay);
    root.toggleAttribute('data-ql-narrow', a.narrow);
    onChange(sidebarShown(state));
  };
  const toggle = (): void => {
    state = toggledSidebar(state);
    if (!state.narrow) writeLayout(storage, { sidebar: state.stored });
    apply();
  };
  const reevaluate = (): void => {
    const next = reevaluatedSidebar(state, isNarrow(view.innerWidth, remPx()), forced());
    state = next.state;
    if (next.changed) apply();
  };
  const onKey = (event: KeyboardEvent): void => {
    const mod = platform === 'macos' ? event.metaKey : event.ctrlKey;
    if (mod && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 'b' && !editable(event.target)) {
      event.preventDefault();
      toggle();
    } else if (event.key === 'Escape' && root.hasAttribute('data-ql-sidebar-overlay')) {
      toggle();
    }
  };
  const onPress = (event: Event): void => {
    if (!root.hasAttribute('data-ql-sidebar-overlay') || !(event.target instanceof Element)) return;
    // The mail screen's folder pane, a split panel's sidebar and the toggle itself keep it open.
    if (event.target.closest('[data-role="inbox-screen-folders"], [data-role="panel-sidebar"], [data-action="app.layout.toggleSidebar"]')) return;
    toggle();
  };
  const zoom = new view.MutationObserver(reevaluate);
  zoom.observe(root, { attributes: true, attributeFilter: ['data-text-zoom'] });
  const content = new view.MutationObserver(reevaluate);
  content.observe(app, { childList: true, subtree: true, attributes: true, attributeFilter: ['hidden'] });
  view.addEventListener('resize', reevaluate);
  doc.addEventListener('keydown', onKey);
  doc.addEventListener('pointerdown', onPress, true);
  apply();
  return {
    toggle,
    shown: () => sidebarShown(state),
    stop() {
      zoom.disconnect();
      content.disconnect();
      view.removeEventListener('resize', reevaluate);
      doc.removeEventListener('keydown', onKey);
      doc.removeEventListener('pointerdown', onPress, true);
    },
  };
}

/** The status bar in a footer appended to `app`. */
export function mountStatusBar(app: HTMLElement, t: Translate): { footer: HTMLElement; bar: StatusBar } {
  const footer = app.ownerDocument.createElement('footer');
  app.appendChild(footer);
  return { footer, bar: createStatusBar(footer, socleTranslate(t)) };
}

/** Sends `--ql-bg` to the web view at start, on colour-scheme changes and on `data-theme` changes. */
export function startBackgroundColour(doc: Document, scope: object): () => void {
  const webview = bridgeWebview(scope);
  const view = doc.defaultView;
  if (!webview || !view) return () => undefined;
  const send = backgroundSender((rgba) => webview.setBackgroundColor(rgba));
  const check = (): void => {
    send(view.getComputedStyle(doc.documentElement).getPropertyValue('--ql-bg'));
  };
  const query = view.matchMedia?.('(prefers-color-scheme: dark)');
  query?.addEventListener?.('change', check);
  const theme = new view.MutationObserver(check);
  theme.observe(doc.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
  check();
  return () => {
    query?.removeEventListener?.('change', check);
    theme.disconnect();
  };
}
