// The listed summaries of the open message and of its row, so that the message actions decide
// what they offer without fetching the message a second time.
import type { MessageSummary } from '../../agent/mail-types';
import type { ScreenContext } from '../screen/slots';

type Listed = MessageSummary & { accountId?: string };

export function listedSummary(context: ScreenContext, accountId: string, messageId: string): MessageSummary | null {
  const inbox = context.mailbox.getModel().inbox;
  if (inbox.phase !== 'mail') return null;
  return (inbox.messages as readonly Listed[]).find((m) => m.id === messageId && (m.accountId ?? accountId) === accountId) ?? null;
}

/** The folder a listed message lies in: its own, else the folder shown for its account. */
export const folderOfListed = (context: ScreenContext, accountId: string, m: MessageSummary | null): string =>
  typeof m?.folder === 'string' && m.folder !== '' ? m.folder : context.mailbox.folderOf(accountId);

/** The members of a listed row (one message, or a conversation), as listed, with their accounts. */
export function rowMembers(context: ScreenContext, rowId: string): Array<MessageSummary & { accountId: string; folder: string }> {
  const row = context.list.rows().find((r) => r.id === rowId);
  if (!row) return [];
  return row.messageIds.flatMap((id) => {
    const target = context.resolve(id);
    const m = target ? listedSummary(context, target.accountId, target.messageId) : null;
    return target && m ? [{ ...m, accountId: target.accountId, folder: folderOfListed(context, target.accountId, m) }] : [];
  });
}
