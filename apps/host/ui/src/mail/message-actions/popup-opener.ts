// Opening the move, copy and tag pop-ups by command: an item of the list's context menu marked
// `data-open-popup`, or the "v" key (move). The item's own action runs first (it opens the row,
// or just closes the menu); the pop-up is then awaited, opened and focused. A key or a press of
// the user's own before it shows ends the wait, so the focus is never taken from where they went.
// Main thread only.

/** The pop-ups a command opens, by the value of `data-open-popup`. */
export type PopupKind = 'move-copy' | 'tags' | 'bulk-move' | 'bulk-tags';

const WAIT_MS = 10_000;

function cssString(value: string): string {
  return `"${value.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
}

/** The element to focus for a pop-up (the reading pane's for a row, or the bulk bar's), opening its disclosure. */
function target(root: HTMLElement, kind: PopupKind, rowId: string | null): HTMLElement | null {
  if (kind === 'bulk-move') return root.querySelector<HTMLElement>('[data-component="message-list-bulk"] select[name="destFolder"]');
  if (kind === 'bulk-tags') return root.querySelector<HTMLElement>('[data-component="message-list-bulk"] [data-role="bulk-tags"] button');
  const role = kind === 'move-copy' ? 'move-copy' : 'message-tags-menu';
  const of = rowId === null ? '' : `[data-message-id=${cssString(rowId)}]`;
  const popup = [...root.querySelectorAll<HTMLDetailsElement>(`[data-component="reading-pane-toolbar"] details[data-role="${role}"]`)]
    .find((d) => d.querySelector(`form${of}, [role="menu"] [data-action]${of}`) !== null);
  if (!popup) return null;
  return popup.querySelector<HTMLElement>(kind === 'move-copy' ? 'select[name="destFolder"]' : '[role="menu"] [data-action]');
}

function reveal(field: HTMLElement): void {
  const popup = field.closest('details');
  if (popup && !popup.open) popup.open = true;
  field.focus();
}

function editable(el: Element | null): boolean {
  if (!el) return false;
  if (el.closest('input, textarea, select')) return true;
  const host = el.closest('[contenteditable]');
  return host !== null && host.getAttribute('contenteditable') !== 'false';
}

export function startPopupOpener(root: HTMLElement): () => void {
  const view = root.ownerDocument.defaultView!;
  let waiting: { kind: PopupKind; rowId: string | null; until: number } | null = null;
  // Counts the user's own keys and presses: a reveal planned before one is dropped.
  let userMoves = 0;
  const observer = new view.MutationObserver(() => attempt());
  const stopWaiting = (): void => {
    waiting = null;
    observer.disconnect();
  };
  function attempt(): void {
    if (!waiting) return;
    if (Date.now() > waiting.until) return stopWaiting();
    const field = target(root, waiting.kind, waiting.rowId);
    if (!field) return;
    stopWaiting();
    // Two frames on: the menu gives the focus back to its row in the frame after its item was
    // chosen, and a redraw may have come first and shown the pop-up already.
    const planned = userMoves;
    view.requestAnimationFrame(() => view.requestAnimationFrame(() => {
      if (planned === userMoves && field.isConnected) reveal(field);
    }));
  }
  const await_ = (kind: PopupKind, rowId: string | null): void => {
    stopWaiting();
    waiting = { kind, rowId, until: Date.now() + WAIT_MS };
    observer.observe(root, { childList: true, subtree: true });
    attempt();
  };

  const onClick = (event: Event): void => {
    const item = event.target instanceof view.Element ? event.target.closest('[data-open-popup]') : null;
    const kind = item?.getAttribute('data-open-popup') as PopupKind | null | undefined;
    if (!item || !kind || !root.contains(item)) return;
    await_(kind, kind === 'move-copy' || kind === 'tags' ? item.getAttribute('data-message-id') : null);
  };
  // The user's own key or press elsewhere ends a wait (the "v" key starts its own after).
  const onUser = (event: Event): void => {
    if (event.type === 'pointerdown' && event.target instanceof view.Element && event.target.closest('[data-open-popup]')) return;
    userMoves++;
    stopWaiting();
  };
  const onKey = (event: Event): void => {
    const e = event as KeyboardEvent;
    onUser(e);
    if (e.defaultPrevented || e.isComposing || e.key !== 'v' || e.ctrlKey || e.altKey || e.metaKey || e.shiftKey) return;
    const from = e.target instanceof view.Element ? e.target : null;
    if (editable(from) || from?.closest('[data-component="message-context-menu"]')) return;
    // A command acts where its button shows: the checked rows' move, else the open message's.
    const field = target(root, 'bulk-move', null) ?? target(root, 'move-copy', null);
    if (!field) return;
    e.preventDefault();
    reveal(field);
  };
  root.addEventListener('click', onClick);
  root.addEventListener('keydown', onKey);
  root.ownerDocument.addEventListener('pointerdown', onUser, true);
  return () => {
    stopWaiting();
    root.removeEventListener('click', onClick);
    root.removeEventListener('keydown', onKey);
    root.ownerDocument.removeEventListener('pointerdown', onUser, true);
  };
}
