// Conveniences of the message list (`[data-component="message-list"]`, rows
// `[data-component="message-row"]`, toolbar `[data-component="message-list-toolbar"]`): the
// show-more button is pressed by itself when it comes within 600 px below the visible area, and
// the back-to-top control is hidden while the first row shows below the toolbar; pressing it
// scrolls the list to the top and focuses the list. Main thread only.

export const SHOW_MORE_DISTANCE_PX = 600;
const TOLERANCE_PX = 4;
const SHOW_MORE = '[data-action="messageList.showMore"]';
const TOP = '[data-role="message-list-top"]';
const LIST = '[data-component="message-list"]';

/** The nearest ancestor that scrolls vertically, or null for the window. */
function scrollerOf(el: Element): HTMLElement | null {
  const view = el.ownerDocument.defaultView!;
  for (let p = el.parentElement; p; p = p.parentElement) {
    const overflow = view.getComputedStyle(p).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return p;
  }
  return null;
}

function viewBox(scroller: HTMLElement | null, view: Window): { top: number; bottom: number } {
  if (scroller) {
    const r = scroller.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom };
  }
  return { top: 0, bottom: view.innerHeight };
}

function shown(el: HTMLElement): boolean {
  return !el.closest('[hidden]') && !(el as HTMLButtonElement).disabled;
}

/** Starts the conveniences for every message list under `app`. Answers the stop function. */
export function startMessageListConveniences(app: HTMLElement): () => void {
  const doc = app.ownerDocument;
  const view = doc.defaultView!;
  // The content height when a show-more button was pressed: it is pressed again only once
  // more rows have arrived, never twice for the same load.
  const pressedAt = new WeakMap<Element, number>();

  const check = (): void => {
    for (const button of app.querySelectorAll<HTMLElement>(SHOW_MORE)) {
      if (!shown(button)) continue;
      const scroller = scrollerOf(button);
      const height = (scroller ?? doc.documentElement).scrollHeight;
      if (pressedAt.get(button) === height) continue;
      if (button.getBoundingClientRect().top - viewBox(scroller, view).bottom <= SHOW_MORE_DISTANCE_PX) {
        pressedAt.set(button, height);
        button.click();
      }
    }
    for (const control of app.querySelectorAll<HTMLElement>(TOP)) {
      const list = control.closest(LIST) ?? app.querySelector(LIST);
      const first = list?.querySelector('[data-component="message-row"]');
      let hide = true;
      if (first) {
        const box = viewBox(scrollerOf(first), view);
        const toolbar = list!.querySelector('[data-component="message-list-toolbar"]');
        const line = Math.max(box.top, toolbar ? toolbar.getBoundingClientRect().bottom : box.top);
        hide = first.getBoundingClientRect().top >= line - TOLERANCE_PX;
      }
      if (control.hidden !== hide) control.hidden = hide;
    }
    observer.takeRecords();
  };

  let frame: number | null = null;
  const schedule = (): void => {
    if (frame !== null) return;
    frame = view.requestAnimationFrame(() => {
      frame = null;
      check();
    });
  };

  const onClick = (event: Event): void => {
    const control = event.target instanceof view.Element ? event.target.closest<HTMLElement>(TOP) : null;
    if (!control || !app.contains(control)) return;
    const list = control.closest<HTMLElement>(LIST) ?? app.querySelector<HTMLElement>(LIST);
    if (!list) return;
    const first = list.querySelector('[data-component="message-row"]');
    const scroller = scrollerOf(first ?? list);
    (scroller ?? view).scrollTo({ top: 0, behavior: 'smooth' });
    const target = list.querySelector<HTMLElement>('[role="grid"]') ?? list;
    if (!target.hasAttribute('tabindex')) target.setAttribute('tabindex', '-1');
    target.focus({ preventScroll: true });
  };

  const observer = new view.MutationObserver(schedule);
  observer.observe(app, { childList: true, subtree: true, attributes: true, attributeFilter: ['hidden', 'disabled'] });
  app.addEventListener('scroll', schedule, true);
  view.addEventListener('resize', schedule);
  app.addEventListener('click', onClick);
  check();
  return () => {
    observer.disconnect();
    if (frame !== null) view.cancelAnimationFrame(frame);
    app.removeEventListener('scroll', schedule, true);
    view.removeEventListener('resize', schedule);
    app.removeEventListener('click', onClick);
  };
}

/** The list as its controller needs to measure it: see ViewportMetrics of the mail area. */
export interface ListMetrics {
  offset: number;
  height: number;
  rowPx: number;
  headPx: number;
}

export interface ListViewport {
  /** The metrics last measured, or null before the list was laid out. */
  metrics(): ListMetrics | null;
  stop(): void;
}

const GRID = '[data-component="message-list"] [role="grid"]';

/**
 * Reports what the message list shows (on scroll, resize and redraws, once per frame), so only
 * rows near the visible area are rendered; and keeps the visible rows in place when rows are
 * added above them while the list is scrolled down.
 */
export function startMessageListViewport(app: HTMLElement, report: (metrics: ListMetrics) => void): ListViewport {
  const view = app.ownerDocument.defaultView!;
  let last: ListMetrics | null = null;
  let rowPx = 0;
  let headPx = 0;
  // The first visible row and its distance from the scroller's top.
  let anchor: { id: string; top: number; scrollTop: number } | null = null;
  let frame: number | null = null;

  const parts = (): { grid: HTMLElement; scroller: HTMLElement } | null => {
    const grid = app.querySelector<HTMLElement>(GRID);
    const scroller = grid?.closest<HTMLElement>('[data-role="messages-pane-scroll"]');
    return grid && scroller ? { grid, scroller } : null;
  };

  const measure = (): void => {
    const p = parts();
    if (!p) return;
    const box = p.scroller.getBoundingClientRect();
    const row = p.grid.querySelector('[data-component="message-row"]');
    const head = p.grid.querySelector('[data-role="list-section"]');
    const r = row?.getBoundingClientRect().height ?? 0;
    const h = head?.getBoundingClientRect().height ?? 0;
    if (r > 0) rowPx = r;
    if (h > 0) headPx = h;
    if (rowPx <= 0) return;
    const metrics = { offset: box.top - p.grid.getBoundingClientRect().top, height: p.scroller.clientHeight || box.height, rowPx, headPx };
    last = metrics;
    const first = [...p.grid.querySelectorAll<HTMLElement>('[data-component="message-row"]')].find((el) => el.getBoundingClientRect().bottom > box.top);
    anchor = first ? { id: first.getAttribute('data-message-id') ?? '', top: first.getBoundingClientRect().top - box.top, scrollTop: p.scroller.scrollTop } : null;
    report(metrics);
  };

  const schedule = (): void => {
    if (frame !== null) return;
    frame = view.requestAnimationFrame(() => {
      frame = null;
      measure();
    });
  };

  // After a redraw: the anchor row moved while the scroll offset stayed, so rows came or went above it.
  const keepInPlace = (): void => {
    const p = parts();
    if (!p || !anchor || anchor.scrollTop <= 0 || p.scroller.scrollTop !== anchor.scrollTop) return schedule();
    const el = [...p.grid.querySelectorAll<HTMLElement>('[data-component="message-row"]')].find((x) => x.getAttribute('data-message-id') === anchor!.id);
    if (el) {
      const delta = el.getBoundingClientRect().top - p.scroller.getBoundingClientRect().top - anchor.top;
      if (Math.abs(delta) >= 1) {
        p.scroller.scrollTop += delta;
        anchor = { ...anchor, scrollTop: p.scroller.scrollTop };
      }
    }
    schedule();
  };

  const observer = new view.MutationObserver(keepInPlace);
  observer.observe(app, { childList: true, subtree: true });
  app.addEventListener('scroll', schedule, true);
  view.addEventListener('resize', schedule);
  schedule();
  return {
    metrics: () => last,
    stop() {
      observer.disconnect();
      if (frame !== null) view.cancelAnimationFrame(frame);
      app.removeEventListener('scroll', schedule, true);
      view.removeEventListener('resize', schedule);
    },
  };
}

/** The list's menus (filter, sort, more) close on a click elsewhere, on a choice and on Escape (focus back on the summary). */
export function startListMenus(app: HTMLElement): () => void {
  const doc = app.ownerDocument;
  const MENUS = 'details.ql-list-menu[open]';
  const onClick = (event: Event): void => {
    const target = event.target instanceof Element ? event.target : null;
    for (const menu of app.querySelectorAll<HTMLDetailsElement>(MENUS)) {
      const inside = target ? menu.contains(target) : false;
      const chose = inside && target!.closest('[data-action]') !== null;
      if (!inside || chose) menu.open = false;
    }
  };
  const onKey = (event: Event): void => {
    if ((event as KeyboardEvent).key !== 'Escape') return;
    const open = [...app.querySelectorAll<HTMLDetailsElement>(MENUS)];
    if (!open.length) return;
    event.preventDefault();
    for (const menu of open) {
      menu.open = false;
      menu.querySelector('summary')?.focus();
    }
  };
  doc.addEventListener('click', onClick, true);
  doc.addEventListener('keydown', onKey);
  return () => {
    doc.removeEventListener('click', onClick, true);
    doc.removeEventListener('keydown', onKey);
  };
}
