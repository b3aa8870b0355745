// Down and Up in the contact and task lists open the next or previous item and keep the focus on it.

export const ARROW_LISTS: ReadonlyArray<{ readonly action: string; readonly key: string }> = [
  { action: 'contacts.select', key: 'data-contact-id' },
  { action: 'tasks.editTask', key: 'data-task-id' },
];

export function startListArrowKeys(root: Element): () => void {
  const doc = root.ownerDocument;
  const onKey = (event: Event): void => {
    const e = event as KeyboardEvent;
    if ((e.key !== 'ArrowDown' && e.key !== 'ArrowUp') || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    const from = e.target instanceof Element ? e.target.closest('[data-action]') : null;
    const list = from ? ARROW_LISTS.find((l) => from.getAttribute('data-action') === l.action) : undefined;
    if (!from || !list) return;
    const items = [...root.querySelectorAll(`[data-action="${list.action}"]`)];
    const next = items[items.indexOf(from) + (e.key === 'ArrowDown' ? 1 : -1)];
    if (!(next instanceof HTMLElement)) return;
    e.preventDefault();
    const id = next.getAttribute(list.key);
    next.click();
    doc.defaultView?.requestAnimationFrame(() => {
      const again = id === null ? null : root.querySelector(`[data-action="${list.action}"][${list.key}="${id.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"]`);
      if (again instanceof HTMLElement) again.focus();
    });
  };
  root.addEventListener('keydown', onKey);
  return () => root.removeEventListener('keydown', onKey);
}

/** What the message list's keys need of its controller. */
export interface MessageListKeysPort {
  /** Moves the selection from a row (null: from the grid); answers the row and its entry's offsets in the grid. */
  move(fromId: string | null, key: string): { id: string; top: number; bottom: number } | null;
}

const MOVE_KEYS = new Set(['ArrowDown', 'ArrowUp', 'Home', 'End', 'PageDown', 'PageUp']);
const ROW = 'li[data-component="message-row"]';
// Frames the moved-to row is looked for: on a loaded machine its slice may take many to be drawn.
const SETTLE_FRAMES = 120;

/** Whether the row lies within its scrolling pane (or has none). */
function showsInPane(row: HTMLElement): boolean {
  const pane = row.closest('[data-role="messages-pane-scroll"]');
  if (!(pane instanceof HTMLElement)) return true;
  const box = row.getBoundingClientRect();
  const seen = pane.getBoundingClientRect();
  return box.top >= seen.top - 1 && box.bottom <= seen.bottom + 1;
}

function cssString(value: string): string {
  return `"${value.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
}

/**
 * Arrow keys, Home, End and the page keys move through the message list by its controller, so a
 * row not yet rendered (scrolled out of the rendered slice) is rendered, scrolled to and focused.
 */
export function startMessageListKeys(root: Element, port: MessageListKeysPort): () => void {
  const view = root.ownerDocument.defaultView!;
  let pending = 0;
  const onKey = (event: Event): void => {
    const e = event as KeyboardEvent;
    if (!MOVE_KEYS.has(e.key) || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    const target = e.target instanceof Element ? e.target : null;
    const grid = target?.closest('[data-component="message-list"] [role="grid"]');
    if (!target || !grid || !root.contains(grid) || target.closest('input, select, textarea, button, summary')) return;
    const row = target.closest(ROW);
    const answer = port.move(row?.getAttribute('data-message-id') ?? null, e.key);
    if (!answer) return;
    e.preventDefault();
    const token = ++pending;
    const scrollToAnswer = (): void => {
      const list = root.querySelector('[data-component="message-list"] [role="grid"]');
      const scroller = list?.closest('[data-role="messages-pane-scroll"]');
      if (!(list instanceof HTMLElement) || !(scroller instanceof HTMLElement)) return;
      const base = list.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
      const top = base + answer.top;
      const bottom = base + answer.bottom;
      if (top < scroller.scrollTop) scroller.scrollTop = top;
      else if (bottom > scroller.scrollTop + scroller.clientHeight) scroller.scrollTop = bottom - scroller.clientHeight;
    };
    // Scrolled at once: the list measured at the old offset before the next frame (the reading
    // pane opening the row resizes it) would draw the old slice again and drop the row moved to.
    scrollToAnswer();
    let tries = 0;
    const settle = (): void => {
      if (token !== pending) return;
      const doc = root.ownerDocument;
      // The user has put the focus elsewhere meanwhile: it stays there.
      const active = doc.activeElement;
      if (active && active !== doc.body && !active.closest('[data-component="message-list"]')) return;
      const next = root.querySelector(`${ROW}[data-message-id=${cssString(answer.id)}]`);
      if (next instanceof HTMLElement) {
        next.scrollIntoView({ block: 'nearest' });
        if (doc.activeElement !== next) next.focus({ preventScroll: true });
        // Settled once the row shows in the pane: until then the list, measured at an older
        // offset, may draw another slice and drop the row (and its focus) again.
        if (showsInPane(next)) return;
      } else scrollToAnswer();
      if (++tries < SETTLE_FRAMES) view.requestAnimationFrame(settle);
    };
    view.requestAnimationFrame(settle);
  };
  root.addEventListener('keydown', onKey);
  return () => root.removeEventListener('keydown', onKey);
}
