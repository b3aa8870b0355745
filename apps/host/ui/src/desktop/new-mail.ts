// New mail in the watched inboxes, announced in one notification per account and batch: the
// first new message starts a 1.5 s batch; muted conversations are marked read at once and never
// announced; with `vipOnly` only VIP senders count.
import type { Texts } from '../frame/texts-type';
import { normalizeAddress } from '../mail/list/address';
import { readMuted, readVipSenders } from '../mail/list/personal';
import type { SettingsRecord } from '../settings/record';
import type { DesktopNotice, NotificationOptions } from './notifier';

export const NEW_MAIL_BATCH_MS = 1_500;

/** A message as a "message-added" change carries it. */
export interface AddedMessage {
  id: string;
  subject?: string;
  from?: string;
  seen?: boolean;
  messageId?: string;
  inReplyTo?: string;
  references?: readonly string[];
}

export interface NewMailDeps {
  texts(): Texts;
  getSettings(): Promise<SettingsRecord>;
  /** The options that apply now, or null when nothing may be shown. */
  options(settings: SettingsRecord | null): NotificationOptions | null;
  markSeen(accountId: string, messageId: string): Promise<unknown>;
  show(notice: DesktopNotice, options: NotificationOptions): void;
  after(ms: number, run: () => void): () => void;
}

/** The added message of a change, or null for other changes. */
export function addedMessage(change: unknown): AddedMessage | null {
  if (typeof change !== 'object' || change === null) return null;
  const c = change as Record<string, unknown>;
  const m = c['message'] as Record<string, unknown> | undefined;
  if (c['type'] !== 'message-added' || typeof m !== 'object' || m === null || typeof m['id'] !== 'string') return null;
  return m as unknown as AddedMessage;
}

const idsOf = (m: AddedMessage): string[] => [m.messageId, m.inReplyTo, ...(Array.isArray(m.references) ? m.references : [])].filter((v): v is string => typeof v === 'string' && v !== '');

const senderAddress = (from: string | undefined): string => normalizeAddress(/<([^<>]*)>/.exec(from ?? '')?.[1] ?? from ?? '');

/** The notice for a batch of one account's messages. */
export function newMailNotice(texts: Texts, accountId: string, accountName: string, batch: readonly AddedMessage[], previews: boolean): DesktopNotice {
  const tag = `${accountId}|INBOX`;
  // A message without a subject is still news: it is announced as the list shows it.
  const subject = batch[0]!.subject?.trim() ? batch[0]!.subject! : texts.t('readingPane.noSubject');
  if (batch.length === 1 && previews) return { tag, title: subject, body: batch[0]!.from ?? '' };
  return {
    tag,
    // One message without its preview is counted too: "1 nouveau message", not "1 nouveaux messages".
    title: texts.plural('notifications.newMail.titleMultiple', batch.length),
    body: texts.t('notifications.newMail.bodyMultiple', { folderName: accountName }),
  };
}

export interface NewMailWatch {
  /** Hands one change of an account's inbox. */
  change(accountId: string, accountName: string, change: unknown): void;
  /** Forgets an account's batch (account removed). */
  forget(accountId: string): void;
  stop(): void;
}

export function startNewMailWatch(deps: NewMailDeps): NewMailWatch {
  const seen = new Set<string>();
  const batches = new Map<string, { name: string; messages: AddedMessage[]; cancel: () => void }>();

  const send = async (accountId: string): Promise<void> => {
    const batch = batches.get(accountId);
    batches.delete(accountId);
    if (!batch) return;
    const settings = await deps.getSettings().catch(() => null);
    const options = deps.options(settings);
    if (!options) return;
    const vipOnly = (settings?.['notifications'] as Record<string, unknown> | undefined)?.['vipOnly'] === true;
    const vips = new Set(readVipSenders((settings?.['sorting'] as Record<string, unknown> | undefined)?.['vipSenders']));
    const kept = vipOnly ? batch.messages.filter((m) => vips.has(senderAddress(m.from))) : batch.messages;
    if (kept.length === 0) return;
    deps.show(newMailNotice(deps.texts(), accountId, batch.name, kept, options.previews), options);
  };

  const arrive = async (accountId: string, accountName: string, message: AddedMessage): Promise<void> => {
    const settings = await deps.getSettings().catch(() => null);
    const muted = new Set(readMuted((settings?.['conversations'] as Record<string, unknown> | undefined)?.['muted']));
    if (idsOf(message).some((id) => muted.has(id))) {
      await deps.markSeen(accountId, message.id).catch(() => undefined);
      return;
    }
    const batch = batches.get(accountId);
    if (batch) {
      batch.messages.push(message);
      return;
    }
    batches.set(accountId, { name: accountName, messages: [message], cancel: deps.after(NEW_MAIL_BATCH_MS, () => void send(accountId).catch(() => undefined)) });
  };

  return {
    change(accountId, accountName, change) {
      const message = addedMessage(change);
      const key = message ? `${accountId}\u0000${message.id}` : '';
      if (!message || message.seen === true || seen.has(key)) return;
      seen.add(key);
      void arrive(accountId, accountName, message).catch(() => undefined);
    },
    forget(accountId) {
      batches.get(accountId)?.cancel();
      batches.delete(accountId);
    },
    stop() {
      for (const b of batches.values()) b.cancel();
      batches.clear();
    },
  };
}
