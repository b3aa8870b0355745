// mailto: links handed over by the shell (a link opened on the desktop, a second start): queued
// in arrival order and offered to the mail screen's composer one at a time, each as soon as it
// can take one. Main thread only; nothing here throws.
import { parseMailto } from '../mail/format';

export interface MailtoIntakeDeps {
  /** Listens to a shell event; answers the removal. */
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  /** Runs a shell command without arguments. */
  invoke(command: string): Promise<unknown>;
  /** Offers one link to the composer: true when it took it. */
  composeMailto(url: string): boolean;
  /** Brings the mail panel forward after a link was taken. */
  showMail(): void;
}

export interface MailtoIntake {
  /** Offers the waiting links again (a mail screen mounted, a composition closed). */
  flush(): void;
  /** The links not yet taken, oldest first. */
  waiting(): readonly string[];
  stop(): void;
}

export const MAILTO_EVENT = 'quillane-mailto://open';

export function startMailtoIntake(deps: MailtoIntakeDeps): MailtoIntake {
  const queue: string[] = [];
  let stopped = false;
  let unlisten: (() => void) | null = null;

  const flush = (): void => {
    while (!stopped && queue.length > 0) {
      let taken = false;
      try {
        taken = deps.composeMailto(queue[0]!);
      } catch {
        taken = false;
      }
      if (!taken) return;
      queue.shift();
      deps.showMail();
    }
  };
  const receive = (payload: unknown): void => {
    if (stopped || typeof payload !== 'string' || parseMailto(payload) === null) return;
    queue.push(payload);
    flush();
  };

  deps
    .listen(MAILTO_EVENT, receive)
    .then((off) => (stopped ? off() : (unlisten = off)))
    .catch(() => undefined);
  deps
    .invoke('take_pending_mailto')
    .then((links) => {
      if (Array.isArray(links)) for (const link of links) receive(link);
    })
    .catch(() => undefined);

  return {
    flush,
    waiting: () => [...queue],
    stop() {
      stopped = true;
      unlisten?.();
    },
  };
}
