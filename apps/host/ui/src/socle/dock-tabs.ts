// Arrow keys in `[data-role="dock-tabs"]` tab lists move to and press the next tab, wrapping.
import { warnOutsideApp } from './warn';

const MOVES: Readonly<Record<string, (i: number, n: number) => number>> = {
  ArrowRight: (i, n) => (i + 1) % n,
  ArrowDown: (i, n) => (i + 1) % n,
  ArrowLeft: (i, n) => (i - 1 + n) % n,
  ArrowUp: (i, n) => (i - 1 + n) % n,
  Home: () => 0,
  End: (_i, n) => n - 1,
};

export function startDockTabKeys(root: Element): () => void {
  warnOutsideApp(root);
  const onKey = (event: Event): void => {
    const e = event as KeyboardEvent;
    const move = MOVES[e.key];
    const tab = e.target instanceof Element ? e.target.closest('[role="tab"]') : null;
    const list = tab?.closest('[data-role="dock-tabs"]');
    if (!move || !tab || !list || !root.contains(list)) return;
    const tabs = [...list.querySelectorAll('[role="tab"]')].filter((t): t is HTMLElement => t instanceof HTMLElement);
    const next = tabs[move(tabs.indexOf(tab as HTMLElement), tabs.length)];
    if (!next) return;
    e.preventDefault();
    next.focus();
    next.click();
  };
  root.addEventListener('keydown', onKey);
  return () => root.removeEventListener('keydown', onKey);
}
