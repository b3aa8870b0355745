// Form controls and frames: where keeping a live node and replacing it differ visibly.
//
// A control keeps its live node, and with it the value, caret, selection and input method state
// the user gave it. Its value follows the markup only when the markup moved it, that is when the
// value drawn now differs from the value drawn last time (a field the model clears after a send, a
// choice a command made). A drawing older than the user's typing never undoes it: a form whose
// fields are read on submit keeps what was typed while something else redraws the screen.
//
// The value drawn last time is the live node's own `value` attribute (`checked`, the text area's
// text, the options' `selected`): the morph writes those attributes, the user's typing never does.
// A hidden input is the exception, its value being its attribute, so what was drawn is noted aside.
//
// A model that rewrites fields it never drew the typing of (a reset, a saved search loaded, a
// template inserted) may draw them just as it drew them last; it says so by drawing the form (or
// the field) with a new `data-revision`: the controls then take the values drawn. A form drawn
// with a new `data-key` is a new form altogether.
//
// A secret read from a password field by a handler is consumed (it went to the secret store, or
// was checked and refused): the field's next drawing shows what is drawn (empty), unless the user
// has typed in it since.

const TEXT_LIKE = new Set(['text', 'search', 'email', 'url', 'tel', 'password']);
const CHECKABLE = new Set(['checkbox', 'radio']);
/** What makes two controls at one place the same field; a change of any of them is another field. */
const IDENTITY = ['name', 'id', 'data-role', 'data-name'];

export interface ControlMorph {
  /** Brings the live node's attributes in line with the new node's. */
  readonly syncAttributes: (live: Element, next: Element) => void;
  /** Brings the live node's children in line with the new node's (an option list). */
  readonly morphChildren: (live: Element, next: Element) => void;
}

const drawnHidden = new WeakMap<Element, string | null>();
// Fields marked to show their drawing at their next morph (few, and only until then).
const rewritten = new Set<Element>();

/** Makes the next morph of `control` show the value drawn, whatever was drawn before. */
export function markRewritten(control: Element): void {
  rewritten.add(control);
}

/** Whether `element` was marked and is no longer (the mark holds for one morph). */
export function takeRewritten(element: Element): boolean {
  return rewritten.delete(element);
}

const consumed = new Map<Element, string>();

/** Whether `element` holds a field marked for its next morph (an unchanged subtree then is not skipped). */
export function holdsMarked(element: Element): boolean {
  if (rewritten.size === 0 && consumed.size === 0) return false;
  for (const marks of [rewritten, consumed.keys()]) {
    for (const field of marks) {
      if (!field.isConnected) {
        rewritten.delete(field);
        consumed.delete(field);
      } else if (element.contains(field)) return true;
    }
  }
  return false;
}

/** Notes that a handler read the secret of a password field (see above). */
export function noteSecretRead(field: HTMLInputElement): void {
  if (field.type === 'password' && field.value !== '') consumed.set(field, field.value);
}

/** Whether the field must show its drawing: marked, drawn with a new revision, or its secret spent. */
function mustRedraw(live: Element, next: Element): boolean {
  const marked = takeRewritten(live);
  const spent = consumed.get(live);
  if (spent !== undefined) consumed.delete(live);
  const revised = next.hasAttribute('data-revision') && live.getAttribute('data-revision') !== next.getAttribute('data-revision');
  return marked || revised || (spent !== undefined && spent === (live as HTMLInputElement).value);
}

function typeOf(element: Element): string {
  const type = (element.getAttribute('type') ?? '').toLowerCase();
  return type === '' ? 'text' : type;
}

function sameIdentity(live: Element, next: Element): boolean {
  return IDENTITY.every((name) => live.getAttribute(name) === next.getAttribute(name));
}

/** Notes the value a hidden input is drawn with as it enters the document. */
export function noteControl(element: Element): void {
  if (element.tagName === 'INPUT' && typeOf(element) === 'hidden') drawnHidden.set(element, element.getAttribute('value'));
}

function morphInput(live: HTMLInputElement, next: Element, with_: ControlMorph, forced: boolean): boolean {
  const type = typeOf(live);
  const nextType = typeOf(next);
  // A password shown as text (and back) is the same field; any other change of kind is not.
  if (type !== nextType && !(TEXT_LIKE.has(type) && TEXT_LIKE.has(nextType))) return false;
  if (CHECKABLE.has(type) && live.getAttribute('value') !== next.getAttribute('value')) return false;
  const value = next.getAttribute('value');
  if (type === 'hidden') {
    const drawn = drawnHidden.has(live) ? drawnHidden.get(live)! : live.getAttribute('value');
    const kept = live.value;
    with_.syncAttributes(live, next);
    if (value === drawn && !forced) live.value = kept;
    drawnHidden.set(live, value);
    return true;
  }
  const drawn = live.getAttribute('value');
  const drawnChecked = live.hasAttribute('checked');
  with_.syncAttributes(live, next);
  if (CHECKABLE.has(type)) {
    const checked = next.hasAttribute('checked');
    if ((forced || checked !== drawnChecked) && live.checked !== checked) live.checked = checked;
  } else if ((forced || (value ?? '') !== (drawn ?? '')) && live.value !== (value ?? '')) {
    try {
      live.value = value ?? '';
    } catch {
      // A file input takes no value but the empty one; it keeps the files chosen.
    }
  }
  return true;
}

function morphTextArea(live: HTMLTextAreaElement, next: Element, with_: ControlMorph, forced: boolean): boolean {
  const drawn = live.textContent ?? '';
  const text = next.textContent ?? '';
  with_.syncAttributes(live, next);
  if (forced || text !== drawn) {
    if (text !== drawn) live.textContent = text;
    if (live.value !== text) live.value = text;
  }
  return true;
}

function optionValue(option: Element): string {
  return option.getAttribute('value') ?? (option.textContent ?? '').replace(/[\t\n\f\r ]+/g, ' ').trim();
}

/** The values of the options drawn selected. */
function drawnChoice(select: Element): string {
  return JSON.stringify([...select.querySelectorAll('option')].filter((o) => o.hasAttribute('selected')).map(optionValue));
}

/** Selects what the markup selects: the options drawn selected, or the engine's default. */
function selectDrawn(select: HTMLSelectElement): void {
  const options = [...select.options];
  if (select.multiple) {
    for (const option of options) if (option.selected !== option.hasAttribute('selected')) option.selected = option.hasAttribute('selected');
    return;
  }
  let index = -1;
  options.forEach((option, i) => {
    if (option.hasAttribute('selected')) index = i;
  });
  if (index < 0) index = options.findIndex((option) => !option.disabled);
  if (select.selectedIndex !== index) select.selectedIndex = index;
}

function morphSelect(live: HTMLSelectElement, next: Element, with_: ControlMorph, forced: boolean): boolean {
  if (live.hasAttribute('multiple') !== next.hasAttribute('multiple')) return false;
  if (forced) {
    with_.syncAttributes(live, next);
    with_.morphChildren(live, next);
    selectDrawn(live);
    return true;
  }
  if (live.isEqualNode(next)) return true;
  const drawn = drawnChoice(live);
  const choice = drawnChoice(next);
  const chosen = [...live.selectedOptions].map((o) => o.value);
  with_.syncAttributes(live, next);
  with_.morphChildren(live, next);
  const options = [...live.options];
  if (choice !== drawn || !options.some((o) => chosen.includes(o.value))) {
    selectDrawn(live);
  } else if (live.multiple) {
    for (const option of options) if (option.selected !== chosen.includes(option.value)) option.selected = chosen.includes(option.value);
  } else if (live.value !== chosen[0]) {
    live.value = chosen[0]!;
  }
  return true;
}

/**
 * Morphs a live form control or frame towards the new node of the same tag. Answers false when
 * the live node cannot stand for the new one (another field, a changed frame): the caller then
 * replaces it. Answers null for tags that are no control.
 */
export function morphControl(live: Element, next: Element, with_: ControlMorph): boolean | null {
  switch (live.tagName) {
    case 'INPUT':
      return sameIdentity(live, next) && morphInput(live as HTMLInputElement, next, with_, mustRedraw(live, next));
    case 'TEXTAREA':
      return sameIdentity(live, next) && morphTextArea(live as HTMLTextAreaElement, next, with_, mustRedraw(live, next));
    case 'SELECT':
      return sameIdentity(live, next) && morphSelect(live as HTMLSelectElement, next, with_, mustRedraw(live, next));
    case 'IFRAME':
      // A frame with changed markup is reloaded; unchanged, it never is.
      return live.isEqualNode(next);
    default:
      return null;
  }
}
