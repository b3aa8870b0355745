// The folder editor's keys on the live mail view: Escape inside the editor or the delete question
// cancels it, and once either closes (cancelled, created, renamed or deleted) the focus goes back
// to the tool that opened it instead of being lost with the form.

const FORMS = '[data-role="folder-editor"], [data-role="folder-confirm-delete"]';
const OPENERS = ['folder.new', 'folder.rename', 'folder.delete'];
// A rename may wait on the server for a while; the focus is given back when the form goes.
const WAIT_MS = 60_000;
const STEP_MS = 50;

export function attachFolderKeys(view: HTMLElement): () => void {
  const doc = view.ownerDocument;
  const win = doc.defaultView!;
  let opener: string | null = null;
  let watch = 0;
  // Whether the user pressed a key or the pointer since the form was left, and where the focus was
  // then: a focus that only the page's own rescue moved while the form was going is taken back to
  // the tool.
  let userActed = false;
  let before: Element | null = null;
  const onUserAct = (): void => {
    userActed = true;
  };

  // Waits for the form to go, then gives the focus back when the user has not moved it.
  const follow = (): void => {
    const token = ++watch;
    userActed = false;
    before = doc.activeElement;
    const until = Date.now() + WAIT_MS;
    const step = (): void => {
      if (token !== watch) return;
      if (view.querySelector(FORMS)) {
        if (Date.now() < until) win.setTimeout(step, STEP_MS);
        return;
      }
      const active = doc.activeElement;
      if (active && active !== doc.body && view.contains(active) && (userActed || active === before)) return;
      const back = [opener, 'folder.new'].find((a) => a && view.querySelector(`[data-action="${a}"]`));
      if (back) view.querySelector<HTMLElement>(`[data-action="${back}"]`)!.focus();
    };
    win.setTimeout(step, 0);
  };

  const onClick = (event: Event): void => {
    const control = event.target instanceof Element ? event.target.closest('[data-action]') : null;
    const action = control?.getAttribute('data-action') ?? '';
    if (OPENERS.includes(action)) opener = action;
    else if (action === 'folder.cancel' || action === 'folder.confirmDelete') {
      // A deleted folder's own tools now act on its parent: back to "Nouveau dossier" then.
      if (action === 'folder.confirmDelete') opener = null;
      follow();
    }
  };
  const onSubmit = (event: Event): void => {
    if (event.target instanceof Element && event.target.matches('[data-role="folder-editor"]')) follow();
  };
  const onKey = (event: KeyboardEvent): void => {
    if (event.key !== 'Escape' || event.defaultPrevented || event.isComposing) return;
    const form = event.target instanceof Element ? event.target.closest(FORMS) : null;
    const cancel = form?.querySelector<HTMLButtonElement>('[data-action="folder.cancel"]');
    if (!cancel || cancel.disabled) return;
    event.preventDefault();
    cancel.click();
  };
  view.addEventListener('click', onClick, true);
  view.addEventListener('submit', onSubmit, true);
  view.addEventListener('keydown', onKey);
  doc.addEventListener('keydown', onUserAct, true);
  doc.addEventListener('pointerdown', onUserAct, true);
  return () => {
    watch++;
    doc.removeEventListener('keydown', onUserAct, true);
    doc.removeEventListener('pointerdown', onUserAct, true);
    view.removeEventListener('click', onClick, true);
    view.removeEventListener('submit', onSubmit, true);
    view.removeEventListener('keydown', onKey);
  };
}
