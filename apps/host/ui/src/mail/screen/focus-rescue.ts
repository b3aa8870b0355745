// Keeps the keyboard's place on the mail screen when a redraw takes the focused control away: the
// reading pane's button of a message just deleted or moved, the composer's "Envoyer" once the
// message has left, the undo offer once taken, the "Répondre" of a pane the composer now covers,
// the "Nouveau message" that the composer's own bar replaces.
// The engine would leave the focus on the page's body, where Tab starts over from the window's
// title bar. The focus goes instead to what the screen now shows: the composer's first field to
// fill, else the open row, else the list. A focus the user moved elsewhere, or that the screen's
// own parts gave back, is never taken.

const COMPOSE = 'form[data-form="compose"]:not([data-motion])';
// Where a control may be taken away under the keyboard by the screen's own redraws. Elsewhere
// (the folder editor, dialogs) the control's owner gives the focus back itself.
const WATCHED = '[data-component="reading-pane"], .app-compose-bar, form[data-form="compose"], .ql-undo, [data-component="message-list"]';
const LIST_PLACES = [
  '[data-component="message-row"][data-message-id][aria-selected="true"]',
  '[data-component="message-row"][data-message-id][tabindex="0"]',
  '[data-role="message-list"]',
];

function shown(el: Element | null): el is HTMLElement {
  if (!el || !el.isConnected || !('focus' in el) || el.closest('[hidden], [inert], [aria-hidden="true"]')) return false;
  const check = (el as HTMLElement & { checkVisibility?: () => boolean }).checkVisibility;
  return typeof check !== 'function' || check.call(el);
}

/** Where the focus goes when the control holding it is gone; `menu` the menu it was an item of. */
function nextPlace(root: Element, menu: Element | null): HTMLElement | null {
  if (shown(menu)) return menu;
  const form = root.querySelector(COMPOSE);
  if (shown(form)) {
    const to = form.querySelector('input[name="to"]');
    if (to instanceof HTMLInputElement && shown(to) && to.value.trim() === '') return to;
    const body = form.querySelector('[data-role="body-html"], [data-role="body-text"]');
    if (shown(body)) return body;
  }
  for (const selector of LIST_PLACES) {
    const el = root.querySelector(selector);
    if (shown(el)) return el;
  }
  return null;
}

/** Watches `root` (the mail view) until the returned function is called. Main thread only. */
export function startFocusRescue(root: HTMLElement): () => void {
  const doc = root.ownerDocument;
  // The control inside the screen that holds the focus, as the last focus event told.
  let held: Element | null = null;
  // Set while the held control is disabled without the focus: it gets the focus back once enabled.
  let disabledHeld = false;
  // The button of the menu that `held` is an item of: a menu closing on its item gives it back.
  let menu: Element | null = null;
  const onFocusIn = (event: Event): void => {
    const target = event.target instanceof Element ? event.target : null;
    disabledHeld = false;
    held = target?.closest(WATCHED) ? target : null;
    menu = target?.matches('[role^="menuitem"]') ? target.closest('details')?.querySelector(':scope > summary') ?? null : null;
  };
  // Focus put down by the user (a click beside any control) while the control is still shown:
  // nothing is held any more. A control disabled while its action runs loses the focus to the
  // engine instead: it is still held, and gets the focus back once enabled (or is replaced as
  // above once gone). A window losing the focus keeps it where it is.
  const disabled = (el: Element): boolean => el.matches(':disabled');
  const onFocusOut = (event: Event): void => {
    const left = event.target;
    const to = (event as FocusEvent).relatedTarget;
    if (left === held && to instanceof Element && !root.contains(to)) {
      held = null;
      return;
    }
    queueMicrotask(() => {
      const active = doc.activeElement;
      if (left !== held || !held || (active !== null && active !== doc.body)) return;
      if (disabled(held)) disabledHeld = true;
      else if (shown(held)) held = null;
    });
  };
  // The list itself took the focus while no row was open: the row opened next takes it over
  // (a deletion opens the next message only once the list has been read again).
  let waiting: Element | null = null;
  const check = (): void => {
    if (waiting) {
      const row = doc.activeElement === waiting ? root.querySelector(LIST_PLACES[0]!) : null;
      if (doc.activeElement !== waiting) waiting = null;
      else if (shown(row)) {
        waiting = null;
        row.focus({ preventScroll: true });
        return;
      }
    }
    if (!held) return;
    const active = doc.activeElement;
    const onBody = active === null || active === doc.body || active === doc.documentElement;
    if (!onBody && active !== held) {
      if (!root.contains(active)) held = null;
      return;
    }
    if (shown(held)) {
      if (onBody && disabledHeld && !disabled(held)) {
        disabledHeld = false;
        held.focus({ preventScroll: true });
      }
      return;
    }
    disabledHeld = false;
    // Parts of the screen that give the focus back themselves (a viewer to its opener, the find
    // bar to its field) do so within a frame: this is the last resort, two frames later.
    const gone = held;
    const itsMenu = menu;
    held = null;
    const view = doc.defaultView;
    const later = (run: () => void): void => void (view ? view.requestAnimationFrame(() => view.requestAnimationFrame(run)) : run());
    later(() => {
      const now = doc.activeElement;
      if (now !== null && now !== doc.body && now !== doc.documentElement && now !== gone) return;
      const next = nextPlace(root, itsMenu);
      next?.focus({ preventScroll: true });
      if (next?.matches(LIST_PLACES[2]!)) waiting = next;
    });
  };
  const observer = new MutationObserver(check);
  observer.observe(root, { subtree: true, childList: true, attributes: true });
  root.addEventListener('focusin', onFocusIn);
  root.addEventListener('focusout', onFocusOut);
  return () => {
    observer.disconnect();
    root.removeEventListener('focusin', onFocusIn);
    root.removeEventListener('focusout', onFocusOut);
  };
}
