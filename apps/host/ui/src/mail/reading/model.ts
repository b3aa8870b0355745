// The reading pane's model: the message read from the agent with its body made safe by the safe
// display and its sender checked. Pure.
import { addressKey } from '../format/addresses';
import { bodyModel, senderWarnings, type BodyModel } from '../display/body';
import type { SenderWarningsModel } from '../display/views';
import type { ReadMessage } from './message';

export interface ReadingOptions {
  readonly remoteContentAllowed: boolean;
  readonly linksClickable: boolean;
}

/** The message's header fields, with the body fields of the safe display in place of its bodies. */
export interface ReadingPaneModel extends BodyModel, Omit<ReadMessage, 'html' | 'text' | 'headerSignals' | 'authentication' | 'serverSpam'> {
  readonly warnings: SenderWarningsModel;
  readonly linksClickable: boolean;
  /** Whether "always for this sender" may be offered: only a DMARC-authenticated From is trusted. */
  readonly senderAuthenticated: boolean;
}

export function readingPaneModel(message: ReadMessage, options: ReadingOptions): ReadingPaneModel {
  const { html, text, headerSignals, authentication, serverSpam, ...header } = message;
  const body = bodyModel({ html, text, remoteContentAllowed: options.remoteContentAllowed });
  return {
    ...header,
    ...body,
    warnings: senderWarnings({ from: message.from, replyTo: message.replyTo, hasHeaderSignals: headerSignals, authentication, serverSpam }),
    linksClickable: options.linksClickable,
    senderAuthenticated: addressKey(message.from) !== '' && (authentication?.results?.dmarc ?? '').trim().toLowerCase() === 'pass',
  };
}
