// The reading dock: reading panes with `data-layout="dock"` hold tabs
// (`[data-role="dock-tabs"] > [role="tab"][data-dock-tab]`) and their panels
// (`[data-role="dock-body"] > [role="tabpanel"][data-dock-tab]`). The side ("right" or "bottom")
// and state ("open", "max" or "min") are one preference, carried by the document element as
// `data-reading-dock-side` / `data-reading-dock-state`, mirrored by each dock and saved as
// `appearance.readingDock`. A dock names its message in `data-message-id`; its summary panel
// shows the summary in `[data-role="summary-text"]`. Main thread only.
import { readingDock, type ReadingDock } from '../settings/normalise';
import type { SettingsService } from '../settings/service';

const DOCK = '[data-layout="dock"]';
const TAB = '[data-role="dock-tabs"] > [role="tab"][data-dock-tab]';
const PANEL = '[data-role="dock-body"] > [role="tabpanel"][data-dock-tab]';

export interface ReadingDockDeps {
  settings: Pick<SettingsService, 'updateSettings'>;
}

/** The preference after a dock action; other actions leave it as it is. */
export function dockAfterAction(dock: ReadingDock, action: string): ReadingDock {
  if (action === 'side') return { ...dock, side: dock.side === 'right' ? 'bottom' : 'right' };
  if (action === 'min') return { ...dock, state: dock.state === 'min' ? 'open' : 'min' };
  if (action === 'max') return { ...dock, state: dock.state === 'max' ? 'open' : 'max' };
  return dock;
}

function setAttr(el: Element, name: string, value: string): void {
  if (el.getAttribute(name) !== value) el.setAttribute(name, value);
}

/** Keeps every dock under `app` in step with the preference and its tabs. Answers the stop function. */
export function startReadingDock(app: HTMLElement, deps: ReadingDockDeps): () => void {
  const doc = app.ownerDocument;
  const view = doc.defaultView!;
  const root = doc.documentElement;
  let chosen: string | null = null;
  const sourceShown = new Set<string>();

  const current = (): ReadingDock =>
    readingDock({ side: root.getAttribute('data-reading-dock-side'), state: root.getAttribute('data-reading-dock-state') });
  const setPreference = (next: ReadingDock): void => {
    setAttr(root, 'data-reading-dock-side', next.side);
    setAttr(root, 'data-reading-dock-state', next.state);
    void deps.settings.updateSettings({ appearance: { readingDock: { side: next.side, state: next.state } } }).catch(() => undefined);
  };
  const tabsOf = (dock: Element): HTMLElement[] => [...dock.querySelectorAll<HTMLElement>(TAB)].filter((t) => t.closest(DOCK) === dock);
  const selectedOf = (dock: Element): string | null => {
    const names = tabsOf(dock).map((t) => t.getAttribute('data-dock-tab')!);
    return chosen !== null && names.includes(chosen) ? chosen : (names[0] ?? null);
  };

  const sync = (): void => {
    for (const dock of app.querySelectorAll<HTMLElement>(DOCK)) {
      const tabs = tabsOf(dock);
      const message = dock.getAttribute('data-message-id') ?? '';
      // The first time a message's dock offers its source, show it.
      if (tabs.some((t) => t.getAttribute('data-dock-tab') === 'source') && !sourceShown.has(message)) {
        sourceShown.add(message);
        chosen = 'source';
        if (current().state === 'min') setPreference({ ...current(), state: 'open' });
      }
      const { side, state } = current();
      setAttr(dock, 'data-dock-side', side);
      setAttr(dock, 'data-dock-state', state);
      for (const splitter of dock.querySelectorAll('[data-role="pane-splitter"][data-pane="dock"]')) {
        setAttr(splitter, 'aria-orientation', side === 'right' ? 'vertical' : 'horizontal');
      }
      const selected = selectedOf(dock);
      for (const tab of tabs) {
        const on = tab.getAttribute('data-dock-tab') === selected;
        setAttr(tab, 'aria-selected', String(on));
        setAttr(tab, 'tabindex', on ? '0' : '-1');
      }
      for (const panel of dock.querySelectorAll<HTMLElement>(PANEL)) {
        if (panel.closest(DOCK) !== dock) continue;
        const hidden = panel.getAttribute('data-dock-tab') !== selected;
        if (panel.hidden !== hidden) panel.hidden = hidden;
      }
      for (const menu of dock.querySelectorAll<HTMLDetailsElement>('details[data-role="sender-category-menu"]')) {
        if (!menu.open) menu.open = true;
      }
      for (const button of dock.querySelectorAll('[data-dock-action]')) {
        const action = button.getAttribute('data-dock-action');
        const pressed = action === 'side' ? side === 'right' : action === 'min' ? state === 'min' : action === 'max' ? state === 'max' : null;
        if (pressed !== null) setAttr(button, 'aria-pressed', String(pressed));
      }
    }
  };

  let queued = false;
  const schedule = (): void => {
    if (queued) return;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      sync();
    });
  };

  const summarise = (dock: Element): void => {
    const shown = dock.querySelector('[data-role="summary-text"]')?.textContent?.trim();
    const button = dock.querySelector<HTMLButtonElement>('[data-action="message.summarize"]');
    if (!shown && button && !button.disabled) button.click();
  };

  const onClick = (event: Event): void => {
    const target = event.target instanceof view.Element ? event.target : null;
    const dock = target?.closest(DOCK);
    if (!target || !dock || !app.contains(dock)) return;
    const action = target.closest('[data-dock-action]')?.getAttribute('data-dock-action');
    if (action) {
      setPreference(dockAfterAction(current(), action));
      sync();
      return;
    }
    const tab = target.closest<HTMLElement>('[role="tab"][data-dock-tab]');
    if (!tab || !tabsOf(dock).includes(tab)) return;
    const name = tab.getAttribute('data-dock-tab')!;
    const { state } = current();
    if (state === 'min') setPreference({ ...current(), state: 'open' });
    else if (state === 'open' && name === selectedOf(dock)) setPreference({ ...current(), state: 'min' });
    chosen = name;
    sync();
    if (name === 'summary') summarise(dock);
    // A click made by the keyboard keeps the focus on its tab.
    if ((event as MouseEvent).detail === 0) tab.focus();
  };

  const observer = new view.MutationObserver(schedule);
  observer.observe(app, { childList: true, subtree: true });
  const rootObserver = new view.MutationObserver(schedule);
  rootObserver.observe(root, { attributes: true, attributeFilter: ['data-reading-dock-side', 'data-reading-dock-state'] });
  app.addEventListener('click', onClick);
  sync();
  return () => {
    observer.disconnect();
    rootObserver.disconnect();
    app.removeEventListener('click', onClick);
  };
}
