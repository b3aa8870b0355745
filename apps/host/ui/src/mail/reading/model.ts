// The reading pane's model: the message read from the agent with its body made safe by the safe
// display and its sender checked. Pure.
import { addressKey } from '../format/addresses';
import { bodyModel, senderWarnings, type BodyModel } from '../display/body';
import type { SenderWarningsModel } from '../display/views';
import type { ReadAttachment, ReadMessage } from './message';

export interface ReadingOptions {
  readonly remoteContentAllowed: boolean;
  readonly linksClickable: boolean;
}

export interface ReadingPaneModel extends BodyModel {
  readonly id: string;
  readonly folder: string;
  readonly subject: string;
  readonly from: string;
  readonly sender: string | null;
  readonly to: readonly string[];
  readonly cc: readonly string[];
  readonly bcc: readonly string[];
  readonly replyTo: readonly string[];
  readonly date: string;
  readonly seen: boolean;
  readonly flagged: boolean;
  readonly priority: 'high' | 'normal' | 'low';
  readonly attachments: readonly ReadAttachment[];
  readonly messageId: string;
  readonly warnings: SenderWarningsModel;
  readonly linksClickable: boolean;
  /** Whether "always for this sender" may be offered: only a DMARC-authenticated From is trusted. */
  readonly senderAuthenticated: boolean;
}

export function readingPaneModel(message: ReadMessage, options: ReadingOptions): ReadingPaneModel {
  const body = bodyModel({ html: message.html, text: message.text, remoteContentAllowed: options.remoteContentAllowed });
  return {
    ...body,
    id: message.id,
    folder: message.folder,
    subject: message.subject,
    from: message.from,
    sender: message.sender,
    to: message.to,
    cc: message.cc,
    bcc: message.bcc,
    replyTo: message.replyTo,
    date: message.date,
    seen: message.seen,
    flagged: message.flagged,
    priority: message.priority,
    attachments: message.attachments,
    messageId: message.messageId,
    warnings: senderWarnings({
      from: message.from,
      replyTo: message.replyTo,
      hasHeaderSignals: message.headerSignals,
      authentication: message.authentication,
      serverSpam: message.serverSpam,
    }),
    linksClickable: options.linksClickable,
    senderAuthenticated: addressKey(message.from) !== '' && (message.authentication?.results?.dmarc ?? '').trim().toLowerCase() === 'pass',
  };
}
