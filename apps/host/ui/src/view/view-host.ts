import type { EventRef } from '../core/contract';
import { wrapElement, wrapEvent } from '../dom';
import { safeQueryAll } from '../dom/selector';
import type { SafeHtml } from '../html';
import { keepFocus } from './focus-keeper';
import { mailMorph } from './mail-morph';
import { motionAllowed } from './motion';
import { createRenderScheduler, type RenderScheduler } from './scheduler';

/** What a drag or clipboard handler receives. */
export interface DragEventRef {
  readonly target: ReturnType<typeof wrapElement> | null;
  readonly data: DataTransfer | null;
  readonly ctrlKey?: boolean;
  readonly altKey?: boolean;
  preventDefault(): void;
}

export type FocusWhere = 'first' | 'last' | 'next' | 'previous';

/**
 * The one object through which a controller's output reaches a container. Main thread only.
 * Every listener method answers the function that removes what it installed.
 */
export interface ViewHost {
  /** Reading gives the container's HTML; writing morphs it (skipped when equal to the last write). */
  innerHTML: string;
  /** Writes safe HTML the same way. */
  render(markup: SafeHtml | string): void;
  /** Remembers the latest draw and asks for a frame; the draw runs at most once per frame. */
  scheduleRender(draw: () => void): void;
  addEventListener(type: string, handler: (event: EventRef) => void): () => void;
  addDocumentEventListener(type: string, handler: (event: EventRef) => void): () => void;
  fitMenus(selector: string): () => void;
  closeMenus(selector: string): void;
  moveFocus(selector: string, where: FocusWhere): void;
  focusField(selector: string): void;
  addDragEventListener(type: string, handler: (event: DragEventRef) => void): () => void;
  dispose(): void;
}

export interface ViewHostOptions {
  /**
   * Replaces the morph (the mail screen passes its own, which animates rows). It gets the markup
   * written last (null at first) beside the new one.
   */
  readonly morph?: (container: Element, previous: string | null, markup: string, motion: boolean) => void;
}

export function createViewHost(container: Element, options: ViewHostOptions = {}): ViewHost {
  const doc = container.ownerDocument;
  let last: string | null = null;
  let draw: (() => void) | null = null;
  const undo: Array<() => void> = [];
  const scheduler: RenderScheduler = createRenderScheduler(() => draw?.(), doc, { leading: true });
  const morph = options.morph ?? mailMorph;

  const write = (markup: string): void => {
    if (markup === last) return;
    const previous = last;
    last = markup;
    const motion = motionAllowed(doc.defaultView);
    keepFocus(container, () => morph(container, previous, markup, motion));
  };

  const listen = (target: EventTarget, type: string, fn: EventListener, capture = false): (() => void) => {
    target.addEventListener(type, fn, capture);
    const off = (): void => target.removeEventListener(type, fn, capture);
    undo.push(off);
    return off;
  };

  const host: ViewHost = {
    get innerHTML() {
      return container.innerHTML;
    },
    set innerHTML(markup: string) {
      write(markup);
    },
    render(markup) {
      write(typeof markup === 'string' ? markup : markup.html);
    },
    scheduleRender(next) {
      draw = next;
      scheduler.request();
    },
    addEventListener: (type, handler) => listen(container, type, (e) => handler(wrapEvent(e))),
    addDocumentEventListener: (type, handler) => listen(doc, type, (e) => handler(wrapEvent(e))),
    fitMenus(selector) {
      return listen(container, 'toggle', (e) => {
        const details = e.target;
        if (details instanceof HTMLDetailsElement && details.open && details.matches(selector)) fitMenu(details);
      }, true); // "toggle" does not bubble
    },
    closeMenus(selector) {
      for (const el of safeQueryAll(doc, selector)) el.removeAttribute('open');
    },
    moveFocus(selector, where) {
      const items = safeQueryAll(container, selector).filter((el): el is HTMLElement => el instanceof HTMLElement);
      if (items.length === 0) return;
      const at = items.findIndex((el) => el === doc.activeElement || el.contains(doc.activeElement));
      let index: number;
      if (where === 'first') index = 0;
      else if (where === 'last') index = items.length - 1;
      else if (at < 0) index = where === 'next' ? 0 : items.length - 1;
      else index = (at + (where === 'next' ? 1 : -1) + items.length) % items.length;
      items[index]?.focus();
    },
    focusField(selector) {
      const field = safeQueryAll(container, selector)[0];
      if (!(field instanceof HTMLElement)) return;
      field.focus();
      if (field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement) {
        const end = field.value.length;
        try {
          field.setSelectionRange(end, end);
        } catch {
          // Inputs without a text selection keep the engine's caret.
        }
      }
    },
    addDragEventListener(type, handler) {
      return listen(container, type, (e) => {
        const ev = e as Partial<DragEvent & ClipboardEvent & MouseEvent>;
        const ref: { -readonly [K in keyof DragEventRef]: DragEventRef[K] } = {
          target: e.target instanceof Element ? wrapElement(e.target) : null,
          data: ev.clipboardData ?? ev.dataTransfer ?? null,
          preventDefault: () => e.preventDefault(),
        };
        if (typeof ev.ctrlKey === 'boolean') ref.ctrlKey = ev.ctrlKey;
        if (typeof ev.altKey === 'boolean') ref.altKey = ev.altKey;
        handler(ref);
      });
    },
    dispose() {
      scheduler.dispose();
      for (const off of undo.splice(0)) off();
    },
  };
  return host;
}

/** Sets `--ql-menu-place` on the menu of an open `details` to the room below it, in pixels. */
export function fitMenu(details: HTMLDetailsElement): void {
  const menu = [...details.children].find((c) => c.tagName !== 'SUMMARY');
  if (!(menu instanceof HTMLElement)) return;
  const view = details.ownerDocument.defaultView;
  if (!view) return;
  let bottom = view.innerHeight;
  for (let el = details.parentElement; el; el = el.parentElement) {
    if (view.getComputedStyle(el).overflowY !== 'visible') bottom = Math.min(bottom, el.getBoundingClientRect().bottom);
  }
  const style = view.getComputedStyle(menu);
  const chrome = ['paddingTop', 'paddingBottom', 'borderTopWidth', 'borderBottomWidth']
    .map((k) => parseFloat(style[k as 'paddingTop']) || 0)
    .reduce((a, b) => a + b, 0);
  const room = Math.max(0, Math.floor(bottom - menu.getBoundingClientRect().top - 8)) - chrome;
  menu.style.setProperty('--ql-menu-place', `${room}px`);
}
