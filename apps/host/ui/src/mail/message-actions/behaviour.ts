// Behaviours of the message actions on the live reading pane: the folder chosen in the move form
// is kept (a redraw must not undo it), one pop-up of the toolbar is open at a time, and Escape
// closes the part's pop-ups with the focus back on their button. Main thread only.

const POPUPS = 'details[data-role="move-copy"], details[data-role="message-tags-menu"], details[data-role="follow-up-menu"]';

export function startMessageActionsBehaviour(root: HTMLElement, chooseFolder: (path: string) => void): () => void {
  const view = root.ownerDocument.defaultView!;
  const onChange = (event: Event): void => {
    const field = event.target;
    if (field instanceof view.HTMLSelectElement && field.name === 'destFolder' && field.closest('[data-role="move-copy"]')) chooseFolder(field.value);
  };
  // "toggle" does not bubble: it is heard on its way down.
  const onToggle = (event: Event): void => {
    const opened = event.target instanceof view.HTMLDetailsElement && event.target.open ? event.target : null;
    const toolbar = opened?.parentElement?.closest('[data-component="reading-pane-toolbar"]');
    if (!opened || !toolbar) return;
    for (const other of toolbar.querySelectorAll<HTMLDetailsElement>('details[open]')) if (other !== opened && !other.contains(opened)) other.open = false;
  };
  const onKey = (event: Event): void => {
    const popup = event.target instanceof view.Element ? event.target.closest<HTMLDetailsElement>(POPUPS) : null;
    if (!popup?.open || (event as KeyboardEvent).key !== 'Escape') return;
    event.preventDefault();
    popup.open = false;
    popup.querySelector('summary')?.focus();
  };
  root.addEventListener('change', onChange);
  root.addEventListener('toggle', onToggle, true);
  root.addEventListener('keydown', onKey);
  return () => {
    root.removeEventListener('change', onChange);
    root.removeEventListener('toggle', onToggle, true);
    root.removeEventListener('keydown', onKey);
  };
}
