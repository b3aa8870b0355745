import type { ActionTable } from '../core/contract';
import { callAction } from '../actions';
import { safeQuery, selectorFor } from '../dom/selector';

// The entity context menu: a right click (or the ContextMenu key, or Shift+F10) on a row of a known
// kind offers the actions that apply to it; each item runs its steps as synthetic handler calls
// with the entity's attributes.

export interface MenuItem {
  /** Dictionary key of the label. */
  readonly label: string;
  /** Handler names run in order. */
  readonly steps: readonly string[];
  /** Offered only when this matches something in the document. */
  readonly requires?: string;
  /** Offered only when this holds for the entity. */
  readonly when?: (entity: Element) => boolean;
}

export interface EntityKind {
  readonly kind: string;
  readonly selector: string;
  /** Elements inside the entity whose data attributes complete the entity's own. */
  readonly attributesFrom?: readonly string[];
  readonly items: readonly MenuItem[];
}

export interface ContextMenuOptions {
  readonly kinds: readonly EntityKind[];
  readonly tables: () => readonly ActionTable[];
  readonly translate: (key: string) => string;
}

function entityAttributes(entity: Element, from: readonly string[] = []): Record<string, string> {
  const out: Record<string, string> = {};
  const take = (el: Element): void => {
    for (const name of el.getAttributeNames()) {
      if (name.startsWith('data-') && name !== 'data-action' && name !== 'data-role' && !(name in out)) out[name] = el.getAttribute(name)!;
    }
  };
  take(entity);
  for (const selector of from) {
    const el = entity.matches(selector) ? entity : entity.querySelector(selector);
    if (el) take(el);
  }
  return out;
}

/** The keys that open a context menu on the focused element: ContextMenu, or Shift+F10. */
export const opensMenu = (e: KeyboardEvent): boolean => e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey);

/**
 * A key inside an open menu: the arrows, Home and End move among its items (round the ends),
 * Escape or Tab closes it. Answers whether the key was the menu's (then it goes no further).
 */
export function menuKey(e: KeyboardEvent, items: readonly HTMLElement[], close: () => void): boolean {
  const focused = e.target instanceof Node ? e.target.ownerDocument?.activeElement : null;
  const at = items.findIndex((item) => item === focused);
  const go = (i: number): void => items[(i + items.length) % items.length]?.focus();
  if (e.key === 'ArrowDown') go(at + 1);
  else if (e.key === 'ArrowUp') go(at - 1);
  else if (e.key === 'Home') go(0);
  else if (e.key === 'End') go(items.length - 1);
  else if (e.key === 'Escape' || e.key === 'Tab') close();
  else return false;
  e.preventDefault();
  e.stopPropagation();
  return true;
}

const FOCUSABLE = 'button, [href], input, select, textarea, [tabindex]:not([tabindex="-1"])';

export function installContextMenu(container: Element, options: ContextMenuOptions): () => void {
  const doc = container.ownerDocument;
  const view = doc.defaultView!;
  let menu: HTMLElement | null = null;
  let closeMenu: (() => void) | null = null;

  const has = (name: string): boolean => options.tables().some((t) => Object.prototype.hasOwnProperty.call(t, name));

  const open = (target: Element, x: number, y: number, event: Event): void => {
    let entity: Element | null = null;
    let kind: EntityKind | undefined;
    for (let el: Element | null = target; el && container.contains(el) && !entity; el = el.parentElement) {
      kind = options.kinds.find((k) => el!.matches(k.selector));
      if (kind) entity = el;
    }
    if (!entity || !kind) return;
    const items = kind.items.filter((item) => item.steps.every(has) && (!item.requires || safeQuery(doc, item.requires)) && (!item.when || item.when(entity!)));
    if (items.length === 0) return;
    event.preventDefault();
    closeMenu?.();
    const attributes = entityAttributes(entity, kind.attributesFrom);
    const focusedBefore = doc.activeElement && entity.contains(doc.activeElement) ? doc.activeElement : null;
    const returnKey = focusedBefore ? selectorFor(focusedBefore) : selectorFor(entity);
    const entityKey = selectorFor(entity);

    const el = doc.createElement('div');
    el.setAttribute('data-component', 'entity-context-menu');
    el.setAttribute('data-kind', kind.kind);
    el.setAttribute('role', 'menu');
    el.setAttribute('aria-label', options.translate('app.context.label'));
    const buttons = items.map((item) => {
      const b = doc.createElement('button');
      b.type = 'button';
      b.setAttribute('role', 'menuitem');
      b.textContent = options.translate(item.label);
      b.addEventListener('click', () => choose(item));
      return b;
    });
    el.append(...buttons);
    doc.body.appendChild(el);
    const rect = el.getBoundingClientRect();
    el.style.left = `${Math.max(4, Math.min(x, view.innerWidth - rect.width - 4))}px`;
    el.style.top = `${Math.max(4, Math.min(y, view.innerHeight - rect.height - 4))}px`;
    menu = el;
    buttons[0]!.focus();

    const returnFocus = (): void => {
      const back = (focusedBefore?.isConnected ? focusedBefore : null)
        ?? (returnKey ? safeQuery(doc, returnKey) : null)
        ?? (entity!.isConnected ? entity : entityKey ? safeQuery(doc, entityKey) : null);
      const target = back && (back.matches(FOCUSABLE) ? back : back.querySelector(FOCUSABLE) ?? back);
      if (target instanceof HTMLElement) target.focus({ preventScroll: true });
    };
    const close = (refocus: boolean): void => {
      el.remove();
      doc.removeEventListener('pointerdown', onOutside, true);
      view.removeEventListener('blur', onBlur);
      view.removeEventListener('resize', onBlur);
      if (menu === el) menu = null;
      closeMenu = null;
      if (refocus) returnFocus();
    };
    const choose = (item: MenuItem): void => {
      close(true);
      for (const step of item.steps) if (!callAction(options.tables(), step, attributes)) break;
    };
    const onOutside = (e: Event): void => {
      if (!(e.target instanceof Node) || !el.contains(e.target)) close(false);
    };
    const onBlur = (): void => close(false);
    el.addEventListener('keydown', (e) => menuKey(e, buttons, () => close(true)));
    doc.addEventListener('pointerdown', onOutside, true);
    view.addEventListener('blur', onBlur);
    view.addEventListener('resize', onBlur);
    closeMenu = () => close(false);
  };

  const onContextMenu = (event: Event): void => {
    const e = event as MouseEvent;
    if (e.target instanceof Element) open(e.target, e.clientX, e.clientY, e);
  };
  const onKey = (event: Event): void => {
    const e = event as KeyboardEvent;
    if (!opensMenu(e) || !(e.target instanceof Element)) return;
    const r = e.target.getBoundingClientRect();
    open(e.target, r.left + 8, r.bottom, e);
  };
  container.addEventListener('contextmenu', onContextMenu);
  container.addEventListener('keydown', onKey);
  return () => {
    closeMenu?.();
    container.removeEventListener('contextmenu', onContextMenu);
    container.removeEventListener('keydown', onKey);
  };
}
