import { morphInnerHtml } from '../morph';
import { keepFocus } from './focus-keeper';

// Side panels: a redraw keeps the embedded application frame, scroll offsets and the options menu.

const SCROLLERS = ['[data-role="panel-sidebar"]', '[data-role="panel-main"]', '[data-list-pane]', '[data-role="feeds-tree"]'].join(',');
const OPTIONS_MENU = 'details[data-role="panel-sidebar-options"]';

const lastWritten = new WeakMap<Element, string>();

/** Updates a side-panel container with `markup`. Main thread only; never fails. */
export function updatePanel(container: Element, markup: string): void {
  if (markup.includes('data-addon-app') && lastWritten.get(container) === markup) return;
  lastWritten.set(container, markup);
  const panelId = container.querySelector('[data-panel]')?.getAttribute('data-panel') ?? null;
  const offsets = [...container.querySelectorAll(SCROLLERS)].map((el) => [el.scrollTop, el.scrollLeft] as const);
  const menuOpen = container.querySelector(OPTIONS_MENU)?.hasAttribute('open') ?? false;
  const active = container.ownerDocument.activeElement;
  const focusReturn = active?.closest('[data-focus-return]')?.getAttribute('data-focus-return') ?? null;

  keepFocus(container, () => morphInnerHtml(container, markup));

  const now = container.ownerDocument.activeElement;
  if (focusReturn !== null && (!now || !container.contains(now))) {
    const back = [...container.querySelectorAll('[data-action]')].find((el) => el.getAttribute('data-action') === focusReturn);
    if (back instanceof HTMLElement) back.focus({ preventScroll: true });
  }
  const panelNow = container.querySelector('[data-panel]')?.getAttribute('data-panel') ?? null;
  if (panelNow !== panelId) return;
  [...container.querySelectorAll(SCROLLERS)].forEach((el, i) => {
    const [top, left] = offsets[i] ?? [0, 0];
    if (top) el.scrollTop = top;
    if (left) el.scrollLeft = left;
  });
  if (menuOpen) container.querySelector(OPTIONS_MENU)?.setAttribute('open', '');
}
