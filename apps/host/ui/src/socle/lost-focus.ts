import { safeQueryAll } from '../dom/selector';
import { canTakeFocus, focusMainRegion, focusMark, focusOn, isDisabled, MODALS, standIn, waitsEnabled, type FocusMark } from './focus-places';
import { nearestControl, noteAt, placeTaken, quoted, type Place } from './nearest-control';

// Keeps the keyboard's place when a redraw takes the focused control away (or hides it): the
// engine would leave the focus on the page's body, where Tab starts over from the window's title
// bar. The focus goes, in this order, to
//   1. the menu button, when the control was an item of a menu that closed; the note drawn at its
//      very place (a status or alert the view made focusable: a question giving way to its
//      progress, then its outcome);
//   2. the place a screen names for its own controls (the mail list's open row);
//   3. the control standing in its place in the new markup: same selector, else same action and
//      identifiers, else the only one with the same name, `data-role` or `data-key` (an id is in
//      the selector); one that is there but disabled while its action runs is waited for;
//   4. the nearest remaining control of the same region (the list, form, toolbar, section… that
//      held it), one doing the same thing first: the next row's check box when a row went;
//   5. the panel's main region. Never the page's body.
// While the part around it is loading (`aria-busy`), the rule waits for it to finish.
// A focus the user put down (a click beside any control) or moved elsewhere is left alone, and so
// is what a dialog held: the modal guard gives that back. Parts of a screen that give the focus
// back themselves do so within a frame; the rule acts two frames later, only if the focus is still
// lost. The frame mounts it once on the page; a screen with places of its own mounts it on its
// part with them, and the innermost rule claiming a control answers for it.

export interface LostFocusOptions {
  /** The parts of the root this rule answers for (default: the whole root). */
  readonly watched?: string;
  /** The screen's own place for a lost control, tried after its menu and before the stand-ins. */
  readonly place?: (lost: FocusMark) => HTMLElement | null;
  /** Told where the focus was put. */
  readonly placed?: (el: HTMLElement) => void;
}

interface Held {
  readonly element: Element;
  readonly mark: FocusMark;
  /** The button of the menu it is an item of. */
  readonly menu: Element | null;
  /** Where a redraw took it out. */
  taken: Place | null;
}

interface Rule {
  readonly root: Element;
  claims(el: Element): boolean;
}
const rules = new Set<Rule>();

/** The innermost rule claiming `el`. */
function ownerOf(el: Element): Rule | null {
  let owner: Rule | null = null;
  for (const rule of rules) if (rule.claims(el) && (!owner || owner.root.contains(rule.root))) owner = rule;
  return owner;
}

function holding(element: Element): Held {
  const menu = element.matches('[role^="menuitem"]') ? element.closest('details')?.querySelector(':scope > summary') ?? null : null;
  return { element, mark: focusMark(element), menu, taken: null };
}

/** The only element of `scope` matching the selector, or null. */
function only(scope: ParentNode, selector: string): Element | null {
  const found = safeQueryAll(scope, selector);
  return found.length === 1 ? found[0]! : null;
}

/** The looser stand-ins (an id is in the selector already): the only element with the same name, `data-role` or `data-key`. */
function looseStandIns(scope: ParentNode, el: Element): Element[] {
  const out: Element[] = [];
  for (const name of ['name', 'data-role', 'data-key']) {
    const value = el.getAttribute(name);
    const found = value ? only(scope, `[${name}=${quoted(value)}]`) : null;
    if (found && found !== el) out.push(found);
  }
  return out;
}

/** The part still loading (`aria-busy`) around where the lost control stood, inside `root`. */
function busyAround(root: Element, lost: Held): Element | null {
  const where = lost.element.isConnected ? [lost.element] : [lost.taken?.parent, ...(lost.taken?.ancestors ?? [])];
  const at = where.find((n): n is Element => n instanceof Element && n.isConnected) ?? null;
  const busy = at?.closest('[aria-busy="true"]') ?? null;
  return busy && root.contains(busy) ? busy : null;
}

/**
 * Watches `root` until the returned function is called, putting the focus back as described
 * above when a redraw takes the focused control away. Main thread only.
 */
export function startLostFocus(root: HTMLElement, options: LostFocusOptions = {}): () => void {
  const doc = root.ownerDocument;
  const view = doc.defaultView;
  const rule: Rule = {
    root,
    claims: (el) => root.contains(el) && el !== root && !el.closest(MODALS) && (!options.watched || el.closest(options.watched) !== null),
  };
  rules.add(rule);
  let stopped = false;
  let held: Held | null = null;
  // Set while the held control is disabled without the focus: it gets the focus back once enabled.
  let disabledHeld = false;
  // Counts the focus moves: a rescue planned before the latest one is dropped.
  let moves = 0;
  // A rescue waiting for the part around the lost control to finish loading: what it draws then
  // (a message opened, an outcome) may take the focus itself.
  let loading: { lost: Held; at: number; busy: Element } | null = null;
  const onBody = (active: Element | null): boolean => active === null || active === doc.body || active === doc.documentElement;

  const hold = (el: Element | null): void => {
    held = el && ownerOf(el) === rule ? holding(el) : null;
    disabledHeld = false;
  };
  const onFocusIn = (event: Event): void => {
    moves += 1;
    hold(event.target instanceof Element ? event.target : null);
  };
  // Focus put down by the user while the control is still shown: nothing is held any more. A
  // control disabled while its action runs loses the focus to the engine instead: it is still
  // held. A window losing the focus keeps it where it is.
  const onFocusOut = (event: Event): void => {
    const left = event.target;
    const to = (event as FocusEvent).relatedTarget;
    if (held && left === held.element && to instanceof Element && !root.contains(to)) {
      held = null;
      return;
    }
    queueMicrotask(() => {
      if (!held || left !== held.element || !onBody(doc.activeElement)) return;
      if (isDisabled(held.element)) disabledHeld = true;
      else if (canTakeFocus(root, held.element)) held = null;
      // Hidden without a change the rule watches (the engine let go of it later): lost.
      else check([]);
    });
  };

  const later = (run: () => void): void => {
    const go = (): void => void (stopped || run());
    if (view && typeof view.requestAnimationFrame === 'function') view.requestAnimationFrame(() => view.requestAnimationFrame(go));
    else setTimeout(go, 0);
  };

  const place = (lost: Held): HTMLElement | 'waiting' | null => {
    if (canTakeFocus(root, lost.menu)) return lost.menu;
    const note = noteAt(root, lost.taken);
    if (note) return note;
    const own = options.place?.(lost.mark) ?? null;
    if (own) return own;
    const scope = lost.mark.region?.isConnected && root.contains(lost.mark.region) ? lost.mark.region : root;
    const shownDisabled = (el: Element | null): el is HTMLElement => waitsEnabled(root, el);
    const found = standIn(scope, lost.mark, (el): el is HTMLElement => canTakeFocus(root, el) || shownDisabled(el))
      ?? looseStandIns(scope, lost.element).find((el): el is HTMLElement => canTakeFocus(root, el) || shownDisabled(el));
    if (found && !canTakeFocus(root, found)) {
      // Disabled while its action runs: it gets the focus once enabled, or is replaced in turn.
      held = holding(found);
      disabledHeld = true;
      return 'waiting';
    }
    return found ?? nearestControl(root, lost.element, lost.taken);
  };

  const rescue = (lost: Held, at: number): void => {
    const now = doc.activeElement;
    if (at !== moves || (!onBody(now) && now !== lost.element)) return;
    const busy = busyAround(root, lost);
    if (busy) {
      loading = { lost, at, busy };
      return;
    }
    const to = place(lost);
    if (to === 'waiting') return;
    if (to ? focusOn(to) : focusMainRegion(root, lost.mark.region)) {
      const put = doc.activeElement;
      if (put instanceof HTMLElement) options.placed?.(put);
    }
  };

  const check = (records: readonly MutationRecord[]): void => {
    const wait = loading;
    if (wait && (!wait.busy.isConnected || wait.busy.getAttribute('aria-busy') !== 'true')) {
      loading = null;
      later(() => rescue(wait.lost, wait.at));
    }
    const h = held;
    if (!h) return;
    h.taken ??= placeTaken(records, h.element);
    const active = doc.activeElement;
    const bodyHasIt = onBody(active);
    if (!bodyHasIt && active !== h.element) {
      if (!root.contains(active)) held = null;
      return;
    }
    if (canTakeFocus(root, h.element)) {
      if (bodyHasIt && disabledHeld) {
        disabledHeld = false;
        focusOn(h.element as HTMLElement);
      }
      return;
    }
    if (waitsEnabled(root, h.element)) {
      disabledHeld = true;
      return;
    }
    held = null;
    disabledHeld = false;
    const at = moves;
    later(() => rescue(h, at));
  };

  const observer = new MutationObserver(check);
  // Every attribute: any may hide the control (a class, a menu closing, a busy state ending).
  observer.observe(root, { subtree: true, childList: true, attributes: true });
  root.addEventListener('focusin', onFocusIn);
  root.addEventListener('focusout', onFocusOut);
  const active = doc.activeElement;
  if (active && root.contains(active)) hold(active);
  return () => {
    stopped = true;
    rules.delete(rule);
    observer.disconnect();
    root.removeEventListener('focusin', onFocusIn);
    root.removeEventListener('focusout', onFocusOut);
  };
}
