import { selectorFor } from '../dom/selector';
import { canTakeFocus, FOCUS_TARGET, focusMainRegion, focusMark, focusOn, MODALS, standIn, stillSelf, type FocusMark } from './focus-places';
import { nearestControl, placeTaken, type Place } from './nearest-control';
import { isVisible } from './visibility';

// Keeps focus inside the open modal dialog, makes everything beside it inert, and gives the
// keyboard back to the control that opened it when it closes.
//
// The opener is the control the user was on as the dialog opened. A view usually focuses the
// dialog's first field in the very redraw that draws it, and a redraw may move the focus to a
// freshly drawn field beside it, all before the guard sees the dialog; so the guard is handed the
// recent controls (kept by `startModalGuard`): where the user last pressed a key or the pointer
// first, then the recent focus, and takes the first one that is not inside the new dialog. A
// dialog opened from another one stacks on it: closing it returns to the first dialog, closing
// that one returns to the page. A dialog that replaces another in one redraw (a chooser giving way
// to a wizard) keeps the first one's opener.

export type { FocusMark } from './focus-places';
export { focusMark } from './focus-places';

export interface ModalLevel {
  readonly dialog: Element;
  readonly dialogKey: string | null;
  readonly opener: FocusMark | null;
}

export interface ModalState {
  readonly open: boolean;
  /** The opener of the dialog on top, and its selector. */
  readonly opener: Element | null;
  readonly openerKey: string | null;
  /** Open dialogs from the first opened to the one on top. */
  readonly stack: readonly ModalLevel[];
}

export const CLOSED: ModalState = { open: false, opener: null, openerKey: null, stack: [] };

const FOCUSABLE = 'input:not([disabled]), select:not([disabled]), textarea:not([disabled]), button:not([disabled]), [tabindex]:not([tabindex^="-"])';

/** The visible open modals, in document order. */
function openModals(root: Element): HTMLElement[] {
  return [...root.querySelectorAll(MODALS)].filter((el): el is HTMLElement => el instanceof HTMLElement && isVisible(el));
}

function focusInside(modal: Element): void {
  const target = modal.querySelector('[data-autofocus]') ?? modal.querySelector(FOCUSABLE);
  if (target instanceof HTMLElement && focusOn(target)) return;
  if (!(modal instanceof HTMLElement)) return;
  if (!modal.hasAttribute('tabindex')) modal.setAttribute('tabindex', '-1');
  modal.focus({ preventScroll: true });
}

/**
 * Gives focus back for a closed dialog: to its opener when it can take it, else, when the focus
 * was lost, to the control standing in its place (same selector, else same action and
 * identifiers), else to the nearest control left where it stood (`placeOf` tells where a redraw
 * took it out), else to the main region it sat in or the visible one. With `within` (the dialog
 * still open underneath) the focus stays in that dialog, and the stand-ins are tried whatever
 * holds the focus: a redraw of that dialog may have moved it to its first field meanwhile.
 */
function giveBack(root: Element, mark: FocusMark | null, within: Element | null, lost: boolean, placeOf: PlaceOf): void {
  const inScope = (el: Element | null): el is HTMLElement => canTakeFocus(root, el) && (!within || within.contains(el));
  if (mark && stillSelf(mark) && inScope(mark.element) && focusOn(mark.element)) return;
  if (!lost && !within) return;
  const found = mark ? standIn(within ?? root, mark, inScope) : null;
  if (found && focusOn(found)) return;
  if (within) {
    if (!within.contains(root.ownerDocument.activeElement)) focusInside(within);
    return;
  }
  const near = mark ? nearestControl(root, mark.element, placeOf(mark.element)) : null;
  if (near && focusOn(near)) return;
  focusMainRegion(root, mark?.region ?? null);
}

/** Where a redraw took an element out of the page, when known. */
export type PlaceOf = (element: Element) => Place | null;

/** True when the focused element is gone, on the body, hidden, inert, or inside a closed dialog. */
function focusLost(doc: Document, closed: readonly Element[]): boolean {
  const active = doc.activeElement;
  if (!active || active === doc.body || active === doc.documentElement || !active.isConnected) return true;
  if (closed.some((d) => d.contains(active)) || active.closest('[inert]')) return true;
  return !isVisible(active);
}

function stateOf(stack: readonly ModalLevel[]): ModalState {
  const top = stack[stack.length - 1];
  if (!top) return CLOSED;
  return { open: true, opener: top.opener?.element ?? null, openerKey: top.opener?.key ?? null, stack };
}

/**
 * Applies the guard after a change of the frame; answers the new state. `recent` holds the recent
 * controls inside the root, in the order they are tried as a new dialog's opener before the
 * focused element. Main thread only.
 */
export function guardModal(root: Element, previous: ModalState, recent: readonly FocusMark[] = [], placeOf: PlaceOf = () => null): ModalState {
  const doc = root.ownerDocument;
  const visible = openModals(root);

  // The levels still open (a redrawn dialog is found again by its selector); the first one that
  // closed closes every level above it too.
  const kept: ModalLevel[] = [];
  const closed: ModalLevel[] = [];
  const taken = new Set<Element>();
  for (const level of previous.stack ?? []) {
    if (closed.length > 0) {
      closed.push(level);
      continue;
    }
    const same = visible.includes(level.dialog as HTMLElement) ? level.dialog : null;
    const found = same ?? (level.dialogKey ? visible.find((d) => !taken.has(d) && d.matches(level.dialogKey!)) ?? null : null);
    if (found && !taken.has(found)) {
      taken.add(found);
      kept.push(found === level.dialog ? level : { ...level, dialog: found });
    } else closed.push(level);
  }
  const fresh = visible.filter((d) => !taken.has(d));

  const active = doc.activeElement;
  const stack = [...kept];
  for (const [i, dialog] of fresh.entries()) {
    let opener: FocusMark | null;
    if (i === 0 && closed.length > 0) {
      // One dialog gave way to another in the same redraw: the new one returns where the old one would.
      opener = closed[0]!.opener;
    } else {
      const now = active && active !== doc.body && root.contains(active) && !dialog.contains(active) ? focusMark(active) : null;
      // A control the redraw turned into one of the dialog's own still names the opener by its selector.
      opener = recent.find((m) => m.element !== doc.body && (!dialog.contains(m.element) || !stillSelf(m))) ?? now;
    }
    stack.push({ dialog, dialogKey: selectorFor(dialog), opener });
  }
  const top = stack[stack.length - 1]?.dialog ?? null;

  // Only what changed is marked or unmarked: setting `inert` again on the whole page at every
  // change inside a dialog would have the engine restyle the page each time.
  const beside = new Set<Element>();
  for (let el: Element | null = top; el && el !== root && el.parentElement; el = el.parentElement) {
    for (const sibling of el.parentElement.children) if (sibling !== el) beside.add(sibling);
    if (el.parentElement === root) break;
  }
  for (const el of root.querySelectorAll('[data-ql-inert]')) {
    if (beside.has(el)) continue;
    el.removeAttribute('inert');
    el.removeAttribute('data-ql-inert');
  }
  for (const el of beside) {
    if (el.hasAttribute('inert')) continue;
    el.setAttribute('inert', '');
    el.setAttribute('data-ql-inert', '');
  }

  const replaced = closed.length > 0 && fresh.length > 0;
  if (closed.length > 0 && !replaced) {
    giveBack(root, closed[0]!.opener, top, focusLost(doc, closed.map((l) => l.dialog)), placeOf);
  } else if (top) {
    // Focus belongs inside the dialog on top (focus somewhere outside the root is left alone:
    // another layer of the page holds it).
    const now = doc.activeElement;
    const outsideRoot = now && now !== doc.body && !root.contains(now);
    if (!outsideRoot && !top.contains(now)) focusInside(top);
  }
  return stateOf(stack);
}

/**
 * Runs the guard on `root` after every change under it, keeping the recent focus from which a
 * dialog's opener is learnt. `afterChange` runs after each pass. Answers the undo function.
 */
export function startModalGuard(root: HTMLElement, afterChange?: (state: ModalState) => void): () => void {
  const doc = root.ownerDocument;
  let state: ModalState = CLOSED;
  // Where the user pressed a key (the focus at the press and at the release) or the pointer, and
  // the recent focus, each latest first.
  let pressed: FocusMark[] = [];
  let focused: FocusMark[] = [];
  let pending = false;
  // Where redraws took the open dialogs' openers out, for the nearest control left there.
  const places = new WeakMap<Element, Place>();
  const keep = (list: FocusMark[], el: Element | null): FocusMark[] => {
    if (!el || el === doc.body || !root.contains(el)) return list;
    return [focusMark(el), ...list.filter((m) => m.element !== el)].slice(0, 6);
  };
  const onFocus = (event: Event): void => void (focused = keep(focused, event.target instanceof Element ? event.target : null));
  const onKey = (): void => void (pressed = keep(pressed, doc.activeElement));
  // A press on something that takes no focus still names the control it belongs to.
  const onPointer = (event: Event): void => void (pressed = keep(pressed, event.target instanceof Element ? event.target.closest(`${FOCUS_TARGET}, [data-action]`) : null));
  const run = (): void => {
    pending = false;
    observer.disconnect();
    try {
      state = guardModal(root, state, [...pressed, ...focused], (el) => places.get(el) ?? null);
      afterChange?.(state);
    } catch {
      // A failed pass never stops the frame; the next change runs it again.
    }
    observe();
  };
  const observer = new MutationObserver((records) => {
    for (const level of state.stack) {
      const opener = level.opener?.element;
      const place = opener && !places.has(opener) ? placeTaken(records, opener) : null;
      if (opener && place) places.set(opener, place);
    }
    if (pending) return;
    pending = true;
    queueMicrotask(run);
  });
  const observe = (): void =>
    observer.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden', 'class', 'style', 'open', 'role', 'aria-modal'] });
  const listeners: Array<[string, (event: Event) => void]> = [['focusin', onFocus], ['keydown', onKey], ['keyup', onKey], ['pointerdown', onPointer]];
  for (const [type, fn] of listeners) doc.addEventListener(type, fn, true);
  run();
  return () => {
    observer.disconnect();
    for (const [type, fn] of listeners) doc.removeEventListener(type, fn, true);
  };
}
