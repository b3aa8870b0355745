// Pane splitters (`[data-role="pane-splitter"]` with `data-pane`): drag, keys and double click
// resize the pane beside them through a custom property on the document element. The folder
// column, message list and reading dock keep to the ranges of their stored sizes.
import { PANE_SIZES, type PaneName } from '../settings/normalise';
import { createRenderScheduler } from '../view/scheduler';
import { warnOutsideApp } from './warn';

export interface PaneRange {
  readonly property: string;
  readonly min: number;
  /** The maximum, given the splitter's container. */
  readonly max: (container: Element) => number;
  readonly axis: 'width' | 'height';
  /** Stored sizes follow the text size (divided by --ql-text-zoom). */
  readonly zoomed: boolean;
  /** Dragging towards the pane grows it (the dock below or on the right). */
  readonly reversed?: boolean;
}

export interface ResolvedPane {
  readonly pane: string;
  readonly target: HTMLElement;
  readonly range: PaneRange;
}

export interface SplitterOptions {
  readonly root: Element;
  /** Reports a changed size (null: back to the default). */
  readonly onSize: (pane: string, size: number | null) => void;
  /** Finds the pane of splitters this module does not know (the side panels). */
  readonly resolve?: (splitter: Element) => ResolvedPane | null;
  /** Called when folders or the dock were dragged below half their minimum. */
  readonly onCollapse?: (pane: string) => void;
}

// The panes whose sizes are stored: their range and property are the stored size's.
function storedRange(name: PaneName, axis: PaneRange['axis'], zoomed: boolean, reversed = false): PaneRange {
  const { property, min, max } = PANE_SIZES[name];
  return { property, min, max: () => max, axis, zoomed, ...(reversed ? { reversed } : {}) };
}

function sibling(splitter: Element, selector: string, before = false): HTMLElement | null {
  const parent = splitter.parentElement;
  if (!parent) return null;
  const candidates = [...parent.children].filter((el) => el !== splitter && el.matches(selector));
  if (before) return (candidates.filter((el) => el.compareDocumentPosition(splitter) & Node.DOCUMENT_POSITION_FOLLOWING).pop() as HTMLElement | undefined) ?? null;
  return (candidates[0] as HTMLElement | undefined) ?? null;
}

/** The pane a splitter resizes, as the layout describes it. */
export function resolvePane(splitter: Element): ResolvedPane | null {
  const pane = splitter.getAttribute('data-pane') ?? '';
  const container = splitter.parentElement;
  if (!container) return null;
  if (pane === 'folders') {
    const target = sibling(splitter, '[data-role="panel-sidebar"]');
    return target ? { pane, target, range: storedRange('folders', 'width', true) } : null;
  }
  if (pane === 'dock') {
    const target = sibling(splitter, '[data-role="dock-panel"]');
    if (!target) return null;
    const right = container.getAttribute('data-dock-side') === 'right';
    return { pane, target, range: right ? storedRange('readingDockWidth', 'width', true, true) : storedRange('readingDockHeight', 'height', false, true) };
  }
  if (pane === 'group') {
    const target = sibling(splitter, '[data-role="editor-group"]', true);
    const index = target ? [...container.querySelectorAll(':scope > [data-role="editor-group"]')].indexOf(target) : -1;
    if (!target || index < 0 || index >= 8) return null;
    const rows = container.getAttribute('data-orientation') === 'rows';
    return { pane: `group-${index}`, target, range: { property: `--ql-group-${index}-size`, min: 160, max: (c) => (rows ? c.getBoundingClientRect().height : c.getBoundingClientRect().width) - 160, axis: rows ? 'height' : 'width', zoomed: false } };
  }
  if (pane === 'side-left' || pane === 'side-right') return null;
  const target = sibling(splitter, '[data-list-pane]');
  if (!target) return null;
  // With the reading pane below, the list above it is resized by its height.
  const below = splitter.ownerDocument.documentElement.getAttribute('data-reading-pane') === 'bottom';
  return { pane, target, range: below ? storedRange('messageListHeight', 'height', false) : storedRange('messageListWidth', 'width', true) };
}

function textZoom(doc: Document): number {
  const value = parseFloat(doc.defaultView?.getComputedStyle(doc.documentElement).getPropertyValue('--ql-text-zoom') ?? '');
  return value > 0 ? value : 1;
}

export function startSplitters(options: SplitterOptions): () => void {
  warnOutsideApp(options.root);
  const doc = options.root.ownerDocument;
  const view = doc.defaultView!;
  const rootEl = doc.documentElement;
  const resolve = (el: Element): ResolvedPane | null => resolvePane(el) ?? options.resolve?.(el) ?? null;
  const clamp = (r: ResolvedPane, size: number): number => Math.max(r.range.min, Math.min(r.range.max(r.target.parentElement!), size));
  const current = (r: ResolvedPane): number => {
    const box = r.target.getBoundingClientRect();
    return clamp(r, r.range.axis === 'width' ? box.width : box.height);
  };
  const stored = (r: ResolvedPane, size: number): number => Math.round(r.range.zoomed ? size / textZoom(doc) : size);
  // The property each splitter was last described for here. A splitter that has its
  // `aria-valuenow` keeps it, unless this module wrote it for another property (the dock
  // changed side, the reading pane moved below).
  const described = new WeakMap<Element, string>();
  const describe = (splitter: Element, r: ResolvedPane, size: number): void => {
    described.set(splitter, r.range.property);
    splitter.setAttribute('aria-orientation', r.range.axis === 'height' ? 'horizontal' : 'vertical');
    splitter.setAttribute('aria-valuemin', String(r.range.min));
    splitter.setAttribute('aria-valuemax', String(Math.round(r.range.max(r.target.parentElement!))));
    splitter.setAttribute('aria-valuenow', String(Math.round(size)));
  };
  const write = (splitter: Element, r: ResolvedPane, size: number): void => {
    rootEl.style.setProperty(r.range.property, `${stored(r, size)}px`);
    if (described.get(splitter) === r.range.property) splitter.setAttribute('aria-valuenow', String(Math.round(size)));
    else describe(splitter, r, size);
  };
  const mark = (): void => {
    for (const splitter of options.root.querySelectorAll('[data-role="pane-splitter"]')) {
      const r = resolve(splitter);
      if (!r) continue;
      if (splitter.hasAttribute('aria-valuenow') && (described.get(splitter) ?? r.range.property) === r.range.property) continue;
      describe(splitter, r, current(r));
    }
  };
  // DOM changes are checked once per animation frame, however many arrive.
  const marks = createRenderScheduler(mark, doc);

  let drag: { splitter: HTMLElement; r: ResolvedPane; start: number; from: number; size: number; pointer: number; moved: boolean } | null = null;
  let frame: number | null = null;
  const splitterOf = (e: Event): HTMLElement | null => {
    const el = e.target instanceof Element ? e.target.closest('[data-role="pane-splitter"]') : null;
    return el instanceof HTMLElement && options.root.contains(el) ? el : null;
  };
  const collapsible = (pane: string): boolean => options.onCollapse !== undefined && (pane === 'folders' || pane === 'dock');

  const onDown = (event: Event): void => {
    const e = event as PointerEvent;
    const splitter = splitterOf(e);
    const r = splitter ? resolve(splitter) : null;
    if (!splitter || !r || e.button !== 0) return;
    e.preventDefault();
    splitter.focus();
    try {
      splitter.setPointerCapture(e.pointerId);
    } catch {
      // A pointer the engine does not track cannot be captured; moves still arrive on the root.
    }
    rootEl.setAttribute('data-pane-resizing', r.range.axis === 'height' ? 'row' : 'column');
    // A key report falling due mid-drag would write the keys' size back under the pointer: it
    // waits for the release, which either replaces it or sends it.
    holdKeyReport(r.pane);
    const size = current(r);
    drag = { splitter, r, start: size, from: r.range.axis === 'width' ? e.clientX : e.clientY, size, pointer: e.pointerId, moved: false };
  };
  const onMove = (event: Event): void => {
    const e = event as PointerEvent;
    if (!drag || e.pointerId !== drag.pointer) return;
    const delta = (drag.r.range.axis === 'width' ? e.clientX : e.clientY) - drag.from;
    const raw = drag.start + (drag.r.range.reversed ? -delta : delta);
    drag.size = clamp(drag.r, raw);
    drag.moved = true;
    drag.splitter.toggleAttribute('data-pane-snap', collapsible(drag.r.pane) && raw < drag.r.range.min / 2);
    if (frame === null) {
      frame = view.requestAnimationFrame(() => {
        frame = null;
        if (drag) write(drag.splitter, drag.r, drag.size);
      });
    }
  };
  const onUp = (event: Event): void => {
    const e = event as PointerEvent;
    if (!drag || e.pointerId !== drag.pointer) return;
    const { splitter, r, start, size, moved } = drag;
    drag = null;
    rootEl.removeAttribute('data-pane-resizing');
    // A pending key report is dropped only when the drag reports instead: a plain click right
    // after arrow keys must not lose the size the keys set.
    if (splitter.hasAttribute('data-pane-snap')) {
      splitter.removeAttribute('data-pane-snap');
      cancelKeyReport(r.pane);
      write(splitter, r, start);
      options.onCollapse?.(r.pane);
      return;
    }
    // A press without a move leaves the property as the keys wrote it.
    if (moved) write(splitter, r, size);
    if (Math.round(size) === Math.round(start)) {
      keyReports.get(r.pane)?.report();
      return;
    }
    cancelKeyReport(r.pane);
    options.onSize(r.pane, stored(r, size));
  };
  // Key reports wait per pane, so moving one pane and then another reports both.
  const keyReports = new Map<string, { timer: ReturnType<typeof setTimeout>; report: () => void }>();
  const holdKeyReport = (pane: string): void => {
    const pending = keyReports.get(pane);
    if (pending) clearTimeout(pending.timer);
  };
  const cancelKeyReport = (pane: string): void => {
    const pending = keyReports.get(pane);
    if (pending) clearTimeout(pending.timer);
    keyReports.delete(pane);
  };
  const onKey = (event: Event): void => {
    const e = event as KeyboardEvent;
    const splitter = splitterOf(e);
    const r = splitter ? resolve(splitter) : null;
    if (!splitter || !r) return;
    const along = r.range.axis === 'width' ? ['ArrowLeft', 'ArrowRight'] : ['ArrowUp', 'ArrowDown'];
    let size = current(r);
    const step = (e.shiftKey ? 64 : 16) * (r.range.reversed ? -1 : 1);
    if (e.key === along[0]) size -= step;
    else if (e.key === along[1]) size += step;
    else if (e.key === 'Home') size = r.range.min;
    else if (e.key === 'End') size = r.range.max(r.target.parentElement!);
    else return;
    e.preventDefault();
    size = clamp(r, size);
    write(splitter, r, size);
    cancelKeyReport(r.pane);
    const report = (): void => {
      keyReports.delete(r.pane);
      options.onSize(r.pane, stored(r, size));
    };
    keyReports.set(r.pane, { timer: setTimeout(report, 400), report });
  };
  const onDouble = (event: Event): void => {
    const splitter = splitterOf(event);
    const r = splitter ? resolve(splitter) : null;
    if (!splitter || !r) return;
    cancelKeyReport(r.pane);
    rootEl.style.removeProperty(r.range.property);
    options.onSize(r.pane, null);
  };
  const listeners: Array<[string, EventListener]> = [['pointerdown', onDown], ['pointermove', onMove], ['pointerup', onUp], ['pointercancel', onUp], ['keydown', onKey], ['dblclick', onDouble]];
  for (const [type, fn] of listeners) options.root.addEventListener(type, fn);
  const observer = new view.MutationObserver(() => marks.request());
  observer.observe(options.root, { childList: true, subtree: true, attributes: true, attributeFilter: ['data-pane', 'data-dock-side', 'data-orientation'] });
  observer.observe(rootEl, { attributes: true, attributeFilter: ['data-reading-pane'] });
  mark();
  return () => {
    observer.disconnect();
    if (frame !== null) view.cancelAnimationFrame(frame);
    marks.dispose();
    // A size shown but not yet reported is reported now rather than lost.
    for (const { timer, report } of [...keyReports.values()]) {
      clearTimeout(timer);
      report();
    }
    for (const [type, fn] of listeners) options.root.removeEventListener(type, fn);
  };
}
