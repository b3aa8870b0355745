// Live mail tips while the recipients are typed: 1 s after the last input, and only for a set of
// complete addresses not asked yet. A newer set cancels the question on its way; an answer for a set
// no longer typed is dropped.
import { splitAddress } from '../../mail/format';

export const LIVE_TIPS_DELAY_MS = 1_000;

// A local part, a domain and a last label of at least two characters; no blanks, "@", "<" or ">".
const COMPLETE = /^[^\s@<>]+@(?:[^\s@<>.]+\.)+[^\s@<>.]{2,}$/u;

/** The complete addresses among the recipients, as typed. */
export function completeAddresses(recipients: readonly string[]): string[] {
  return recipients.map((r) => splitAddress(r).address).filter((a) => COMPLETE.test(a));
}

export interface LiveTipsDeps<T> {
  ask(accountId: string, recipients: string[]): Promise<T | null>;
  /** Receives the new tips (null clears them); called only when they changed. */
  show(tips: T | null): void;
  after(ms: number, run: () => void): () => void;
}

export interface LiveTips {
  /** After each input: the composition's account and its recipients. */
  update(accountId: string, recipients: readonly string[]): void;
  /** Forgets the set and any question on its way (send, close). */
  cancel(): void;
}

export function createLiveTips<T>(deps: LiveTipsDeps<T>): LiveTips {
  let key = '';
  let stop: (() => void) | null = null;
  let shown = 'null';
  const show = (tips: T | null): void => {
    const text = JSON.stringify(tips);
    if (text === shown) return;
    shown = text;
    deps.show(tips);
  };
  const cancel = (): void => {
    stop?.();
    stop = null;
    key = '';
  };
  return {
    update(accountId, recipients) {
      const addresses = completeAddresses(recipients);
      const next = addresses.length ? [accountId, ...addresses].join('\n') : '';
      // The same set: a question still waiting waits for this input too; an asked one stands.
      if (next === key && !stop) return;
      cancel();
      key = next;
      if (next === '') return show(null);
      stop = deps.after(LIVE_TIPS_DELAY_MS, () => {
        stop = null;
        void deps.ask(accountId, addresses).then(
          (tips) => {
            if (key === next) show(tips);
          },
          () => undefined,
        );
      });
    },
    cancel() {
      cancel();
      shown = 'null';
    },
  };
}
