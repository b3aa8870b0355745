// The document glue a side panel needs beyond clicks and submits: typing in a search field and
// choosing in a select that applies at once (`data-submit-on-change`).
export function attachPanelInputs(container: Element, panel: string, onInput: (input: HTMLInputElement) => void): () => void {
  const inPanel = (el: EventTarget | null): Element | null => (el instanceof Element && el.closest(`[data-panel="${panel}"]`) ? el : null);
  const input = (e: Event): void => {
    const el = inPanel(e.target);
    if (el instanceof HTMLInputElement) onInput(el);
  };
  const change = (e: Event): void => {
    const el = inPanel(e.target);
    if (el instanceof HTMLSelectElement && el.hasAttribute('data-submit-on-change')) el.form?.requestSubmit();
  };
  container.addEventListener('input', input);
  container.addEventListener('change', change);
  return () => {
    container.removeEventListener('input', input);
    container.removeEventListener('change', change);
  };
}
