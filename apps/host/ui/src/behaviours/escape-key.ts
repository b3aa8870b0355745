// Escape closes the innermost thing first: the first enabled button found in this order is clicked.
export const ESCAPE_ORDER: readonly string[] = [
  // A delete confirmation inside an open event or task form.
  '[data-action="agenda.cancelDeleteEvent"]', '[data-action="tasks.cancelDeleteTask"]', '[data-action="notes.cancelDeleteNote"]',
  // The cancel of an event, task or note form, a collection editor or the contact group editor.
  '[data-action="agenda.cancelEvent"]', '[data-action="tasks.cancelTask"]', '[data-action="agenda.cancelCalendar"]',
  '[data-action="tasks.cancelList"]', '[data-action="contacts.cancelGroup"]', '[data-action="notes.cancelNote"]',
  '[data-action="notes.cancelList"]',
  // A contacts confirmation, then the duplicates section.
  '[data-action="contacts.cancel"]', '[data-action="contacts.duplicates.close"]',
  // Visible contextual help.
  '[data-role="contextual-help"] [data-action="app.help.toggle"]',
  // The contact form (no dialog: anything above it closes first).
  '[data-action="contacts.closeForm"]',
];

export interface EscapeOptions {
  /** True while the view of the other panels is shown. */
  readonly otherPanelsShown: () => boolean;
  /** The settings screen's own Escape; true when it used the key. */
  readonly settingsEscape?: () => boolean;
}

function enabledButton(app: Element, selector: string): HTMLElement | null {
  for (const el of app.querySelectorAll(selector)) {
    if (el instanceof HTMLElement && !el.hasAttribute('disabled') && el.getAttribute('aria-disabled') !== 'true' && el.getClientRects().length > 0) return el;
  }
  return null;
}

export function installEscapeKey(doc: Document, options: EscapeOptions): () => void {
  const onKey = (event: KeyboardEvent): void => {
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    const app = doc.getElementById('app');
    if (!app || app.hidden) return;
    for (const selector of ESCAPE_ORDER) {
      const button = enabledButton(app, selector);
      if (button) {
        event.preventDefault();
        button.click();
        return;
      }
    }
    if (options.otherPanelsShown() && options.settingsEscape?.()) event.preventDefault();
  };
  doc.addEventListener('keydown', onKey);
  return () => doc.removeEventListener('keydown', onKey);
}
