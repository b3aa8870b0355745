// Mail tips: what the mail server says about the recipients (unknown, full, away, restricted,
// moderated, limited in size). The mail transport cleans the agent's answer; the texts stay text,
// which the views escape like any other. Pure but for the race against time.
import type { MailTip } from '../../agent/mail-types';

export interface MailTips {
  invalid: string[];
  mailboxFull: string[];
  automaticReplies: { address: string; reply: string }[];
  deliveryRestricted: string[];
  moderated: string[];
  tooLarge: { address: string; maxMessageSize: number }[];
}

export const MAIL_TIPS_TIMEOUT_MS = 3_000;

/** The tips of a message of `estimatedSize` bytes, or null when there is nothing to say. */
export function mailTipsOf(tips: readonly MailTip[], estimatedSize: number): MailTips | null {
  const out: MailTips = { invalid: [], mailboxFull: [], automaticReplies: [], deliveryRestricted: [], moderated: [], tooLarge: [] };
  for (const t of tips) {
    if (t.invalidRecipient) out.invalid.push(t.address);
    if (t.mailboxFull) out.mailboxFull.push(t.address);
    if (t.automaticReply) out.automaticReplies.push({ address: t.address, reply: t.automaticReply });
    if (t.deliveryRestricted) out.deliveryRestricted.push(t.address);
    if (t.moderated) out.moderated.push(t.address);
    if (t.maxMessageSize !== undefined && t.maxMessageSize < estimatedSize) out.tooLarge.push({ address: t.address, maxMessageSize: t.maxMessageSize });
  }
  return Object.values(out).some((list) => list.length > 0) ? out : null;
}

/** The answer of `ask`, or `fallback` after `ms` or on failure. */
export function raced<T>(ask: () => Promise<T>, ms: number, fallback: T, after: (ms: number, run: () => void) => () => void): Promise<T> {
  return new Promise((resolve) => {
    const stop = after(ms, () => resolve(fallback));
    let p: Promise<T>;
    try {
      p = ask();
    } catch {
      p = Promise.resolve(fallback);
    }
    p.then(
      (v) => (stop(), resolve(v)),
      () => (stop(), resolve(fallback)),
    );
  });
}

/** Asks the server's tips for the recipients, raced against 3 s; failures and silence give none. */
export function fetchMailTips(
  ask: (recipients: string[]) => Promise<readonly MailTip[]>,
  recipients: string[],
  estimatedSize: number,
  after: (ms: number, run: () => void) => () => void,
): Promise<MailTips | null> {
  return raced(() => ask(recipients).then((tips) => mailTipsOf(tips, estimatedSize)), MAIL_TIPS_TIMEOUT_MS, null, after);
}
