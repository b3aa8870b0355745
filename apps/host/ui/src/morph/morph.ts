import { holdsMarked, markRewritten, morphControl, noteControl, takeRewritten, type ControlMorph } from './quirks';

// Brings the children of a live node in line with the children of a freshly parsed template,
// keeping live nodes wherever possible so that focus, caret, scroll, running animations and frames
// survive. Children with a key are matched by key (moved, not rebuilt); the others by position.
// An element drawn with `data-keep-content` keeps its live children (and a field its value): the
// page writes them itself, and only the attributes follow the view. Form controls keep the user's
// value unless the view draws a new one (see quirks.ts); an editable region likewise keeps what
// the user wrote in it unless its view draws other content than it drew last time.

// An element marked `data-morph-keep` belongs to the page's behaviours once drawn: panels they open
// and close, fields they read that no model holds, buttons they fold away. While its view draws
// it as it drew it last, a morph leaves it as it stands; a redraw of the form around it (a status,
// a notice) must not close a panel under the user's typing. The markup it was drawn from:
const KEEP = 'data-morph-keep';
const drawnFrom = new WeakMap<Element, string>();

// A `details` drawn with `data-keep-open` (a menu, a row of optional fields) or `data-persist-key`
// (a section whose state the remembered disclosure also keeps when it is drawn anew) keeps the open
// state the user gave it: a redraw follows the markup's `open` only while the live state is the one
// last drawn; once a redraw finds it otherwise, the state is the user's for the element's life. So
// no redraw closes what the user opened, nor writes a state for the disclosure to put back.
const OPEN_MARKS = ['data-keep-open', 'data-persist-key'];
const drawnOpen = new WeakMap<Element, boolean | 'user'>();

function keepsOpenState(element: Element): boolean {
  return element.tagName === 'DETAILS' && OPEN_MARKS.some((mark) => element.hasAttribute(mark));
}

// The content an editable region was last drawn with.
const drawnContent = new WeakMap<Element, string>();

// A new `data-revision` on an element says that its model rewrote the fields inside: they show
// the values drawn even where those read as they did last time (see quirks.ts).
const REVISION = 'data-revision';
const FIELDS = 'input,textarea,select,[contenteditable]';

const NOTED = [`[${KEEP}]`, ...OPEN_MARKS.map((mark) => `details[${mark}]`), '[contenteditable]', 'input[type="hidden" i]'].join(',');
const NOTED_MARKS = [KEEP, ...OPEN_MARKS, 'contenteditable', 'type="hidden"'];

/**
 * Whether markup can hold elements whose drawing is noted: only then are the nodes it inserts
 * searched for them (a list's rows never are).
 */
export function notesIn(markup: string): boolean {
  return NOTED_MARKS.some((mark) => markup.includes(mark));
}

function note(element: Element): void {
  if (element.hasAttribute(KEEP)) drawnFrom.set(element, element.outerHTML);
  if (keepsOpenState(element)) drawnOpen.set(element, element.hasAttribute('open'));
  if (isEditable(element)) drawnContent.set(element, element.innerHTML);
  noteControl(element);
}

/** Notes how the marked elements of a node about to be inserted are drawn. */
function noteDrawn(node: Node, noting: boolean): void {
  if (!noting || node.nodeType !== 1) return;
  const element = node as Element;
  note(element);
  for (const marked of element.querySelectorAll(NOTED)) note(marked);
}

/** The identity of a row: `data-key`, or the message id of a message row. */
export function keyOf(node: Node): string | null {
  if (node.nodeType !== 1) return null;
  const element = node as Element;
  const key = element.getAttribute('data-key');
  if (key !== null) return `k:${key}`;
  if (element.tagName === 'LI' && element.getAttribute('data-component') === 'message-row') {
    const id = element.getAttribute('data-message-id');
    if (id !== null) return `m:${id}`;
  }
  return null;
}

function isEditable(element: Element): boolean {
  const value = element.getAttribute('contenteditable');
  return value === '' || value === 'true' || value === 'plaintext-only';
}

function syncAttributes(live: Element, next: Element): void {
  // The user's state: the live one, unless it is the one last drawn (never drawn here: the user's).
  const marked = keepsOpenState(next);
  const keepOpen = marked && live.hasAttribute('open') !== drawnOpen.get(live);
  for (const name of live.getAttributeNames()) {
    if (!next.hasAttribute(name) && !(keepOpen && name === 'open')) live.removeAttribute(name);
  }
  for (const name of next.getAttributeNames()) {
    if (keepOpen && name === 'open') continue;
    const value = next.getAttribute(name)!;
    if (live.getAttribute(name) !== value) live.setAttribute(name, value);
  }
  if (marked) drawnOpen.set(live, keepOpen ? 'user' : next.hasAttribute('open'));
}

const controlMorphs = [false, true].map(
  (noting): ControlMorph => ({ syncAttributes, morphChildren: (live, next) => morphRange(live, live.firstChild, null, next, noting) }),
);

function controlMorph(noting: boolean): ControlMorph {
  return controlMorphs[noting ? 1 : 0]!;
}

/** Morphs one live node towards the new node; answers the node now standing at that place. */
function morphNode(live: ChildNode, next: ChildNode, noting: boolean): ChildNode {
  if (live.nodeType === 1 && next.nodeType === 1) {
    const a = live as Element;
    const b = next as Element;
    if (a.tagName === b.tagName) {
      const kept = b.hasAttribute(KEEP) ? b.outerHTML : null;
      if (kept !== null) {
        if (drawnFrom.get(a) === kept) return live;
        drawnFrom.set(a, kept);
      }
      const editable = isEditable(a) && isEditable(b);
      const focused = a.ownerDocument.activeElement;
      if (editable && focused && a.contains(focused)) return live;
      if (b.hasAttribute('data-keep-content')) {
        syncAttributes(a, b);
        return live;
      }
      const control = morphControl(a, b, controlMorph(noting));
      if (control === true) return live;
      if (control === null) {
        // Unchanged markup needs nothing, unless it holds fields marked to show their drawing.
        if (a.isEqualNode(b) && !holdsMarked(a)) return live;
        const revised = b.hasAttribute(REVISION) && a.getAttribute(REVISION) !== b.getAttribute(REVISION);
        const forced = editable && takeRewritten(a);
        syncAttributes(a, b);
        if (editable) {
          // What the user wrote stays while the view draws the region as it drew it last.
          const content = b.innerHTML;
          if (drawnContent.get(a) === content && !forced) return live;
          drawnContent.set(a, content);
        }
        if (!revised) {
          morphRange(a, a.firstChild, null, b, noting);
          return live;
        }
        const marked = [...a.querySelectorAll(FIELDS)];
        for (const field of marked) markRewritten(field);
        try {
          morphRange(a, a.firstChild, null, b, noting);
        } finally {
          // A field the morph did not reach (replaced, or kept whole) keeps no mark for later.
          for (const field of marked) takeRewritten(field);
        }
        return live;
      }
    }
  } else if (live.nodeType === next.nodeType && (live.nodeType === 3 || live.nodeType === 8)) {
    if (live.nodeValue !== next.nodeValue) live.nodeValue = next.nodeValue;
    return live;
  }
  noteDrawn(next, noting);
  live.replaceWith(next);
  return next;
}

/**
 * Morphs the children of `live` into those of `next` (`next` is consumed). Never fails. `noting`
 * false says that `next` holds no element whose drawing is noted (see `notesIn`).
 */
export function morphChildren(live: ParentNode & Node, next: ParentNode & Node, noting = true): void {
  morphRange(live, live.firstChild, null, next, noting);
}

/**
 * Morphs the live children from `from` up to, not including, `until` (null: to the end) into the
 * children of `next` (consumed). Nodes outside the stretch are not touched.
 */
export function morphRange(live: ParentNode & Node, from: ChildNode | null, until: ChildNode | null, next: ParentNode & Node, noting = true): void {
  const incoming = Array.from(next.childNodes);
  let keyed: Map<string, ChildNode> | null = null;
  let wanted: Set<string> | null = null;
  for (const child of incoming) {
    const key = keyOf(child);
    if (key !== null) (wanted ??= new Set()).add(key);
  }
  if (wanted) {
    keyed = new Map();
    for (let child = from; child && child !== until; child = child.nextSibling) {
      const key = keyOf(child);
      if (key !== null && wanted.has(key) && !keyed.has(key)) keyed.set(key, child);
    }
  }
  let cursor: ChildNode | null = from === until ? null : from;
  const at = (): ChildNode | null => cursor ?? until;
  for (const child of incoming) {
    const key = keyOf(child);
    if (keyed) {
      // A keyed live row that no new child wants is removed now, so that the rows after it need
      // not move one by one.
      while (cursor) {
        const liveKey = keyOf(cursor);
        if (liveKey === null || keyed.get(liveKey) === cursor) break;
        const gone: ChildNode = cursor;
        cursor = gone.nextSibling === until ? null : gone.nextSibling;
        gone.remove();
      }
    }
    let target: ChildNode | null = cursor;
    if (keyed && key !== null) {
      const match = keyed.get(key);
      keyed.delete(key);
      if (!match) {
        noteDrawn(child, noting);
        live.insertBefore(child, at());
        continue;
      }
      if (match !== cursor && cursor && match === cursor.nextSibling && keyOf(cursor) !== null) {
        // One row moved later: take it out now (it is put back at its turn) instead of moving
        // every row that follows it.
        const displaced: ChildNode = cursor;
        cursor = match;
        displaced.remove();
      } else if (match !== cursor) {
        live.insertBefore(match, at());
      }
      target = match;
    } else if (keyed && target) {
      // Never overwrite a keyed live row that a later new child still wants.
      const liveKey = keyOf(target);
      if (liveKey !== null && keyed.has(liveKey)) {
        noteDrawn(child, noting);
        live.insertBefore(child, target);
        continue;
      }
    }
    if (!target) {
      noteDrawn(child, noting);
      live.insertBefore(child, until);
      continue;
    }
    const placed = morphNode(target, child, noting);
    cursor = placed.nextSibling === until ? null : placed.nextSibling;
  }
  while (cursor) {
    const gone: ChildNode = cursor;
    cursor = gone.nextSibling === until ? null : gone.nextSibling;
    gone.remove();
  }
}

/** Parses `markup` in an inert template and morphs the container's children into it. */
export function morphInnerHtml(container: Element, markup: string): void {
  const template = container.ownerDocument.createElement('template');
  template.innerHTML = markup;
  morphChildren(container, template.content, notesIn(markup));
}
