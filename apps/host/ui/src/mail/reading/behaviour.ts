// The reading pane's behaviours on the live document. The find bar: it takes the focus when it
// opens; typing restarts the search, Enter and Shift+Enter step through the matches, Escape
// closes; after each redraw the current mark is scrolled into view, inside the body frame once it
// has loaded. The "more" menu closes when one of its commands is chosen or on Escape. Main thread
// only.
import type { ReadingController } from './controller';

const FIELD = '[data-role="message-find"] input[name="messageFind"]';
const CURRENT = 'mark[data-quillane-find="current"]';
const REPLY_FORM = 'form[data-role="quick-reply"]';
const REPLY_MODE = 'input[name="quickReplyMode"]';

// The quick reply form an event came from (its text area or its choice of answering all).
function quickReplyOf(e: Event): { form: HTMLFormElement; body: HTMLTextAreaElement } | null {
  const el = e.target instanceof Element ? e.target : null;
  const form = el?.closest<HTMLFormElement>(REPLY_FORM);
  const body = form?.querySelector<HTMLTextAreaElement>('textarea[name="quickReplyBody"]');
  return form && body && (el === body || el!.matches(REPLY_MODE)) ? { form, body } : null;
}

export function startReadingBehaviour(root: HTMLElement, reading: Pick<ReadingController, 'findInput' | 'findStep' | 'quickReplyInput' | 'getModel' | 'subscribe' | 'actions'>): () => void {
  const doc = root.ownerDocument;
  const view = doc.defaultView;
  const fieldOf = (e: Event): HTMLInputElement | null => (e.target instanceof Element && e.target.matches(FIELD) ? (e.target as HTMLInputElement) : null);
  const messageOf = (el: Element): string => el.getAttribute('data-message-id') ?? '';

  const onInput = (e: Event): void => {
    const field = fieldOf(e);
    if (field) reading.findInput(messageOf(field), field.value);
    const reply = quickReplyOf(e);
    if (reply) reading.quickReplyInput(messageOf(reply.form), reply.body.value, reply.form.querySelector<HTMLInputElement>(`${REPLY_MODE}:checked`)?.value === 'replyAll');
  };
  const onKey = (e: Event): void => {
    const k = e as KeyboardEvent;
    // Ctrl+Enter in the quick reply sends it, as in the composer.
    const reply = quickReplyOf(e);
    if (reply && k.key === 'Enter' && (k.ctrlKey || k.metaKey)) {
      k.preventDefault();
      reply.form.requestSubmit();
      return;
    }
    const menu = e.target instanceof Element ? e.target.closest<HTMLDetailsElement>('details[data-role="reading-more"]') : null;
    if (menu?.open && k.key === 'Escape') {
      k.preventDefault();
      menu.open = false;
      menu.querySelector('summary')?.focus();
      return;
    }
    const field = fieldOf(e);
    if (!field) return;
    if (k.key === 'Enter') {
      k.preventDefault();
      reading.findInput(messageOf(field), field.value);
      reading.findStep(messageOf(field), k.shiftKey ? -1 : 1);
    } else if (k.key === 'Escape') {
      k.preventDefault();
      const close = field.closest('[data-role="message-find"]')?.querySelector<HTMLElement>('[data-action="message.find.close"]');
      close?.click();
    }
  };

  // The current mark: in the text body, or in the frame's document once it is there. The focus
  // stays in the find field while it is being typed in; a step from a button moves it to the mark.
  const reveal = (): void => {
    const pane = root.querySelector('[data-component="reading-pane"]');
    if (!pane) return;
    const field = pane.querySelector<HTMLInputElement>(FIELD);
    const typing = field !== null && doc.activeElement === field;
    const show = (mark: HTMLElement): void => {
      mark.scrollIntoView({ block: 'center' });
      if (!typing && field) mark.focus({ preventScroll: true });
    };
    const own = pane.querySelector<HTMLElement>(`[data-role="message-text-body"] ${CURRENT}`);
    if (own) return show(own);
    const frame = pane.querySelector<HTMLIFrameElement>('iframe[data-role="message-html-body"][data-find-current]');
    if (!frame) return;
    const inFrame = (): void => {
      const mark = frame.contentDocument?.querySelector<HTMLElement>(CURRENT);
      if (mark) show(mark);
    };
    if (frame.contentDocument?.readyState === 'complete' && frame.contentDocument.querySelector(CURRENT)) inFrame();
    else frame.addEventListener('load', inFrame, { once: true });
  };
  const afterDraw = (run: () => void): void => void view?.requestAnimationFrame(() => view.requestAnimationFrame(run));
  let last: { query: string; current: number } | null = null;
  const stop = reading.subscribe((s) => {
    const find = s.phase === 'open' ? s.find : null;
    if (find === last) return;
    const opened = last === null && find !== null;
    last = find;
    if (opened) afterDraw(() => root.querySelector<HTMLInputElement>(FIELD)?.focus());
    else if (find && find.query.trim() !== '') afterDraw(reveal);
  });
  const onClick = (e: Event): void => {
    const item = e.target instanceof Element ? e.target.closest('[data-role="reading-more"] [role="menuitem"]') : null;
    const menu = item?.closest<HTMLDetailsElement>('details[data-role="reading-more"]');
    if (!menu) return;
    menu.open = false;
    // The item holding the focus is hidden with the menu: the focus goes back to the menu's button,
    // as with Escape, unless the item's action already took it elsewhere.
    if (menu.contains(doc.activeElement)) menu.querySelector('summary')?.focus({ preventScroll: true });
  };

  root.addEventListener('input', onInput);
  root.addEventListener('keydown', onKey);
  root.addEventListener('click', onClick);
  return () => {
    stop();
    root.removeEventListener('click', onClick);
    root.removeEventListener('input', onInput);
    root.removeEventListener('keydown', onKey);
  };
}
