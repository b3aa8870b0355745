import { startLostFocus } from '../../socle/lost-focus';
import { canTakeFocus } from '../../socle/focus-places';
import { isVisible } from '../../socle/visibility';

// The mail screen's places for the kit's lost-focus rule: when a redraw takes the focused control
// away (the reading pane's button of a message just deleted or moved, the composer's "Envoyer"
// once the message has left, the undo offer once taken, the "Répondre" of a pane the composer now
// covers, the "Nouveau message" that the composer's own bar replaces), the focus goes to what the
// screen now shows: the composer's first field to fill, else the open row, else the list; and the
// list hands it to the row opened next (a deletion opens the next message only once the list has
// been read again). Elsewhere (the folder editor, dialogs) the control's owner gives the focus back
// itself, and the page's rule is the last resort.

const COMPOSE = 'form[data-form="compose"]:not([data-motion])';
// Where a control may be taken away under the keyboard by the screen's own redraws.
const WATCHED = '[data-component="reading-pane"], .app-compose-bar, form[data-form="compose"], .ql-undo, [data-component="message-list"]';
const OPEN_ROW = '[data-component="message-row"][data-message-id][aria-selected="true"]';
const LIST = '[data-role="message-list"]';
const LIST_PLACES = [OPEN_ROW, '[data-component="message-row"][data-message-id][tabindex="0"]', LIST];

/** Where the focus goes when the control holding it is gone. */
function nextPlace(root: Element): HTMLElement | null {
  const form = root.querySelector(COMPOSE);
  if (form && isVisible(form)) {
    const to = form.querySelector('input[name="to"]');
    if (to instanceof HTMLInputElement && canTakeFocus(root, to) && to.value.trim() === '') return to;
    const body = form.querySelector('[data-role="body-html"], [data-role="body-text"]');
    if (canTakeFocus(root, body)) return body;
  }
  for (const selector of LIST_PLACES) {
    const el = root.querySelector(selector);
    if (canTakeFocus(root, el)) return el;
  }
  return null;
}

/** Watches `root` (the mail view) until the returned function is called. Main thread only. */
export function startFocusRescue(root: HTMLElement): () => void {
  const doc = root.ownerDocument;
  // The list took the focus while no row was open: the row opened next takes it over.
  const handOver = new MutationObserver(() => {
    const list = doc.activeElement;
    if (!(list instanceof HTMLElement) || !list.matches(LIST) || !root.contains(list)) {
      handOver.disconnect();
      return;
    }
    const row = root.querySelector(OPEN_ROW);
    if (!canTakeFocus(root, row)) return;
    handOver.disconnect();
    row.focus({ preventScroll: true });
  });
  const stop = startLostFocus(root, {
    watched: WATCHED,
    place: () => nextPlace(root),
    placed: (el) => {
      if (el.matches(LIST)) handOver.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ['aria-selected', 'hidden'] });
    },
  });
  return () => {
    handOver.disconnect();
    stop();
  };
}
