import { safeQuery, selectorFor } from '../dom/selector';
import { isVisible } from './visibility';

// Keeps focus inside the open modal dialog and makes everything beside it inert.

export interface ModalState {
  readonly open: boolean;
  readonly opener: Element | null;
  readonly openerKey: string | null;
}

export const CLOSED: ModalState = { open: false, opener: null, openerKey: null };

const FOCUSABLE = 'input:not([disabled]), select:not([disabled]), textarea:not([disabled]), button:not([disabled]), [tabindex]:not([tabindex^="-"])';

function openModal(root: Element): HTMLElement | null {
  for (const el of root.querySelectorAll('[role="dialog"][aria-modal="true"], [role="alertdialog"][aria-modal="true"]')) {
    if (el instanceof HTMLElement && isVisible(el)) return el;
  }
  return null;
}

/** Applies the guard after a change of the frame; answers the new state. Main thread only. */
export function guardModal(root: Element, previous: ModalState): ModalState {
  const doc = root.ownerDocument;
  const modal = openModal(root);
  // Only what changed is marked or unmarked: setting `inert` again on the whole page at every
  // change inside a dialog would have the engine restyle the page each time.
  const beside = new Set<Element>();
  for (let el: Element | null = modal; el && el !== root && el.parentElement; el = el.parentElement) {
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
  if (!modal) {
    if (previous.open) {
      const active = doc.activeElement;
      const lost = !active || active === doc.body || !root.contains(active);
      if (previous.opener && previous.opener.isConnected) (previous.opener as HTMLElement).focus?.({ preventScroll: true });
      else if (lost && previous.openerKey) (safeQuery(doc, previous.openerKey) as HTMLElement | null)?.focus({ preventScroll: true });
    }
    return CLOSED;
  }
  if (previous.open) {
    if (!modal.contains(doc.activeElement)) focusInside(modal);
    return previous;
  }
  const active = doc.activeElement;
  const opener = active && active !== doc.body && !modal.contains(active) ? active : null;
  focusInside(modal);
  return { open: true, opener, openerKey: opener ? selectorFor(opener) : null };
}

function focusInside(modal: HTMLElement): void {
  const target = modal.querySelector('[data-autofocus]') ?? modal.querySelector(FOCUSABLE);
  if (target instanceof HTMLElement) {
    target.focus();
    return;
  }
  modal.setAttribute('tabindex', '-1');
  modal.focus();
}
