// Form controls and frames are where keeping a live node and replacing it differ visibly, so each
// such tag says here, in one place, when its live node may stay. A replaced control shows the
// model's value; a kept one keeps the user's caret, selection and input method state.

export type ControlDecision = 'keep' | 'replace';

function isFocused(element: Element): boolean {
  return element.ownerDocument.activeElement === element;
}

const TEXT_LIKE = new Set(['', 'text', 'search', 'email', 'url', 'tel', 'password', 'number']);

export const CONTROL_QUIRKS: Readonly<Record<string, (live: Element, next: Element) => ControlDecision>> = {
  // A focused field whose model value already equals what the user typed keeps its node.
  INPUT(live, next) {
    const input = live as HTMLInputElement;
    if (!isFocused(live) || live.getAttribute('type') !== next.getAttribute('type') || live.getAttribute('name') !== next.getAttribute('name')) return 'replace';
    const type = (live.getAttribute('type') ?? '').toLowerCase();
    if (TEXT_LIKE.has(type)) return input.value === (next.getAttribute('value') ?? '') ? 'keep' : 'replace';
    if (type === 'checkbox' || type === 'radio') return input.checked === next.hasAttribute('checked') ? 'keep' : 'replace';
    return 'replace';
  },
  TEXTAREA(live, next) {
    return isFocused(live) && (live as HTMLTextAreaElement).value === (next.textContent ?? '') ? 'keep' : 'replace';
  },
  // A select is kept only while unchanged: a changed option list must show the model's choice.
  SELECT(live, next) {
    return live.isEqualNode(next) ? 'keep' : 'replace';
  },
  // A frame with changed markup is reloaded; unchanged, it never is.
  IFRAME(live, next) {
    return live.isEqualNode(next) ? 'keep' : 'replace';
  },
};
