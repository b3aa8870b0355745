// Dragging an account row onto another: the drag carries the account id under its own type, the
// row under the pointer is marked `data-drop-target`, and the drop becomes the click of
// `settings.account.dropOn` on that row, so the section's handler takes it. Main thread only.

export const ACCOUNT_DRAG_TYPE = 'application/x-quillane-account';
const ROW = '[data-role="account-row"][data-account-id]';

export function startAccountRowDrag(root: Element): () => void {
  const doc = root.ownerDocument;
  const rowOf = (event: Event): HTMLElement | null => {
    const el = event.target instanceof Element ? event.target.closest(ROW) : null;
    return el instanceof HTMLElement && root.contains(el) ? el : null;
  };
  const clearMarks = (): void => {
    for (const el of root.querySelectorAll('[data-drop-target]')) el.removeAttribute('data-drop-target');
  };
  const carries = (event: DragEvent): boolean => [...(event.dataTransfer?.types ?? [])].includes(ACCOUNT_DRAG_TYPE);
  const onStart = (event: DragEvent): void => {
    const row = rowOf(event);
    if (!row || !event.dataTransfer) return;
    event.dataTransfer.setData(ACCOUNT_DRAG_TYPE, row.getAttribute('data-account-id')!);
    event.dataTransfer.effectAllowed = 'move';
  };
  const onOver = (event: DragEvent): void => {
    const row = rowOf(event);
    if (!row || !carries(event)) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
    if (!row.hasAttribute('data-drop-target')) {
      clearMarks();
      row.setAttribute('data-drop-target', '');
    }
  };
  const onLeave = (event: DragEvent): void => {
    const row = rowOf(event);
    if (row && !(event.relatedTarget instanceof Node && row.contains(event.relatedTarget))) row.removeAttribute('data-drop-target');
  };
  const onDrop = (event: DragEvent): void => {
    const row = rowOf(event);
    clearMarks();
    if (!row || !carries(event)) return;
    event.preventDefault();
    const id = event.dataTransfer!.getData(ACCOUNT_DRAG_TYPE);
    const target = row.getAttribute('data-account-id')!;
    if (!id || id === target) return;
    const trigger = doc.createElement('button');
    trigger.type = 'button';
    trigger.hidden = true;
    trigger.setAttribute('data-action', 'settings.account.dropOn');
    trigger.setAttribute('data-account-id', id);
    trigger.setAttribute('data-target-account-id', target);
    row.append(trigger);
    trigger.click();
    trigger.remove();
  };
  root.addEventListener('dragstart', onStart as EventListener);
  root.addEventListener('dragover', onOver as EventListener);
  root.addEventListener('dragleave', onLeave as EventListener);
  root.addEventListener('drop', onDrop as EventListener);
  root.addEventListener('dragend', clearMarks);
  return () => {
    root.removeEventListener('dragstart', onStart as EventListener);
    root.removeEventListener('dragover', onOver as EventListener);
    root.removeEventListener('dragleave', onLeave as EventListener);
    root.removeEventListener('drop', onDrop as EventListener);
    root.removeEventListener('dragend', clearMarks);
  };
}
