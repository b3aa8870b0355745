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
  for (const el of root.querySelectorAll('[data-ql-inert]')) {
    el.removeAttribute('inert');
    el.removeAttribute('data-ql-inert');
  }
  const modal = openModal(root);
  if (!modal) {
    if (previous.open) {
      const active = doc.activeElement;
      const lost = !active || active === doc.body || !root.contains(active);
      if (previous.opener && previous.opener.isConnected) (previous.opener as HTMLElement).focus?.({ preventScroll: true });
      else if (lost && previous.openerKey) (safeQuery(doc, previous.openerKey) as HTMLElement | null)?.focus({ preventScroll: true });
    }
    return CLOSED;
  }
  for (let el: Element = modal; el !== root && el.parentElement; el = el.parentElement) {
    for (const sibling of el.parentElement.children) {
      if (sibling !== el && !sibling.hasAttribute('inert')) {
        sibling.setAttribute('inert', '');
        sibling.setAttribute('data-ql-inert', '');
      }
    }
    if (el.parentElement === root) break;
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
