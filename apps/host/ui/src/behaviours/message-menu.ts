// The message list's context menu on the live document: a right click, the ContextMenu key or
// Shift+F10 on a row opens it; once drawn its first item takes the focus; the arrow keys, Home and
// End move among its items; Escape or Tab closes it and gives the focus back to the row, as does a
// click elsewhere. Escape also cancels a delete confirmation. A dragged row carries its id for the
// folder pane's drop.

import { menuKey, opensMenu } from './context-menu';

export interface MessageMenuPort {
  open(rowId: string, x: number, y: number): void;
  close(): void;
  /** Escape on a delete confirmation. */
  cancelDelete(): void;
}

const ROW = 'li[data-component="message-row"]';
const MENU = '[data-component="message-context-menu"]';
const CONFIRM = '[data-component="message-list-delete-confirm"]';
export const MESSAGE_DRAG_TYPE = 'application/x-quillane-message';

export function startMessageMenu(root: HTMLElement, port: MessageMenuPort): () => void {
  const doc = root.ownerDocument;
  const view = doc.defaultView!;
  // The row the menu was opened on, for the focus to go back to; set while its menu is awaited or shown.
  let from: string | null = null;
  let awaiting = false;
  const menu = (): HTMLElement | null => root.querySelector<HTMLElement>(MENU);
  const items = (): HTMLElement[] => [...(menu()?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
  const rowById = (id: string): HTMLElement | null => [...root.querySelectorAll<HTMLElement>(ROW)].find((r) => r.getAttribute('data-message-id') === id) ?? null;

  const observer = new view.MutationObserver(() => {
    if (!awaiting) return;
    const first = items()[0];
    if (!first) return;
    awaiting = false;
    first.focus();
  });
  observer.observe(root, { childList: true, subtree: true });

  const open = (row: Element, x: number, y: number): void => {
    const id = row.getAttribute('data-message-id');
    if (!id) return;
    from = id;
    awaiting = true;
    port.open(id, x, y);
  };
  const close = (refocus: boolean): void => {
    const back = from;
    from = null;
    awaiting = false;
    port.close();
    if (refocus && back) view.requestAnimationFrame(() => rowById(back)?.focus());
  };

  const onContextMenu = (event: Event): void => {
    const e = event as MouseEvent;
    const row = e.target instanceof Element ? e.target.closest(ROW) : null;
    if (!row || !root.contains(row)) return;
    e.preventDefault();
    open(row, e.clientX, e.clientY);
  };
  const onKey = (event: Event): void => {
    const e = event as KeyboardEvent;
    const target = e.target instanceof Element ? e.target : null;
    if (target?.closest(MENU)) {
      menuKey(e, items(), () => close(true));
      return;
    }
    if (e.key === 'Escape' && root.querySelector(CONFIRM)) {
      e.preventDefault();
      port.cancelDelete();
      return;
    }
    const row = target?.closest(ROW);
    if (row && opensMenu(e)) {
      e.preventDefault();
      const r = row.getBoundingClientRect();
      open(row, r.left + 8, r.bottom);
    }
  };
  const onPointer = (event: Event): void => {
    const m = menu();
    if (m && !(event.target instanceof Node && m.contains(event.target))) close(false);
  };
  // A chosen item closes the menu through its own action; the focus then goes back to the row.
  const onClick = (event: Event): void => {
    if (event.target instanceof Element && event.target.closest(`${MENU} [role="menuitem"]`) && from) {
      const back = from;
      from = null;
      view.requestAnimationFrame(() => rowById(back)?.focus());
    }
  };

  const onDragStart = (event: Event): void => {
    const e = event as DragEvent;
    const row = e.target instanceof Element ? e.target.closest(ROW) : null;
    const id = row?.getAttribute('data-message-id');
    if (!row || !id || !e.dataTransfer) return;
    e.dataTransfer.setData(MESSAGE_DRAG_TYPE, id);
    e.dataTransfer.effectAllowed = 'move';
  };

  root.addEventListener('contextmenu', onContextMenu);
  root.addEventListener('keydown', onKey);
  root.addEventListener('click', onClick, true);
  doc.addEventListener('pointerdown', onPointer, true);
  root.addEventListener('dragstart', onDragStart);
  return () => {
    observer.disconnect();
    root.removeEventListener('contextmenu', onContextMenu);
    root.removeEventListener('keydown', onKey);
    root.removeEventListener('click', onClick, true);
    doc.removeEventListener('pointerdown', onPointer, true);
    root.removeEventListener('dragstart', onDragStart);
  };
}
