import { isVisible, startModalGuard } from '../socle';

// The veil over #app while a form or confirmation asks for full attention, and the modal guard
// (focus held inside an open dialog, everything beside it inert, focus given back to the control
// that opened it).

export const VEIL_SELECTORS: readonly string[] = [
  'form[data-form="agendaEvent"]', 'form[data-form="tasksTask"]', '[data-role="collection-editor"]',
  'form[data-form="contactGroup"]', '[data-role="contacts-duplicates"]', '[data-role="delete-confirmation"]',
  '[data-role="contextual-help"]',
];

export function startModalVeil(app: HTMLElement, veil: readonly string[] = VEIL_SELECTORS): () => void {
  return startModalGuard(app, () => {
    app.toggleAttribute('data-voile', veil.some((selector) => [...app.querySelectorAll(selector)].some(isVisible)));
  });
}
