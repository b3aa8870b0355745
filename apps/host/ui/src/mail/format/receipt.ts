// Read receipts: disposition notifications (RFC 8098).

import { base64Encode, wrapBase64 } from './base64.js';
import { utf8Encode } from './bytes.js';
import { buildMultipart, cleanBoundary, cleanHeaderText, encodeSubject, foldHeader, makeBoundary } from './build.js';
import { ReadReceiptError } from './errors.js';

/** What a read receipt says and to whom. */
export interface ReadReceiptInput {
  /** The account's own address: Final-Recipient. */
  readonly accountAddress: string;
  /** The From of the receipt; the account address when absent. */
  readonly from?: string;
  /** The addresses that asked for the receipt (Disposition-Notification-To). */
  readonly notifyAddresses: readonly string[];
  readonly originalRecipient?: string;
  readonly originalMessageId?: string;
  readonly reportingAgent?: string;
  /** The disposition type, e.g. "displayed". */
  readonly disposition: string;
  /** The human-readable text of the first part. */
  readonly text: string;
  readonly subject: string;
  /** The receipt's own Message-ID. */
  readonly messageId: string;
  readonly date?: Date;
  readonly boundary?: string;
}

const ASCII = /^[\x20-\x7e]*$/;

function asciiOrFail(value: string, role: 'account' | 'sender' | 'identifier'): string {
  const clean = cleanHeaderText(value);
  if (!ASCII.test(clean)) throw ReadReceiptError.notAscii(role);
  return clean;
}

/**
 * Builds the whole receipt message with CR LF line ends. Throws ReadReceiptError when an
 * address or identifier is not ASCII or when no usable notification address remains.
 */
export function buildReadReceipt(r: ReadReceiptInput): string {
  const account = asciiOrFail(r.accountAddress, 'account');
  const from = r.from === undefined ? account : asciiOrFail(r.from, 'sender');
  const messageId = asciiOrFail(r.messageId, 'identifier');
  const to = r.notifyAddresses.map(cleanHeaderText).filter((a) => a !== '' && ASCII.test(a));
  if (to.length === 0) throw ReadReceiptError.noAddress();

  const machine: string[] = [];
  const agent = cleanHeaderText(r.reportingAgent ?? '');
  if (agent !== '' && ASCII.test(agent)) machine.push(`Reporting-UA: ${agent}`);
  // Optional fields that cannot be written in ASCII are left out rather than failing the receipt.
  const original = cleanHeaderText(r.originalRecipient ?? '');
  if (original !== '' && ASCII.test(original)) machine.push(`Original-Recipient: rfc822;${original}`);
  machine.push(`Final-Recipient: rfc822;${account}`);
  const originalId = cleanHeaderText(r.originalMessageId ?? '');
  if (originalId !== '' && ASCII.test(originalId)) machine.push(`Original-Message-ID: ${originalId}`);
  machine.push(`Disposition: manual-action/MDN-sent-manually; ${cleanHeaderText(r.disposition)}`);

  const boundary = r.boundary === undefined ? makeBoundary() : cleanBoundary(r.boundary);
  const body = buildMultipart(
    [
      {
        contentType: 'text/plain; charset=utf-8',
        headers: ['Content-Transfer-Encoding: base64'],
        body: wrapBase64(base64Encode(utf8Encode(r.text))),
      },
      {
        contentType: 'message/disposition-notification',
        headers: ['Content-Transfer-Encoding: 7bit'],
        body: machine.join('\r\n'),
      },
    ],
    boundary,
  );
  const headers = [
    `From: ${from}`,
    `To: ${foldHeader(to.join(', '))}`,
    `Subject: ${encodeSubject(r.subject)}`,
    `Date: ${(r.date ?? new Date()).toUTCString()}`,
    `Message-ID: ${messageId}`,
    'MIME-Version: 1.0',
    `Content-Type: multipart/report; report-type=disposition-notification; boundary="${boundary}"`,
  ];
  return `${headers.join('\r\n')}\r\n\r\n${body}\r\n`;
}
