import type { ResolvedPane } from './splitters';
import { readStored, writeStored, type KeyValueStorage } from './storage';
import { warnOutsideApp } from './warn';

// Side panels of a view (`[data-ql-sides]` containers): open or closed per side, remembered, with
// toggles anywhere in the document and widths set by their splitters.

export type Side = 'left' | 'right';

export interface SidePanelsOptions {
  readonly storage?: KeyValueStorage | null;
  readonly viewId?: string;
  readonly onChange?: (side: Side, open: boolean) => void;
}

export interface SidePanels {
  isOpen(side: Side): boolean;
  setOpen(side: Side, open: boolean): void;
  toggle(side: Side): void;
  /** The pane of a "side-left"/"side-right" splitter, for the splitter behaviour. */
  resolve(splitter: Element): ResolvedPane | null;
  /** Stores a width given by a splitter (null: reset). */
  storeWidth(side: Side, width: number | null): void;
  destroy(): void;
}

const RANGES: Record<Side, { property: string; min: number; max: number }> = {
  left: { property: '--ql-side-left-w', min: 200, max: 480 },
  right: { property: '--ql-side-right-w', min: 260, max: 640 },
};

export function startSidePanels(root: Element, options: SidePanelsOptions = {}): SidePanels {
  warnOutsideApp(root);
  const doc = root.ownerDocument;
  const viewId = options.viewId ?? 'vue';
  const key = (side: Side, what: 'open' | 'w') => `ql.side.${viewId}.${side}.${what}`;
  const containers = (): Element[] => [...root.querySelectorAll('[data-ql-sides]'), ...(root.matches('[data-ql-sides]') ? [root] : [])];
  const state: Record<Side, boolean> = { left: false, right: false };
  for (const side of ['left', 'right'] as const) {
    const attr = containers()[0]?.getAttribute(`data-ql-${side}`);
    const stored = readStored(options.storage, key(side, 'open'));
    state[side] = stored === '1' ? true : stored === '0' ? false : attr === 'open';
    const width = readStored(options.storage, key(side, 'w'));
    if (width && /^\d+$/.test(width)) doc.documentElement.style.setProperty(RANGES[side].property, `${width}px`);
  }
  const paint = (): void => {
    for (const c of containers()) for (const side of ['left', 'right'] as const) c.setAttribute(`data-ql-${side}`, state[side] ? 'open' : 'closed');
    for (const t of doc.querySelectorAll('[data-ql-side-toggle]')) {
      const side = t.getAttribute('data-ql-side-toggle');
      if (side === 'left' || side === 'right') t.setAttribute('aria-expanded', String(state[side]));
    }
  };
  const setOpen = (side: Side, open: boolean): void => {
    if (state[side] === open) return;
    state[side] = open;
    writeStored(options.storage, key(side, 'open'), open ? '1' : '0');
    paint();
    options.onChange?.(side, open);
  };
  const onClick = (event: Event): void => {
    const el = event.target instanceof Element ? event.target : null;
    const toggle = el?.closest('[data-ql-side-toggle]');
    const side = toggle?.getAttribute('data-ql-side-toggle');
    if (side === 'left' || side === 'right') {
      setOpen(side, !state[side]);
      return;
    }
    const close = el?.closest('[data-ql-side-close]');
    if (close && root.contains(close)) {
      const panel = close.closest('[data-ql-side]')?.getAttribute('data-ql-side');
      if (panel === 'left' || panel === 'right') setOpen(panel, false);
    }
  };
  doc.addEventListener('click', onClick);
  const observer = new MutationObserver(() => {
    observer.disconnect();
    paint();
    observer.observe(root, { childList: true, subtree: true });
  });
  paint();
  observer.observe(root, { childList: true, subtree: true });
  return {
    isOpen: (side) => state[side],
    setOpen,
    toggle: (side) => setOpen(side, !state[side]),
    resolve(splitter) {
      const pane = splitter.getAttribute('data-pane');
      const side: Side | null = pane === 'side-left' ? 'left' : pane === 'side-right' ? 'right' : null;
      const target = side ? splitter.parentElement?.querySelector(`:scope > [data-ql-side="${side}"]`) : null;
      if (!side || !(target instanceof HTMLElement)) return null;
      const r = RANGES[side];
      return { pane: `side-${side}`, target, range: { property: r.property, min: r.min, max: () => r.max, axis: 'width', zoomed: true, reversed: side === 'right' } };
    },
    storeWidth(side, width) {
      writeStored(options.storage, key(side, 'w'), width === null ? '' : String(width));
    },
    destroy() {
      observer.disconnect();
      doc.removeEventListener('click', onClick);
    },
  };
}
