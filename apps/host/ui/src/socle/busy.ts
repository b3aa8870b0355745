import type { Translate } from './texts';
import { isVisible } from './visibility';
import { warnOutsideApp } from './warn';

// The busy indicator: when something visible is busy and does not show it itself, a bubble says
// so after 400 ms, naming the task the user last triggered when that is what is busy.

function accessibleName(el: Element): string {
  const text = el.getAttribute('aria-label') ?? el.getAttribute('title') ?? el.textContent ?? '';
  return text.replace(/\s+/g, ' ').trim().slice(0, 80);
}

export function startBusyIndicator(root: HTMLElement, translate: Translate, report?: (text: string | null) => void): () => void {
  warnOutsideApp(root);
  const doc = root.ownerDocument;
  const view = doc.defaultView!;
  let lastAction: { action: string; name: string } | null = null;
  let indicator: HTMLElement | null = null;
  let showTimer: ReturnType<typeof setTimeout> | null = null;
  let pending = false;

  const needed = (): string | null => {
    const busy = [...root.querySelectorAll('[aria-busy="true"]')].filter((el) => el !== indicator && isVisible(el));
    if (busy.length === 0) return null;
    const inViewport = (el: Element): boolean => {
      const r = el.getBoundingClientRect();
      return r.bottom > 0 && r.right > 0 && r.top < view.innerHeight && r.left < view.innerWidth;
    };
    if (!report && busy.every((el) => el.tagName === 'BUTTON' && inViewport(el))) return null;
    let task: string | null = null;
    if (lastAction && busy.some((el) => el.getAttribute('data-action') === lastAction!.action)) task = lastAction.name;
    else if (busy.length === 1) task = accessibleName(busy[0]!) || null;
    return task ? translate('socle.busy', { task }) : translate('socle.busy.generic');
  };

  const render = (text: string | null): void => {
    if (report) {
      report(text);
      return;
    }
    if (text === null) {
      indicator?.remove();
      indicator = null;
      return;
    }
    if (!indicator) {
      indicator = doc.createElement('div');
      indicator.setAttribute('data-role', 'busy-indicator');
      indicator.setAttribute('role', 'status');
      indicator.setAttribute('aria-live', 'polite');
      indicator.setAttribute('data-ql-bubble', '');
      indicator.setAttribute('data-ql-bubble-key', 'busy');
      root.appendChild(indicator);
    }
    if (indicator.textContent !== text) indicator.textContent = text;
  };

  let shown = false;
  const evaluate = (): void => {
    pending = false;
    const text = needed();
    if (text === null) {
      if (showTimer) clearTimeout(showTimer);
      showTimer = null;
      if (shown) render(null);
      shown = false;
      return;
    }
    if (shown) render(text);
    else if (!showTimer) {
      showTimer = setTimeout(() => {
        showTimer = null;
        const now = needed();
        if (now !== null) {
          shown = true;
          render(now);
        }
      }, 400);
    }
  };
  const later = (): void => {
    if (pending) return;
    pending = true;
    queueMicrotask(evaluate);
  };
  const remember = (event: Event): void => {
    if (event instanceof KeyboardEvent && event.key !== 'Enter' && event.key !== ' ') return;
    const el = event.target instanceof Element ? event.target.closest('[data-action]') : null;
    if (el) lastAction = { action: el.getAttribute('data-action')!, name: accessibleName(el) };
  };
  const observer = new MutationObserver(later);
  observer.observe(root, { childList: true, subtree: true, attributes: true, attributeFilter: ['aria-busy'] });
  doc.addEventListener('click', remember, true);
  doc.addEventListener('keydown', remember, true);
  doc.addEventListener('scroll', later, true);
  later();
  return () => {
    observer.disconnect();
    if (showTimer) clearTimeout(showTimer);
    doc.removeEventListener('click', remember, true);
    doc.removeEventListener('keydown', remember, true);
    doc.removeEventListener('scroll', later, true);
    indicator?.remove();
  };
}
