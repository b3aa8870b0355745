// Remembered disclosure: `details` with `data-persist-key` under #app keep the open state the
// user gave them across redraws. A control that reveals a closed one calls `unfold`, which opens
// it and dispatches "quillane:unfold" so the key is remembered as open. Main thread only.

export const UNFOLD_EVENT = 'quillane:unfold';

const SELECTOR = 'details[data-persist-key]';

/** Opens a remembered `details` and tells the keeper. */
export function unfold(details: HTMLDetailsElement): void {
  details.open = true;
  details.dispatchEvent(new (details.ownerDocument.defaultView!.Event)(UNFOLD_EVENT, { bubbles: true }));
}

/**
 * Keeps the states under `app`. Only a user's toggle (a click on the summary, which the keyboard
 * also makes) or an unfold changes a remembered state; a redraw that writes another `open`
 * is put back. Keys never toggled keep what their markup says. Answers the stop function.
 *
 * The state a click asks for is read before the click toggles anything: the engine sends "toggle"
 * later, and a redraw in between (a background reload) may have written the markup's state back.
 */
export function startRememberedDisclosure(app: HTMLElement): () => void {
  const view = app.ownerDocument.defaultView!;
  const states = new Map<string, boolean>();
  // Clicked by the user and not yet toggled, with the state asked for: a redraw meanwhile must not
  // undo the click.
  const clicked = new WeakMap<Element, boolean>();
  const keyOf = (el: Element): string => el.getAttribute('data-persist-key') ?? '';

  const restore = (): void => {
    for (const details of app.querySelectorAll<HTMLDetailsElement>(SELECTOR)) {
      if (clicked.has(details)) continue;
      const want = states.get(keyOf(details));
      if (want !== undefined && details.open !== want) details.open = want;
    }
  };
  const toggled = (event: Event): HTMLDetailsElement | null => {
    if (!(event.target instanceof view.Element)) return null;
    const summary = event.target.closest('summary');
    const details = summary?.parentElement;
    if (!summary || !details || details.tagName !== 'DETAILS' || !details.matches(SELECTOR) || !app.contains(details)) return null;
    // A control inside the summary does not toggle it.
    const control = event.target.closest('a, button, input, select, textarea, label');
    return control && summary.contains(control) ? null : (details as HTMLDetailsElement);
  };
  // Heard on the way down, before the summary toggles its details.
  const onClickDown = (event: Event): void => {
    const details = toggled(event);
    if (details) clicked.set(details, !details.open);
  };
  const onClick = (event: Event): void => {
    const details = event.defaultPrevented ? toggled(event) : null;
    if (details) clicked.delete(details);
  };
  // "toggle" does not bubble: it is heard while it goes down to the element.
  const onToggle = (event: Event): void => {
    const details = event.target instanceof view.Element && event.target.matches(SELECTOR) ? (event.target as HTMLDetailsElement) : null;
    const wanted = details ? clicked.get(details) : undefined;
    if (!details || wanted === undefined) return;
    clicked.delete(details);
    states.set(keyOf(details), wanted);
    if (details.open !== wanted) details.open = wanted;
  };
  const onUnfold = (event: Event): void => {
    const details = event.target instanceof view.Element ? event.target.closest(SELECTOR) : null;
    if (details) states.set(keyOf(details), true);
  };
  const observer = new view.MutationObserver(restore);
  observer.observe(app, { childList: true, subtree: true, attributes: true, attributeFilter: ['open'] });
  app.addEventListener('click', onClickDown, true);
  app.addEventListener('click', onClick);
  app.addEventListener('toggle', onToggle, true);
  app.addEventListener(UNFOLD_EVENT, onUnfold);
  return () => {
    observer.disconnect();
    app.removeEventListener('click', onClickDown, true);
    app.removeEventListener('click', onClick);
    app.removeEventListener('toggle', onToggle, true);
    app.removeEventListener(UNFOLD_EVENT, onUnfold);
  };
}
