import { actionSelector, safeQuery, selectorFor } from '../dom/selector';
import { isVisible } from './visibility';

// What the kit's focus components share: a control remembered as it was when focused, whether an
// element can take the keyboard now, the control standing in a remembered one's place once a
// redraw replaced it, and the panel's main region as the last place to put the focus.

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

export const MAIN_REGION = 'main, [role="main"]';
export const MODALS = '[role="dialog"][aria-modal="true"], [role="alertdialog"][aria-modal="true"]';
/** What may hold the focus at all (a list with tabindex -1 included). */
export const FOCUS_TARGET = 'a[href], button, input, select, textarea, summary, iframe, [tabindex], [contenteditable]:not([contenteditable="false"])';

/** Marks an element as a control to come back to (main thread only). */
export function focusMark(element: Element): FocusMark {
  return { element, key: selectorFor(element), loose: actionSelector(element), region: element.closest(MAIN_REGION) };
}

/** False once a redraw has made the marked element into another control (a morph reuses elements). */
export function stillSelf(mark: FocusMark): boolean {
  if (mark.key === null) return true;
  try {
    return mark.element.matches(mark.key);
  } catch {
    return false;
  }
}

export function isDisabled(el: Element): boolean {
  return el.matches(':disabled');
}

/** Shown, but where the keyboard may not go: inert, hidden from assistive technology, not enabled. */
function shutOff(el: Element): boolean {
  return isDisabled(el) || el.closest('[inert], [aria-hidden="true"]') !== null;
}

/** True when `el`, inside `root`, can take the keyboard now. */
export function canTakeFocus(root: Element, el: Element | null): el is HTMLElement {
  if (!(el instanceof HTMLElement) || !el.isConnected || !root.contains(el) || el === el.ownerDocument.body) return false;
  if (!el.matches(FOCUS_TARGET) || shutOff(el)) return false;
  return isVisible(el);
}

/** True when `el` is shown but disabled: it is only waiting for its action to end. */
export function waitsEnabled(root: Element, el: Element | null): el is HTMLElement {
  return el instanceof HTMLElement && root.contains(el) && isDisabled(el) && el.closest('[inert], [aria-hidden="true"]') === null && isVisible(el);
}

export function focusOn(el: HTMLElement): boolean {
  el.focus({ preventScroll: true });
  return el.ownerDocument.activeElement === el;
}

/** The control standing in the mark's place inside `scope` (same selector, else same action and identifiers) that `accept` takes. */
export function standIn(scope: ParentNode, mark: FocusMark, accept: (el: Element | null) => el is HTMLElement): HTMLElement | null {
  for (const key of [mark.key, mark.loose]) {
    const el = key ? safeQuery(scope, key) : null;
    if (accept(el)) return el;
  }
  return null;
}

/**
 * Focuses the main region `preferred` (when shown) or else the first one shown inside `root`,
 * making it focusable by script only. False when none is shown.
 */
export function focusMainRegion(root: Element, preferred: Element | null): boolean {
  for (const region of [preferred, ...root.querySelectorAll(MAIN_REGION)]) {
    if (!(region instanceof HTMLElement) || !region.isConnected || !root.contains(region) || region.closest('[inert]') || !isVisible(region)) continue;
    if (!region.matches(FOCUS_TARGET)) region.setAttribute('tabindex', '-1');
    if (focusOn(region)) return true;
  }
  return false;
}
