// The keyboard follows the attachment viewers: a preview or an attached message opened from its
// button takes the focus (scrolled into view, since it is drawn below the list), and closing it
// gives the focus back to the button that opened it. Only a viewer the user opened takes the
// focus: one drawn again by a redraw or a remount leaves it where it is. A confirmed removal
// takes its question away (and opens the rewritten copy): its outcome then takes the focus.
import { microtaskBatch } from '../../behaviours/batch';
import { safeQuery } from '../../dom/selector';

const OPENERS = '[data-action="attachment.preview"], [data-action="attachment.openMessage"]';
const VIEWERS = '[data-role="attachment-preview"], [data-role="attached-message"]';
const CONFIRM_REMOVAL = '[data-action="message.confirmRemoveAttachments"]';
const REMOVAL_OUTCOME = '[data-role="attachment-removal"]:not([data-status="pending"])';

const keyOf = (viewer: Element): string => `${viewer.getAttribute('data-role')}\n${viewer.getAttribute('data-attachment-id') ?? ''}`;

const selectorOf = (opener: Element): string =>
  `[data-action="${opener.getAttribute('data-action')}"][data-attachment-id="${(opener.getAttribute('data-attachment-id') ?? '').replace(/["\\]/g, '\\$&')}"]`;

/** Installs the behaviour on the mail view; answers the detach. Main thread only. */
export function startViewerFocus(root: HTMLElement): () => void {
  const doc = root.ownerDocument;
  // The opener clicked last, until its viewer shows.
  let opening: string | null = null;
  // The viewer shown, the opener the focus goes back to, and whether it still has to be scrolled
  // to once loaded (while loading it is too short to be brought to the top).
  let shown: { key: string; opener: string; loading: boolean } | null = null;

  const focusLost = (): boolean => {
    const active = doc.activeElement;
    return active === null || active === doc.body || !active.isConnected;
  };

  // A removal confirmed, until its outcome shows, and whether the user has pressed a key or the
  // pointer since. The screen may have put the focus it lost on a list row meanwhile (the agent's
  // answer can take longer than the screen's own rescue): the outcome still takes it then, unless
  // the user has moved on.
  let removing = false;
  let userActed = false;
  const onUserAct = (): void => {
    if (removing) userActed = true;
  };

  // Scrolled in the next frame: the dock around the list settles its size in microtasks after a
  // redraw, and a scroll made before would be undone by it.
  const scrollTo = (el: HTMLElement, block: ScrollLogicalPosition): void => {
    const view = doc.defaultView;
    if (view) view.requestAnimationFrame(() => el.isConnected && el.scrollIntoView({ block }));
  };
  const show = (el: HTMLElement, block: ScrollLogicalPosition): void => {
    el.focus({ preventScroll: true });
    scrollTo(el, block);
  };

  const settle = (): void => {
    const outcome = removing ? root.querySelector(REMOVAL_OUTCOME) : null;
    if (outcome instanceof HTMLElement) {
      removing = false;
      if (focusLost() || !userActed) show(outcome, 'nearest');
    }
    const viewer = root.querySelector(VIEWERS);
    const busy = viewer?.getAttribute('aria-busy') === 'true';
    if (viewer instanceof HTMLElement && opening !== null && (shown === null || shown.key !== keyOf(viewer))) {
      shown = { key: keyOf(viewer), opener: opening, loading: busy };
      opening = null;
      show(viewer, 'start');
      return;
    }
    if (viewer instanceof HTMLElement && shown?.key === keyOf(viewer)) {
      if (shown.loading && !busy) {
        shown.loading = false;
        if (viewer.contains(doc.activeElement)) scrollTo(viewer, 'start');
      }
      return;
    }
    if (shown !== null && (viewer === null || keyOf(viewer) !== shown.key)) {
      const back = shown.opener;
      shown = null;
      // Only a focus the closing took away comes back; a user who moved on keeps theirs.
      const target = focusLost() ? safeQuery(root, back) : null;
      if (target instanceof HTMLElement) target.focus({ preventScroll: true });
    }
  };
  const later = microtaskBatch(settle);
  const onClick = (event: Event): void => {
    const opener = event.target instanceof Element ? event.target.closest(OPENERS) : null;
    if (opener && root.contains(opener)) opening = selectorOf(opener);
    if (event.target instanceof Element && event.target.closest(CONFIRM_REMOVAL)) {
      removing = true;
      userActed = false;
    }
  };
  const observer = new MutationObserver(later);
  // An outcome may replace the pending note in place, and a viewer ends loading in place: their
  // attributes change, not always the children.
  observer.observe(root, { childList: true, subtree: true, attributes: true, attributeFilter: ['data-status', 'aria-busy'] });
  root.addEventListener('click', onClick, true);
  doc.addEventListener('keydown', onUserAct, true);
  doc.addEventListener('pointerdown', onUserAct, true);
  return () => {
    observer.disconnect();
    root.removeEventListener('click', onClick, true);
    doc.removeEventListener('keydown', onUserAct, true);
    doc.removeEventListener('pointerdown', onUserAct, true);
  };
}
