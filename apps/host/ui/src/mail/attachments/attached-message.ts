// An attached message (message/rfc822 or .eml) read for the reading pane: one message, at most
// 25 MiB, its header fields decoded, its body made safe by the safe display with remote content
// blocked, its attachments those not shown inline. Pure; null when it is not one readable message.
import { decodeEncodedWords, decodeUtf8Lenient, headerBlockOf, headerMap, inlineCidImages, latin1ToBytes, parseMessage, readMboxBytes, splitAddressList } from '../format';
import { readingPaneModel, type ReadingPaneModel } from '../reading/model';
import type { ReadMessage } from '../reading/message';

export const ATTACHED_MESSAGE_MAX_BYTES = 25 * 1024 * 1024;
export const ATTACHED_MESSAGE_INVALID = 'readingPane.attachedMessage.invalid';

// A header value as shown: raw 8-bit text read as UTF-8, encoded words decoded, controls as blanks.
function shown(raw: string | undefined): string {
  if (raw === undefined) return '';
  const text = decodeEncodedWords(decodeUtf8Lenient(latin1ToBytes(raw)));
  return text.replace(/[\u0000-\u001f\u007f]+/g, ' ').trim();
}

const addresses = (raw: string | undefined): string[] => (raw === undefined ? [] : splitAddressList(raw).map(shown).filter((a) => a !== ''));

// Comments in parentheses (nested ones too) are dropped before the date is read.
function isoDate(raw: string | undefined): string {
  if (raw === undefined) return '';
  let text = raw;
  for (let previous = ''; previous !== text; ) {
    previous = text;
    text = text.replace(/\([^()]*\)/g, ' ');
  }
  const at = Date.parse(text.replace(/\s+/g, ' ').trim());
  return Number.isNaN(at) ? '' : new Date(at).toISOString();
}

/** The attached message's model for the reading pane, or null when the bytes hold no single message. */
export function readAttachedMessage(bytes: Uint8Array, ids: { messageId: string; attachmentId: string }): ReadingPaneModel | null {
  if (bytes.length > ATTACHED_MESSAGE_MAX_BYTES) return null;
  // Read where the bytes lie: a message with CR LF line ends is parsed in place, any other once
  // copied with them; only its headers and decoded parts become text.
  const messages = readMboxBytes(bytes);
  if (messages.length !== 1) return null;
  const raw = messages[0]!.bytes;
  const fields = headerMap(headerBlockOf(raw));
  const parsed = parseMessage(raw);
  const html = parsed.html === null ? null : inlineCidImages(parsed.html, parsed.attachments);
  // An image shown in the body is not listed again.
  const source = parsed.html ?? '';
  const inline = new Set(parsed.attachments.filter((a) => a.contentId !== null && source.includes(`cid:${a.contentId}`)));
  const from = shown(fields.get('from'));
  const sender = shown(fields.get('sender'));
  const message: ReadMessage = {
    id: `${ids.messageId}#${ids.attachmentId}`,
    folder: '',
    subject: shown(fields.get('subject')),
    from,
    sender: sender !== '' && sender !== from ? sender : null,
    to: addresses(fields.get('to')),
    cc: addresses(fields.get('cc')),
    bcc: [],
    replyTo: addresses(fields.get('reply-to')),
    date: isoDate(fields.get('date')),
    seen: true,
    flagged: false,
    priority: 'normal',
    headerSignals: false,
    html,
    text: parsed.text,
    attachments: parsed.attachments.filter((a) => !inline.has(a)).map((a, i) => ({ id: String(i), filename: a.filename ?? '', mimeType: a.mimeType, size: a.size })),
    messageId: shown(fields.get('message-id')),
    authentication: null,
    serverSpam: false,
    tags: [],
    dispositionNotificationTo: '',
    listPost: '',
    sensitivity: null,
    expiry: null,
    flagRequest: null,
    voting: null,
    votingReply: null,
    votingTally: null,
    deliveryReport: null,
  };
  return readingPaneModel(message, { remoteContentAllowed: false, linksClickable: false });
}
