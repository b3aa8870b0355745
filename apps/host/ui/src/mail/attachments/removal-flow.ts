// Removing attachments from the stored message: the raw message is read and rewritten, the new
// copy deposited into the same folder with the old one's read state, flag and tags, and only
// then is the original moved to the trash. Nothing changes unless the deposit succeeded; a failed
// move leaves both copies. The new copy is then opened.
import { removeAttachments, type RemovalTarget } from './remove';

export type RemovalStatus = 'confirm' | 'pending' | 'done' | 'nothing' | 'protected' | 'error' | 'partial';

export interface RemovalState {
  status: RemovalStatus;
  /** The one attachment removed, or null for all. */
  attachmentId: string | null;
}

export interface RemovalDeps {
  getRawMessage(accountId: string, messageId: string): Promise<Uint8Array>;
  /** True when the message was deposited. */
  deposit(accountId: string, folder: string, message: { raw: Uint8Array; seen: boolean; flagged: boolean; tags: string[] }): Promise<boolean>;
  moveMessage(accountId: string, messageId: string, destFolder: string): Promise<void>;
  /** The account's trash folder, or null. */
  trashOf(accountId: string): Promise<string | null>;
  /** Whether a message of this folder may have its attachments removed. */
  removable(accountId: string, folder: string): Promise<boolean>;
  /** The text of the notice parts. */
  notice(): string;
  now(): Date;
  /** Reloads the list and opens the rewritten copy, which then shows `outcome`. */
  openCopy(copy: { accountId: string; folder: string; headerMessageId: string; previousId: string }, outcome: RemovalState): Promise<void>;
  /** The outcome a newly opened message carries from the removal that made it, or null. */
  carried(accountId: string, messageId: string): RemovalState | null;
}

export interface RemovalInput {
  accountId: string;
  messageId: string;
  folder: string;
  seen: boolean;
  flagged: boolean;
  tags: readonly string[];
  headerMessageId: string;
  target: RemovalTarget;
  attachmentId: string | null;
}

export async function removeAttachmentsFlow(deps: RemovalDeps, input: RemovalInput): Promise<RemovalStatus> {
  const { accountId, messageId, folder } = input;
  let raw: Uint8Array;
  let trash: string | null;
  try {
    raw = await deps.getRawMessage(accountId, messageId);
    trash = await deps.trashOf(accountId);
  } catch {
    return 'error';
  }
  if (trash === null || folder === '') return 'error';
  const result = removeAttachments(raw, input.target, deps.notice(), deps.now());
  if (result.status !== 'removed') return result.status;
  try {
    if (!(await deps.deposit(accountId, folder, { raw: result.raw, seen: input.seen, flagged: input.flagged, tags: [...input.tags] }))) return 'error';
  } catch {
    return 'error';
  }
  try {
    await deps.moveMessage(accountId, messageId, trash);
  } catch {
    return 'partial';
  }
  await deps
    .openCopy({ accountId, folder, headerMessageId: input.headerMessageId, previousId: messageId }, { status: 'done', attachmentId: input.attachmentId })
    .catch(() => undefined);
  return 'done';
}
