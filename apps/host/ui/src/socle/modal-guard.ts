import { safeQuery, selectorFor } from '../dom/selector';
import { isVisible } from './visibility';

// Keeps focus inside the open modal dialog, makes everything beside it inert, and gives the
// keyboard back to the control that opened it when it closes.
//
// The opener is the element focused outside the dialog as it opens. A view usually focuses the
// dialog's first field in the very redraw that draws it, before the guard sees the dialog, so the
// guard is also handed the recent focus (a trail kept by `startModalGuard`) and takes the latest
// element that is not inside the new dialog. A dialog opened from another one stacks on it: closing
// it returns to the first dialog, closing that one returns to the page. A dialog that replaces
// another in one redraw (a chooser giving way to a wizard) keeps the first one's opener.

/** A control as it was when last focused: the element, and how to find its stand-in after a redraw. */
export interface FocusMark {
  readonly element: Element;
  /** Its selector (id, else tag and identifying attributes). */
  readonly key: string | null;
  /** Its action and identifiers only: the control standing in its place once labels changed. */
  readonly loose: string | null;
  /** The main region it sat in, where focus goes when no stand-in is left. */
  readonly region: Element | null;
}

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

const MODALS = '[role="dialog"][aria-modal="true"], [role="alertdialog"][aria-modal="true"]';
const FOCUSABLE = 'input:not([disabled]), select:not([disabled]), textarea:not([disabled]), button:not([disabled]), [tabindex]:not([tabindex^="-"])';
const FOCUS_TARGET = 'a[href], button, input, select, textarea, summary, iframe, [tabindex], [contenteditable]:not([contenteditable="false"])';
const REGION = 'main, [role="main"]';

function quote(value: string): string {
  return `"${value.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\n/g, '\\a ')}"`;
}

/** `[data-action]` with the element's identifier attributes, or null for a control without an action. */
function looseSelector(element: Element): string | null {
  const action = element.getAttribute('data-action');
  if (action === null) return null;
  const ids = element.getAttributeNames().filter((n) => n.startsWith('data-') && n.endsWith('id')).sort();
  return `[data-action=${quote(action)}]` + ids.map((n) => `[${n}=${quote(element.getAttribute(n) ?? '')}]`).join('');
}

/** Marks an element as a possible opener (main thread only). */
export function focusMark(element: Element): FocusMark {
  return { element, key: selectorFor(element), loose: looseSelector(element), region: element.closest(REGION) };
}

function usable(root: Element, el: Element | null): el is HTMLElement {
  if (!(el instanceof HTMLElement) || !el.isConnected || !root.contains(el) || el === el.ownerDocument.body) return false;
  if (!el.matches(FOCUS_TARGET) || (el as HTMLButtonElement).disabled === true || el.closest('[inert]')) return false;
  return isVisible(el);
}

function focusOn(el: HTMLElement): boolean {
  el.focus({ preventScroll: true });
  return el.ownerDocument.activeElement === el;
}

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
 * Gives focus back for a closed dialog: to its opener when it can take it, else to the control
 * standing in its place (same selector, else same action and identifiers), else to the main region
 * it sat in or the visible one; within `within` (the dialog still open underneath) when given.
 */
function giveBack(root: Element, mark: FocusMark | null, within: Element | null): void {
  const scope: ParentNode = within ?? root;
  const inScope = (el: Element | null): el is HTMLElement => usable(root, el) && (!within || within.contains(el));
  if (mark) {
    const candidates = [mark.element, mark.key ? safeQuery(scope, mark.key) : null, mark.loose ? safeQuery(scope, mark.loose) : null];
    for (const el of candidates) if (inScope(el) && focusOn(el)) return;
  }
  if (within) {
    focusInside(within);
    return;
  }
  const regions = [mark?.region ?? null, ...root.querySelectorAll(REGION)];
  for (const region of regions) {
    if (!(region instanceof HTMLElement) || !region.isConnected || !root.contains(region) || region.closest('[inert]') || !isVisible(region)) continue;
    if (!region.matches(FOCUS_TARGET)) region.setAttribute('tabindex', '-1');
    if (focusOn(region)) return;
  }
}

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
 * Applies the guard after a change of the frame; answers the new state. `recent` is the recent
 * focus inside the root, latest first, from which a new dialog's opener is taken when the focus
 * has already moved into it. Main thread only.
 */
export function guardModal(root: Element, previous: ModalState, recent: readonly FocusMark[] = []): ModalState {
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
      opener = now ?? recent.find((m) => m.element !== doc.body && !dialog.contains(m.element)) ?? null;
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
  if (closed.length > 0 && !replaced && focusLost(doc, closed.map((l) => l.dialog))) {
    giveBack(root, closed[0]!.opener, top);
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
  let recent: FocusMark[] = [];
  let pending = false;
  const remember = (event: Event): void => {
    const target = event.target;
    if (!(target instanceof Element) || !root.contains(target) || target === doc.body) return;
    // A press on something that takes no focus still names the control it belongs to.
    const el = event.type === 'pointerdown' ? target.closest(`${FOCUS_TARGET}, [data-action]`) : target;
    if (!el || !root.contains(el)) return;
    recent = [focusMark(el), ...recent.filter((m) => m.element !== el)].slice(0, 8);
  };
  const run = (): void => {
    pending = false;
    observer.disconnect();
    try {
      state = guardModal(root, state, recent);
      afterChange?.(state);
    } catch {
      // A failed pass never stops the frame; the next change runs it again.
    }
    observe();
  };
  const observer = new MutationObserver(() => {
    if (pending) return;
    pending = true;
    queueMicrotask(run);
  });
  const observe = (): void =>
    observer.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden', 'class', 'style', 'open', 'role', 'aria-modal'] });
  doc.addEventListener('focusin', remember, true);
  doc.addEventListener('pointerdown', remember, true);
  run();
  return () => {
    observer.disconnect();
    doc.removeEventListener('focusin', remember, true);
    doc.removeEventListener('pointerdown', remember, true);
  };
}
