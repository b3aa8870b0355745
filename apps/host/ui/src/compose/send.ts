// Sending now: each copy through the mail transport. A copy that fails because the server was
// unreachable waits in the page's outbox (and as a local draft in the agent, so a restart of the
// page still finds it); any other failure stops the send, and the composition keeps only the
// recipients not yet served, so that nobody receives a copy twice.
import { serverUnreachable } from '../agent/connection-errors';
import type { OutgoingMessage } from '../agent/mail-types';
import { errorText } from '../core/errors';
import { copiesOf } from './individual';
import type { ComposeAccount, ComposeFields } from './fields';
import { outgoingMessage } from './outgoing';

export interface DraftRecord {
  id: string;
  fields: ComposeFields;
  updatedAt: string;
}

export interface SendDeps {
  sendMessage(accountId: string, message: OutgoingMessage): Promise<{ messageId: string }>;
  saveDraft(record: DraftRecord): Promise<void>;
  removeDraft(id: string): Promise<void>;
  newId(kind: string): string;
  now(): Date;
}

export interface OutboxEntry {
  id: string;
  accountId: string;
  message: OutgoingMessage;
  createdAt: string;
  attempts: number;
  lastError: string;
  /** The local draft that keeps this copy across a restart of the page. */
  draftId: string;
}

/** Raised when the server refused a copy: the composition stays open with `remaining`. */
export class SendRefusedError extends Error {
  override readonly name = 'SendRefusedError';
  constructor(
    message: string,
    readonly remaining: ComposeFields,
  ) {
    super(message);
  }
}

/** The page's outbox: in memory, in creation order. */
export class Outbox {
  private entries: OutboxEntry[] = [];
  private retrying = false;

  constructor(private readonly deps: SendDeps) {}

  list(): readonly OutboxEntry[] {
    return this.entries.map((e) => ({ ...e }));
  }

  async queue(fields: ComposeFields, message: OutgoingMessage, error: string): Promise<void> {
    const draftId = this.deps.newId('draft');
    const createdAt = this.deps.now().toISOString();
    this.entries.push({ id: this.deps.newId('outbox'), accountId: fields.accountId, message, createdAt, attempts: 0, lastError: error, draftId });
    try {
      await this.deps.saveDraft({ id: draftId, fields, updatedAt: createdAt });
    } catch {
      // The copy still waits in the outbox for this page's life.
    }
  }

  /** The user resumed that draft: its copy no longer waits here. */
  dropDraft(draftId: string): void {
    this.entries = this.entries.filter((e) => e.draftId !== draftId);
  }

  /**
   * Sends every waiting copy again, oldest first. A success removes the entry and its draft; an
   * unreachable server counts an attempt; a refusal leaves the outbox (the draft stays) and is
   * reported with its text.
   */
  async retry(onRefused: (error: string) => void): Promise<void> {
    if (this.retrying) return;
    this.retrying = true;
    try {
      for (const entry of [...this.entries]) {
        if (!this.entries.includes(entry)) continue;
        try {
          await this.deps.sendMessage(entry.accountId, entry.message);
          this.entries = this.entries.filter((e) => e !== entry);
          await this.deps.removeDraft(entry.draftId).catch(() => undefined);
        } catch (error) {
          if (serverUnreachable(error)) {
            entry.attempts += 1;
            entry.lastError = errorText(error);
          } else {
            this.entries = this.entries.filter((e) => e !== entry);
            onRefused(errorText(error));
          }
        }
      }
    } finally {
      this.retrying = false;
    }
  }
}

/**
 * Sends the copies of a message. Answers "queued" when a copy waits in the outbox, else "sent".
 * Throws SendRefusedError at the first refused copy.
 */
export async function sendNow(fields: ComposeFields, account: ComposeAccount, deps: SendDeps, outbox: Outbox): Promise<'sent' | 'queued'> {
  const copies = copiesOf(fields);
  let queued = false;
  for (let i = 0; i < copies.length; i++) {
    const copy = copies[i]!;
    const message = outgoingMessage(copy, account);
    try {
      await deps.sendMessage(fields.accountId, message);
    } catch (error) {
      if (serverUnreachable(error)) {
        queued = true;
        await outbox.queue(copy, message, errorText(error));
        continue;
      }
      throw new SendRefusedError(errorText(error), remainingAfter(fields, copies, i));
    }
  }
  return queued ? 'queued' : 'sent';
}

// After copies before `index` left: an individual send keeps the recipients not yet served.
function remainingAfter(fields: ComposeFields, copies: readonly ComposeFields[], index: number): ComposeFields {
  if (!fields.sendIndividually || index === 0) return fields;
  return { ...fields, to: copies.slice(index).flatMap((c) => c.to), cc: [], bcc: [] };
}
