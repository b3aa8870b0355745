// What the agent's sendMessage receives for one composed message. Pure.
import type { OutgoingMessage } from '../agent/mail-types';
import { isExchange, type ComposeAccount, type ComposeFields } from './fields';
import { sanitiseRichText } from './sanitise';

/** The sender: the identity address that is `fromAddress`, else the account's own address. */
export function senderOf(fields: ComposeFields, account: ComposeAccount): { address: string; name: string } {
  const wanted = fields.fromAddress?.toLowerCase();
  const alias = wanted ? account.aliases.find((a) => a.address.toLowerCase() === wanted) : undefined;
  const name = account.fromName || account.displayName;
  // An alias with a name of its own sends under it, as the From choice shows it.
  return alias ? { address: alias.address, name: alias.name || name } : { address: account.email, name };
}

export function outgoingMessage(fields: ComposeFields, account: ComposeAccount): OutgoingMessage {
  const m: OutgoingMessage = { from: senderOf(fields, account) };
  if (account.replyTo) m['replyTo'] = account.replyTo;
  m['to'] = [...fields.to];
  if (fields.cc.length > 0) m['cc'] = [...fields.cc];
  if (fields.bcc.length > 0) m['bcc'] = [...fields.bcc];
  m['subject'] = fields.subject;
  if (fields.bodyText !== '') m['text'] = fields.bodyText;
  if (fields.isHtml && fields.bodyHtml !== '') m['html'] = sanitiseRichText(fields.bodyHtml).html;
  if (fields.attachments.length > 0) m.attachments = fields.attachments.map((a) => ({ ...a }));
  if (fields.inReplyTo) m['inReplyTo'] = fields.inReplyTo;
  if (fields.references.length > 0) m['references'] = [...fields.references];
  if (fields.mode === 'forward' && fields.forwardOf) m['forwardOf'] = fields.forwardOf;
  if (fields.priority) m['priority'] = fields.priority;
  if (fields.sensitivity) m['sensitivity'] = fields.sensitivity;
  if (fields.expiry) m['expiry'] = fields.expiry;
  if (fields.flagRequestAction || fields.replyBy) {
    m['flagRequest'] = { action: fields.flagRequestAction ?? null, replyBy: fields.replyBy ?? null };
  }
  if (fields.votingResponse) m['votingResponse'] = fields.votingResponse;
  if (fields.votingOptions && fields.votingOptions.length > 0 && isExchange(account)) m['votingOptions'] = [...fields.votingOptions];
  if (fields.requestReadReceipt) m['requestReadReceipt'] = true;
  if (fields.requestDeliveryReceipt) m['requestDeliveryReceipt'] = true;
  return m;
}
