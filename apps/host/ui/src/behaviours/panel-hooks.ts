import { safeQuery } from '../dom/selector';
import { microtaskBatch } from './batch';

// Small document behaviours that hand things to the frame or a controller.

/** Every input in `[data-role="contact-search"]` hands its value to the contacts search. */
export function startContactSearch(root: Element, search: (text: string) => void): () => void {
  const onInput = (event: Event): void => {
    const el = event.target;
    if ((el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) && el.closest('[data-role="contact-search"]')) search(el.value);
  };
  root.addEventListener('input', onInput);
  return () => root.removeEventListener('input', onInput);
}

/**
 * A click, Enter or Space on a message reference of an add-on panel reveals the message in the
 * mail view; the mail panel is shown when the reveal answered true or failed.
 */
export function startMessageReferences(
  root: Element,
  reveal: (messageId: string, folder: string) => Promise<boolean>,
  showMail: () => void,
): () => void {
  const activate = (event: Event): void => {
    if (event instanceof KeyboardEvent && event.key !== 'Enter' && event.key !== ' ') return;
    const ref = event.target instanceof Element ? event.target.closest('[data-addon-panel] [data-message-ref]') : null;
    const folder = ref?.getAttribute('data-message-folder');
    const id = ref?.getAttribute('data-message-ref');
    if (!ref || !root.contains(ref) || folder === null || folder === undefined || !id) return;
    event.preventDefault();
    reveal(id, folder).then((shown) => { if (shown) showMail(); }, () => showMail());
  };
  root.addEventListener('click', activate);
  root.addEventListener('keydown', activate);
  return () => {
    root.removeEventListener('click', activate);
    root.removeEventListener('keydown', activate);
  };
}

/**
 * After leaving a message for the list, focus goes to the remembered control or the message row,
 * else from a stray list position to the selected row.
 */
export function startBackFocus(mailView: Element): () => void {
  let messageId: string | null = null;
  let selector: string | null = null;
  let moving = false;
  // Focus moved here does not count as the user's next focus change.
  const focusQuietly = (el: HTMLElement): void => {
    moving = true;
    try {
      el.focus({ preventScroll: true });
    } finally {
      moving = false;
    }
  };
  const visible = (el: Element | null): el is HTMLElement => el instanceof HTMLElement && el.getClientRects().length > 0;
  const settle = (): void => {
    const doc = mailView.ownerDocument;
    let target: Element | null = null;
    if (selector) target = safeQuery(mailView, selector);
    if (!visible(target) && messageId !== null) {
      target = [...mailView.querySelectorAll('li[data-component="message-row"]')].find((r) => r.getAttribute('data-message-id') === messageId) ?? null;
    }
    const used = selector !== null || messageId !== null;
    selector = null;
    messageId = null;
    if (used && visible(target)) {
      focusQuietly(target);
      return;
    }
    const active = doc.activeElement;
    const list = active?.closest('[data-role="messages-pane-scroll"], [data-component="message-list"]');
    const row = active?.closest('li[data-component="message-row"]');
    const selected = mailView.querySelector('li[data-component="message-row"][aria-selected="true"]');
    if (list && mailView.contains(list) && visible(selected) && row !== selected) focusQuietly(selected);
  };
  const batched = microtaskBatch(settle);
  const later = (): void => {
    if (!moving) batched();
  };
  const onClick = (event: Event): void => {
    const el = event.target instanceof Element ? event.target : null;
    const back = el?.closest('[data-role="back-to-list"]');
    if (back) messageId = back.getAttribute('data-message-id');
    const marked = el?.closest('[data-back-focus]');
    if (marked) selector = marked.getAttribute('data-back-focus');
  };
  const observer = new MutationObserver(later);
  observer.observe(mailView, { childList: true, subtree: true });
  mailView.addEventListener('click', onClick, true);
  mailView.addEventListener('focusin', later);
  return () => {
    observer.disconnect();
    mailView.removeEventListener('click', onClick, true);
    mailView.removeEventListener('focusin', later);
  };
}
