// The MIME walk: a raw message to its text, HTML and attachments.

import { base64Encode, strictBase64Size } from './base64.js';
import { rawText } from './bytes.js';
import { decodeCharset } from './charset.js';
import { parseContentType, partFileName, type ContentType } from './content-type.js';
import { unflow } from './flowed.js';
import { headerMap, splitHeaderBlock } from './headers.js';
import { decodeTransfer } from './transfer.js';

/** One attachment of a parsed message. */
export interface ParsedAttachment {
  readonly filename: string | null;
  readonly mimeType: string;
  /** Decoded size in bytes. */
  readonly size: number;
  readonly contentBase64: string;
  /** Content-ID without angle brackets, or null. */
  readonly contentId: string | null;
}

/** A parsed message: the first plain and HTML texts and every other part as an attachment. */
export interface ParsedMessage {
  readonly text: string | null;
  readonly html: string | null;
  readonly attachments: ParsedAttachment[];
}

/** Multipart nesting at or beyond this depth is skipped. */
export const MAX_MIME_DEPTH = 64;

const DEFAULT_TYPE = 'text/plain; charset=us-ascii';

interface Walk {
  text: string | null;
  html: string | null;
  attachments: ParsedAttachment[];
}

/** Bodies of a multipart body between its delimiter lines (preamble dropped). */
export function splitMultipart(body: string, boundary: string): string[] {
  const delimiter = `--${boundary}`;
  const parts: string[] = [];
  let partStart = -1;
  let from = 0;
  for (;;) {
    const at = body.indexOf(delimiter, from);
    if (at < 0) break;
    from = at + delimiter.length;
    if (at > 0 && body[at - 1] !== '\n') continue;
    // The rest of the line may be "--" and trailing blanks only.
    let i = at + delimiter.length;
    let closing = false;
    if (body.startsWith('--', i)) {
      closing = true;
      i += 2;
    }
    while (body[i] === ' ' || body[i] === '\t') i++;
    let lineEnd: number;
    if (i >= body.length) lineEnd = body.length;
    else if (body[i] === '\n') lineEnd = i + 1;
    else if (body[i] === '\r' && body[i + 1] === '\n') lineEnd = i + 2;
    else continue;
    if (partStart >= 0) {
      // The line break before a delimiter belongs to the delimiter.
      let end = at;
      if (end > partStart && body[end - 1] === '\n') end--;
      if (end > partStart && body[end - 1] === '\r') end--;
      parts.push(body.slice(partStart, Math.max(partStart, end)));
    }
    if (closing) return parts;
    partStart = lineEnd;
    from = lineEnd;
  }
  if (partStart >= 0) parts.push(body.slice(partStart));
  return parts;
}

function stripAngles(value: string | undefined): string | null {
  if (value === undefined) return null;
  const v = value.trim().replace(/^</, '').replace(/>$/, '').trim();
  return v === '' ? null : v;
}

function attachmentOf(
  body: string,
  type: ContentType,
  disposition: ContentType | null,
  encoding: string | undefined,
  contentId: string | undefined,
): ParsedAttachment {
  let contentBase64: string | null = null;
  let size = 0;
  if ((encoding ?? '').trim().toLowerCase() === 'base64') {
    const compact = body.replace(/[ \t\r\n]+/g, '');
    const known = strictBase64Size(compact);
    if (known >= 0) {
      contentBase64 = compact;
      size = known;
    }
  }
  if (contentBase64 === null) {
    const bytes = decodeTransfer(body, encoding);
    contentBase64 = base64Encode(bytes);
    size = bytes.length;
  }
  return {
    filename: partFileName(disposition, type),
    mimeType: type.type,
    size,
    contentBase64,
    contentId: stripAngles(contentId),
  };
}

function walkPart(raw: string, depth: number, into: Walk): void {
  const { header, body } = splitHeaderBlock(raw);
  const headers = headerMap(header);
  const type = parseContentType(headers.get('content-type') || DEFAULT_TYPE);
  if (type.type.startsWith('multipart/')) {
    const boundary = type.parameters['boundary'];
    if (boundary === undefined || boundary === '' || depth >= MAX_MIME_DEPTH) return;
    for (const part of splitMultipart(body, boundary)) walkPart(part, depth + 1, into);
    return;
  }
  const dispositionValue = headers.get('content-disposition');
  const disposition = dispositionValue === undefined ? null : parseContentType(dispositionValue);
  const encoding = headers.get('content-transfer-encoding');
  const isText = type.type === 'text/plain' || type.type === 'text/html';
  if (isText && disposition?.type !== 'attachment') {
    if (type.type === 'text/plain' ? into.text !== null : into.html !== null) return;
    let text = decodeCharset(decodeTransfer(body, encoding), type.parameters['charset'] ?? 'us-ascii');
    if (type.type === 'text/plain') {
      if ((type.parameters['format'] ?? '').toLowerCase() === 'flowed') {
        text = unflow(text, (type.parameters['delsp'] ?? '').toLowerCase() === 'yes');
      }
      into.text = text;
    } else {
      into.html = text;
    }
    return;
  }
  into.attachments.push(attachmentOf(body, type, disposition, encoding, headers.get('content-id')));
}

/** Parses a whole message (raw Latin-1 text or bytes). Never fails. */
export function parseMessage(input: string | Uint8Array): ParsedMessage {
  const walk: Walk = { text: null, html: null, attachments: [] };
  walkPart(rawText(input), 0, walk);
  return walk;
}
