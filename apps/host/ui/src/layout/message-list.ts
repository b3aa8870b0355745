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
