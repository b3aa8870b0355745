import type { Translate } from './texts';
import { warnOutsideApp } from './warn';

// Notice bubbles: notices matching a selector float as bubbles with a close button; dismissed ones
// stay hidden while they are rendered, and show again once they have left the page.

export interface BubbleOptions {
  readonly selector: string;
  readonly translate: Translate;
  /** Runs the batched pass; defaults to a microtask. */
  readonly schedule?: (run: () => void) => void;
  /** Delay before a status without buttons closes itself. */
  readonly statusDelayMs?: number;
}

const CROSS = '<svg viewBox="0 0 14 14" width="14" height="14" aria-hidden="true"><path d="M3 3l8 8M11 3l-8 8" stroke="currentColor" stroke-width="1.5" fill="none"/></svg>';

function keyOf(el: Element): string {
  return el.getAttribute('data-ql-bubble-key') ?? `${el.getAttribute('data-role') ?? ''}\u0000${(el.textContent ?? '').trim()}`;
}

/** Starts the bubbles under `root`. Answers the undo function. Main thread only. */
export function startNoticeBubbles(root: Element, options: BubbleOptions): () => void {
  warnOutsideApp(root);
  const doc = root.ownerDocument;
  const dismissed = new Set<string>();
  const keys = new WeakMap<Element, string>();
  const timers = new Set<ReturnType<typeof setTimeout>>();
  const schedule = options.schedule ?? queueMicrotask;
  let pending = false;

  const dismiss = (el: Element, key: string): void => {
    dismissed.add(key);
    el.setAttribute('hidden', '');
    stack();
  };

  const stack = (): void => {
    const shown = [...root.querySelectorAll('[data-ql-bubble]')].filter((el): el is HTMLElement => el instanceof HTMLElement && !el.hidden && el.getClientRects().length > 0);
    let offset = 0;
    for (let i = shown.length - 1; i >= 0; i -= 1) {
      const el = shown[i]!;
      el.style.setProperty('--ql-bubble-offset', `${offset}px`);
      offset += el.getBoundingClientRect().height + 8;
    }
  };

  const pass = (): void => {
    pending = false;
    observer.disconnect();
    const present = new Set<string>();
    for (const el of root.querySelectorAll(options.selector)) {
      const key = keyOf(el);
      present.add(key);
      if (keys.get(el) === key) continue;
      keys.set(el, key);
      el.setAttribute('data-ql-bubble', '');
      if (!el.hasAttribute('data-ql-bubble-key')) el.setAttribute('data-ql-bubble-key', key);
      if (dismissed.has(key)) {
        el.setAttribute('hidden', '');
        continue;
      }
      const hadControl = el.querySelector('button, a[href]') !== null;
      const close = doc.createElement('button');
      close.type = 'button';
      close.setAttribute('data-role', 'notice-bubble-close');
      close.setAttribute('aria-label', options.translate('socle.notice.close'));
      close.setAttribute('data-tooltip', options.translate('socle.notice.close'));
      close.innerHTML = CROSS;
      close.addEventListener('click', () => dismiss(el, key));
      if (el.getAttribute('role') === 'alert') {
        const report = doc.createElement('button');
        report.type = 'button';
        report.setAttribute('data-action', 'app.diagnostics.open');
        report.setAttribute('data-role', 'notice-bubble-report');
        report.textContent = options.translate('socle.notice.report');
        el.appendChild(report);
      }
      el.appendChild(close);
      if (el.getAttribute('role') === 'status' && !hadControl) {
        const timer = setTimeout(() => {
          timers.delete(timer);
          if (el.isConnected && !el.hasAttribute('hidden')) dismiss(el, key);
        }, options.statusDelayMs ?? 6000);
        timers.add(timer);
      }
    }
    // Keys of notices no longer present are forgotten, so the same notice shows again later.
    for (const key of [...dismissed]) if (!present.has(key)) dismissed.delete(key);
    stack();
    observer.observe(root, { childList: true, subtree: true, characterData: true });
  };

  const observer = new MutationObserver(() => {
    if (pending) return;
    pending = true;
    schedule(pass);
  });
  pass();
  return () => {
    observer.disconnect();
    for (const timer of timers) clearTimeout(timer);
  };
}
