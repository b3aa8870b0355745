// The listed summary of the open message, so that the message actions decide what they
// offer without fetching the message a second time.
import type { MessageSummary } from '../../agent/mail-types';
import type { ScreenContext } from '../screen/slots';

export function listedSummary(context: ScreenContext, accountId: string, messageId: string): MessageSummary | null {
  const inbox = context.mailbox.getModel().inbox;
  if (inbox.phase !== 'mail') return null;
  return (inbox.messages as ReadonlyArray<MessageSummary & { accountId?: string }>).find((m) => m.id === messageId && (m.accountId ?? accountId) === accountId) ?? null;
}
