import { safeQuery, selectorFor } from '../dom/selector';

// Wraps every redraw of a container: the focused element (and its caret, selection and scroll)
// is found again by selector when the redraw replaced it. A newly drawn `data-autofocus` element
// takes the focus instead. Views never use the engine's own `autofocus`: the engine may apply it
// seconds after the form was drawn, while the user is already typing in another field.

interface Remembered {
  readonly id: string;
  readonly selector: string | null;
  readonly selection: { start: number; end: number; direction: 'forward' | 'backward' | 'none' } | null;
  readonly scrollTop: number;
  readonly value: string | null;
}

function hasSelection(element: Element): element is HTMLInputElement | HTMLTextAreaElement {
  if (element instanceof HTMLTextAreaElement) return true;
  if (!(element instanceof HTMLInputElement)) return false;
  try {
    return element.selectionStart !== null;
  } catch {
    return false; // types without a text selection throw in some engines
  }
}

function remember(element: Element): Remembered {
  let selection: Remembered['selection'] = null;
  if (hasSelection(element) && element.selectionStart !== null && element.selectionEnd !== null) {
    selection = { start: element.selectionStart, end: element.selectionEnd, direction: element.selectionDirection ?? 'none' };
  }
  return { id: element.id, selector: selectorFor(element), selection, scrollTop: element.scrollTop, value: hasSelection(element) ? element.value : null };
}

function focusWithoutScroll(element: Element): void {
  if (element instanceof HTMLElement || element instanceof SVGElement) element.focus({ preventScroll: true });
}

/** Runs `update` on `root`, then puts focus back as described above. Main thread only. */
export function keepFocus(root: Element, update: () => void): void {
  const doc = root.ownerDocument;
  const active = doc.activeElement;
  const before = active && active !== root && root.contains(active) ? remember(active) : null;
  const autofocusBefore = root.querySelector('[data-autofocus]');
  const autofocusSelector = autofocusBefore ? selectorFor(autofocusBefore) : null;
  update();
  const autofocus = root.querySelector('[data-autofocus]');
  if (autofocus && (autofocus !== autofocusBefore || selectorFor(autofocus) !== autofocusSelector)) {
    focusWithoutScroll(autofocus);
    return;
  }
  if (!before || !before.selector) return;
  const now = doc.activeElement;
  if (now && now !== root && now !== active && root.contains(now)) return; // moved on purpose
  let target: Element | null;
  if (now === active && active && root.contains(active)) {
    // The node survived: its caret too, unless the redraw gave the field another value.
    if (!hasSelection(active) || active.value === before.value) return;
    target = active;
  } else {
    // An id is looked up directly: no selector escaping to get wrong (ids may start with a digit).
    const byId = before.id ? doc.getElementById(before.id) : null;
    target = byId && root.contains(byId) ? byId : safeQuery(root, before.selector);
    if (!target) return;
    focusWithoutScroll(target);
  }
  if (before.selection && hasSelection(target)) {
    const length = target.value.length;
    try {
      target.setSelectionRange(Math.min(before.selection.start, length), Math.min(before.selection.end, length), before.selection.direction);
    } catch {
      // Fields without a selection range keep the engine's caret.
    }
  }
  if (before.scrollTop) target.scrollTop = before.scrollTop;
}
