// The reading dock: reading panes with `data-layout="dock"` hold tabs
// (`[data-role="dock-tabs"] > [role="tab"][data-dock-tab]`) and their panels
// (`[data-role="dock-body"] > [role="tabpanel"][data-dock-tab]`). The side ("right" or "bottom")
// and state ("open", "max" or "min") are one preference, carried by the document element as
// `data-reading-dock-side` / `data-reading-dock-state`, mirrored by each dock and saved as
// `appearance.readingDock`. A dock names its message in `data-message-id`; its summary panel
// shows the summary in `[data-role="summary-text"]`. At the bottom, tabs and the command buttons
// (`[data-role="dock-commands"] > button`) that do not fit on one line move into the overflow menu
// `details[data-role="dock-overflow"]`. Main thread only.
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

const COMMAND = '[data-role="dock-commands"] > button';
const MOVED = 'data-dock-overflowed';
/** Vertical centres further apart than this are on different lines. */
const LINE_TOLERANCE_PX = 4;

function centre(el: Element): number {
  const r = el.getBoundingClientRect();
  return r.top + r.height / 2;
}

function onOneLine(items: readonly HTMLElement[]): boolean {
  const centres = items.filter((el) => !el.hidden).map(centre);
  return centres.length < 2 || Math.max(...centres) - Math.min(...centres) <= LINE_TOLERANCE_PX;
}

function labelOf(el: Element): string {
  return (el.getAttribute('aria-label') || el.getAttribute('title') || el.textContent || '').trim();
}

// Each overflow entry's markup as it was built.
const builtAs = new WeakMap<Element, string>();

/**
 * Moves what does not fit on the bottom dock's line into its overflow menu: unselected tabs from
 * the last one, then command buttons from the last one. A moved item is hidden where it was; the
 * menu lists a `data-dock-pick` button per moved tab and a copy of each moved command.
 */
export function fitDockOverflow(dock: HTMLElement, side: 'right' | 'bottom'): void {
  const doc = dock.ownerDocument;
  const menu = dock.querySelector<HTMLDetailsElement>('details[data-role="dock-overflow"]');
  const tabs = [...dock.querySelectorAll<HTMLElement>(TAB)].filter((t) => t.closest(DOCK) === dock);
  const commands = [...dock.querySelectorAll<HTMLElement>(COMMAND)].filter((c) => c.closest(DOCK) === dock && !c.closest('details[data-role="dock-overflow"]'));
  for (const el of [...tabs, ...commands]) {
    if (el.hasAttribute(MOVED)) {
      el.hidden = false;
      el.removeAttribute(MOVED);
    }
  }
  const entries: HTMLElement[] = [];
  if (side === 'bottom' && menu) {
    const row = [...tabs, ...commands];
    const candidates = [...tabs.filter((t) => t.getAttribute('aria-selected') !== 'true').reverse(), ...[...commands].reverse()];
    for (const item of candidates) {
      if (onOneLine(row)) break;
      item.hidden = true;
      item.setAttribute(MOVED, '');
      const entry = doc.createElement('button');
      entry.type = 'button';
      if (tabs.includes(item)) entry.setAttribute('data-dock-pick', item.getAttribute('data-dock-tab')!);
      else for (const a of item.attributes) if (a.name !== 'id' && a.name !== 'hidden' && a.name !== MOVED) entry.setAttribute(a.name, a.value);
      entry.textContent = labelOf(item);
      entries.unshift(entry);
    }
  }
  if (!menu) return;
  const list = menu.querySelector('[data-role="dock-overflow-list"]') ?? menu;
  const present = [...list.querySelectorAll(':scope > button')];
  // The same entries stay in place, so that a keyboard user's focus on one survives the refit.
  // They are compared as built, not as they are now: a tooltip shown on focus adds attributes.
  const same = present.length === entries.length && present.every((old, i) => builtAs.get(old) === entries[i]!.outerHTML);
  if (!same) {
    for (const old of present) old.remove();
    for (const entry of entries) builtAs.set(entry, entry.outerHTML);
    list.append(...entries);
  }
  if (menu.hidden !== (entries.length === 0)) menu.hidden = entries.length === 0;
  if (entries.length === 0 && menu.open) menu.open = false;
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
  let queued = false;
  const schedule = (): void => {
    if (queued) return;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      sync();
    });
  };
  // Only changes within a dock, or docks coming and going, can change what a dock shows:
  // redraws elsewhere in the page are no reason to refit (and to measure) again.
  const concernsDock = (r: MutationRecord): boolean =>
    (r.target instanceof view.Element && r.target.closest(DOCK) !== null) ||
    [...r.addedNodes, ...r.removedNodes].some((n) => n instanceof view.Element && (n.matches(DOCK) || n.querySelector(DOCK) !== null));
  const observer = new view.MutationObserver((records) => {
    if (records.some(concernsDock)) schedule();
  });
  // A dock can change width without any change in it or in the window (a splitter drag, the
  // sidebar folding): its own size is watched too. The refit waits for the next frame so that a
  // dock whose height follows what it shows never changes size inside the observer's delivery.
  const resized = typeof view.ResizeObserver === 'function' ? new view.ResizeObserver(() => view.requestAnimationFrame(schedule)) : null;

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
      resized?.observe(dock);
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
      fitDockOverflow(dock, side);
    }
    // What the fitting itself changed is no reason to fit again.
    observer.takeRecords();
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
    const overflow = target.closest<HTMLDetailsElement>('details[data-role="dock-overflow"]');
    const entry = overflow ? target.closest('button') : null;
    if (overflow && entry) {
      overflow.open = false;
      const pick = entry.getAttribute('data-dock-pick');
      if (pick === null) {
        // A copied command: its own action runs elsewhere; the menu only closes.
        if (!entry.hasAttribute('data-dock-action')) return;
      } else {
        tabsOf(dock).find((t) => t.getAttribute('data-dock-tab') === pick)?.click();
        return;
      }
    }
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

  const rootObserver = new view.MutationObserver(schedule);
  rootObserver.observe(root, { attributes: true, attributeFilter: ['data-reading-dock-side', 'data-reading-dock-state', 'data-text-zoom'] });
  // A redraw of the pane morphs the tabs' and panels' attributes back to their markup: the
  // selection is marked again (what sync itself changes is taken off the records).
  observer.observe(app, { childList: true, subtree: true, attributes: true, attributeFilter: ['aria-selected', 'hidden', 'tabindex'] });
  view.addEventListener('resize', schedule);
  app.addEventListener('click', onClick);
  sync();
  return () => {
    observer.disconnect();
    resized?.disconnect();
    rootObserver.disconnect();
    view.removeEventListener('resize', schedule);
    app.removeEventListener('click', onClick);
  };
}
