// The keyboard following the user to what a hand-off shows next (a new mailbox after an account
// was added): the control is focused once drawn, unless the user has gone on elsewhere meanwhile.
// Main thread only.

/** How long a hand-off waits for its control to be drawn. */
export const FOCUS_FOLLOW_WAIT_MS = 10_000;

const REGION = 'main, [role="main"]';

/**
 * Whether the focus is where nobody put it on purpose: nowhere, on the body, on a main region (where
 * a closed dialog leaves it when its opener is gone), or on something gone or hidden.
 */
export function focusIsFree(doc: Document): boolean {
  const active = doc.activeElement;
  if (!active || active === doc.body || active === doc.documentElement || !active.isConnected) return true;
  return active.matches(REGION) || active.closest('[hidden], [inert]') !== null;
}

function shown(el: Element): boolean {
  return el.isConnected && el.getClientRects().length > 0 && !el.closest('[hidden], [inert]');
}

/**
 * Focuses what `find` answers once it is drawn and shown, checking at each animation frame for at
 * most `waitMs`. The focus may stay meanwhile where the hand-off found it (on the control of a
 * layer about to be taken away); once it moves anywhere else but a free place, the user has gone
 * on and the wait ends. Answers the function that stops the wait.
 */
export function focusWhenDrawn(doc: Document, find: () => Element | null, waitMs = FOCUS_FOLLOW_WAIT_MS): () => void {
  const view = doc.defaultView;
  const until = Date.now() + waitMs;
  const start = doc.activeElement;
  let frame = 0;
  let stopped = false;
  const step = (): void => {
    if (stopped || (doc.activeElement !== start && !focusIsFree(doc))) return;
    const target = find();
    if (target instanceof HTMLElement && shown(target)) {
      target.focus();
      return;
    }
    if (Date.now() < until && view) frame = view.requestAnimationFrame(step);
  };
  step();
  return () => {
    stopped = true;
    view?.cancelAnimationFrame(frame);
  };
}
