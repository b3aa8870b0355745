import { safeQueryAll } from '../dom/selector';
import { canTakeFocus, focusMark, MAIN_REGION, standIn } from './focus-places';

// The nearest remaining control to one a redraw took away, for the kit's focus components: in the
// region that held it (the list, form, toolbar, section…), after where it stood first, then
// before it; one doing the same thing (same action, else same tag and type) before any other.

// The containers whose remaining controls are the nearest ones for a control that went.
const REGIONS = [
  'form', 'fieldset', 'ul', 'ol', 'table', 'nav', 'aside', 'section', 'article', 'header', 'footer', 'details', ':not(button)[data-panel]',
  ...['toolbar', 'group', 'radiogroup', 'tablist', 'menu', 'listbox', 'grid', 'tree', 'search', 'region', 'dialog', 'alertdialog'].map((r) => `[role="${r}"]`),
].join(', ');
// What Tab reaches: only these are taken.
const TABBABLE = 'a[href], button, input:not([type="hidden"]), select, textarea, summary, [tabindex]:not([tabindex^="-"]), [contenteditable]:not([contenteditable="false"])';

/**
 * Where a control was taken out: its parent then, the node before it (null: the parent's start),
 * the parent's ancestors, and what the same change put into that parent.
 */
export interface Place {
  readonly parent: Node;
  readonly before: Node | null;
  readonly ancestors: readonly Element[];
  readonly added: readonly Node[];
}

/** Where the records took `element` out of the document (itself or a subtree holding it), or null. */
export function placeTaken(records: readonly MutationRecord[], element: Element): Place | null {
  for (const record of records) {
    if (record.type !== 'childList') continue;
    if (![...record.removedNodes].some((n) => n === element || n.contains(element))) continue;
    const ancestors: Element[] = [];
    for (let el = record.target instanceof Element ? record.target : record.target.parentElement; el; el = el.parentElement) ancestors.push(el);
    const added = records.filter((r) => r.type === 'childList' && r.target === record.target).flatMap((r) => [...r.addedNodes]);
    return { parent: record.target, before: record.previousSibling, ancestors, added };
  }
  return null;
}

// A note a view made focusable by script: a status or an alert with tabindex -1.
const NOTE = '[role="status"][tabindex="-1"], [role="alert"][tabindex="-1"]';

/** The note drawn in the place of a control taken out (a question giving way to its progress), when it can take the focus. */
export function noteAt(root: Element, place: Place | null): HTMLElement | null {
  for (const node of place?.added ?? []) {
    if (!(node instanceof Element) || node.parentNode !== place?.parent) continue;
    const note = node.matches(NOTE) ? node : node.querySelector(NOTE);
    if (canTakeFocus(root, note)) return note;
  }
  return null;
}

export function quoted(value: string): string {
  return `"${value.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
}

/** What the control does: its action, else its tag and type. */
function kindOf(el: Element): string {
  const action = el.getAttribute('data-action');
  if (action !== null) return `[data-action=${quoted(action)}]`;
  const type = el.getAttribute('type');
  return el.tagName.toLowerCase() + (type ? `[type=${quoted(type)}]` : '');
}

/** The first of `after`, then `ahead` (each nearest first) that `usable` answers for, the same kind first. */
function firstOf<T extends Element>(after: readonly T[], ahead: readonly T[], same: (c: T) => boolean, usable: (c: T) => HTMLElement | null): HTMLElement | null {
  for (const pass of [same, () => true]) {
    for (const c of [...after, ...ahead]) {
      if (!pass(c)) continue;
      const el = usable(c);
      if (el) return el;
    }
  }
  return null;
}

/**
 * The nearest control Tab reaches to `lost` (hidden, or taken out at `place`) in the region that
 * held it, inside `root`. When the region itself went with the control (a list drawn anew), its
 * old controls name the neighbours: the first one still drawn, found by its selector, is the
 * nearest. Null when the region has none (the panel's main region is the caller's last resort).
 */
export function nearestControl(root: Element, lost: Element, place: Place | null): HTMLElement | null {
  const kind = kindOf(lost);
  const same = (c: Element): boolean => c.matches(kind);
  const oldRegion = lost.isConnected ? null : lost.closest(REGIONS);
  if (oldRegion && !oldRegion.isConnected) {
    const old = safeQueryAll(oldRegion, TABBABLE).filter((c) => c !== lost);
    const follows = (c: Element): boolean => (lost.compareDocumentPosition(c) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
    const live = (c: Element): HTMLElement | null => standIn(root, focusMark(c), (el): el is HTMLElement => canTakeFocus(root, el));
    const found = firstOf(old.filter(follows), old.filter((c) => !follows(c)).reverse(), same, live);
    if (found) return found;
  }
  const inPlace = lost.isConnected ? lost : null;
  const parent = inPlace ? inPlace.parentElement : place && place.parent.isConnected ? place.parent : null;
  const start = (parent instanceof Element ? parent : null) ?? place?.ancestors.find((a) => a.isConnected) ?? null;
  if (!start || !root.contains(start)) return null;
  const region = start.closest(REGIONS);
  const main = start.closest(MAIN_REGION);
  if (!region || !root.contains(region) || (main && !main.contains(region))) return null;
  // The point where the control stood: after this node, or at the start of `start`.
  const before = inPlace ?? (place && place.before?.isConnected && place.before.parentNode === parent ? place.before : null);
  const follows = (c: Element): boolean => {
    if (!before) {
      const at = start.compareDocumentPosition(c);
      return (at & Node.DOCUMENT_POSITION_CONTAINED_BY) !== 0 || (at & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
    }
    const at = before.compareDocumentPosition(c);
    return (at & Node.DOCUMENT_POSITION_FOLLOWING) !== 0 && (at & Node.DOCUMENT_POSITION_CONTAINED_BY) === 0;
  };
  const candidates = safeQueryAll(region, TABBABLE).filter((c): c is HTMLElement => c !== lost && canTakeFocus(root, c));
  return firstOf(candidates.filter(follows), candidates.filter((c) => !follows(c)).reverse(), same, (c) => c);
}
