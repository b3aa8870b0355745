import { safeQuery, selectorFor } from '../dom/selector';
import { guardModal, MODAL_CLOSED, isVisible, type ModalState } from '../socle';
import { microtaskBatch } from './batch';

// The veil over #app while a form or confirmation asks for full attention, and focus held inside
// an open modal dialog (everything beside it inert).

export const VEIL_SELECTORS: readonly string[] = [
  'form[data-form="agendaEvent"]', 'form[data-form="tasksTask"]', '[data-role="collection-editor"]',
  'form[data-form="contactGroup"]', '[data-role="contacts-duplicates"]', '[data-role="delete-confirmation"]',
  '[data-role="contextual-help"]',
];

export function startModalVeil(app: HTMLElement, veil: readonly string[] = VEIL_SELECTORS): () => void {
  const doc = app.ownerDocument;
  let state: ModalState = MODAL_CLOSED;
  let lastOutside: string | null = null;

  const evaluate = (): void => {
    observer.disconnect();
    app.toggleAttribute('data-voile', veil.some((selector) => [...app.querySelectorAll(selector)].some(isVisible)));
    const wasOpen = state.open;
    state = guardModal(app, state);
    // Nothing of the opener is left: go back to what was last pressed or focused outside dialogs.
    if (wasOpen && !state.open && (doc.activeElement === doc.body || !doc.activeElement) && lastOutside) {
      (safeQuery(doc, lastOutside) as HTMLElement | null)?.focus({ preventScroll: true });
    }
    observe();
  };
  const observer = new MutationObserver(microtaskBatch(evaluate));
  const observe = (): void =>
    observer.observe(app, { subtree: true, childList: true, attributes: true, attributeFilter: ['hidden', 'class', 'style', 'open'] });
  const remember = (event: Event): void => {
    const el = event.target;
    if (el instanceof Element && app.contains(el) && !el.closest('[role="dialog"], [role="alertdialog"]')) lastOutside = selectorFor(el) ?? lastOutside;
  };
  doc.addEventListener('pointerdown', remember, true);
  doc.addEventListener('focusin', remember, true);
  evaluate();
  return () => {
    observer.disconnect();
    doc.removeEventListener('pointerdown', remember, true);
    doc.removeEventListener('focusin', remember, true);
  };
}
