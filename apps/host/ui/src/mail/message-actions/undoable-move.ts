// Moving listed messages of one account to a folder as one undoable batch: the destination's ids
// under each Message-ID are noted first, so that the undo takes back only what this move put there.
import type { MailTransport } from '../../agent/mail-types';
import { emptyBatch, idsUnder, type UndoBatch, type UndoKind } from '../actions/undo';

export interface MovePort {
  listMessages: MailTransport['listMessages'];
  moveMessages(accountId: string, messageIds: string[], destFolder: string): Promise<void>;
  offerUndo(batch: UndoBatch): void;
}

export async function moveUndoably(port: MovePort, kind: UndoKind, accountId: string, items: ReadonlyArray<{ id: string; messageId?: string | undefined; folder: string }>, to: string): Promise<void> {
  const batch = emptyBatch(kind);
  for (const m of items) {
    if (!m.messageId) continue;
    const present = await idsUnder(port, accountId, to, m.messageId).catch(() => []);
    batch.moves.push({ accountId, messageId: m.messageId, from: m.folder, to, present });
  }
  await port.moveMessages(accountId, items.map((m) => m.id), to);
  port.offerUndo(batch);
}
