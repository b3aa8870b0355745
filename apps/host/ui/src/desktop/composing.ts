// Whether the user is composing, as the shell's updater wants to know: exactly while a compose
// form is in the document. Sent once at start and on every change; failures are ignored.

const COMPOSE_FORM = 'form[data-form="compose"]';

export interface ComposingWatch {
  composing(): boolean;
  stop(): void;
}

/** `send` gets each new state; `onChange` too (after `send`), for those that follow composition. */
export function watchComposing(doc: Document, send: (composing: boolean) => void, onChange: (composing: boolean) => void = () => undefined): ComposingWatch {
  let last: boolean | null = null;
  const check = (): void => {
    const now = doc.querySelector(COMPOSE_FORM) !== null;
    if (now === last) return;
    last = now;
    try {
      send(now);
    } catch {
      // The shell may be gone; the page goes on.
    }
    onChange(now);
  };
  const View = doc.defaultView?.MutationObserver;
  const observer = View ? new View(check) : null;
  observer?.observe(doc.documentElement, { childList: true, subtree: true });
  check();
  return {
    composing: () => last === true,
    stop: () => observer?.disconnect(),
  };
}
