// Which presses start a window drag in the undecorated window.

const CLICKABLE_TAGS = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
const CLICKABLE_ROLES = new Set(['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']);

function clickable(el: Element): boolean {
  if (CLICKABLE_TAGS.has(el.tagName)) return true;
  const editable = el.getAttribute('contenteditable');
  if (editable !== null && editable !== 'false') return true;
  const tabindex = el.getAttribute('tabindex');
  if (tabindex !== null && tabindex !== '-1') return true;
  return CLICKABLE_ROLES.has(el.getAttribute('role') ?? '');
}

/** Whether a press on `target` (walking out to the document) starts a drag. */
export function startsWindowDrag(target: Element): boolean {
  for (let el: Element | null = target; el; el = el.parentElement) {
    const region = el.getAttribute('data-window-drag-region');
    if (region === null) {
      if (clickable(el)) return false;
      continue;
    }
    if (region === 'false') return false;
    if (region === 'deep') return true;
    if (region === '' || region === 'true') return el === target;
  }
  return false;
}

export interface WindowMover {
  startDragging(): void;
  toggleMaximize(): void;
}

/** Installs the drag behaviour on a document. Answers the undo function. */
export function installWindowDrag(doc: Document, mover: WindowMover): () => void {
  const onDown = (event: MouseEvent): void => {
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2) || !(event.target instanceof Element)) return;
    if (!startsWindowDrag(event.target)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.detail === 2) mover.toggleMaximize();
    else mover.startDragging();
  };
  doc.addEventListener('mousedown', onDown, true);
  return () => doc.removeEventListener('mousedown', onDown, true);
}
