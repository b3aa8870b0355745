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
