// The MIME walk: a raw message to its text, HTML and attachments.

import { base64Encode, strictBase64Size } from './base64.js';
import { asciiView, bytesToLatin1, charCodes, codesToText, type CharCodes } from './bytes.js';
import { decodeCharset } from './charset.js';
import { parseContentType, partFileName, type ContentType } from './content-type.js';
import { unflow } from './flowed.js';
import { headerMap, headerRange } from './headers.js';
import { codesScan, textScan, type Scan } from './scan.js';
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

/**
 * Ranges [start, end) of the bodies of the multipart body [from, to) between its delimiter lines
 * (preamble dropped).
 */
export function multipartRanges(scan: Scan, from: number, to: number, boundary: string): [number, number][] {
  const delimiter = `--${boundary}`;
  const parts: [number, number][] = [];
  let partStart = -1;
  let search = from;
  for (;;) {
    const at = scan.find(delimiter, search, to);
    if (at < 0) break;
    search = at + delimiter.length;
    if (at > from && scan.code(at - 1) !== 10) continue;
    // The rest of the line may be "--" and trailing blanks only.
    let i = at + delimiter.length;
    let closing = false;
    if (i + 1 < to && scan.code(i) === 45 && scan.code(i + 1) === 45) {
      closing = true;
      i += 2;
    }
    while (i < to && (scan.code(i) === 32 || scan.code(i) === 9)) i++;
    let lineEnd: number;
    if (i >= to) lineEnd = to;
    else if (scan.code(i) === 10) lineEnd = i + 1;
    else if (scan.code(i) === 13 && i + 1 < to && scan.code(i + 1) === 10) lineEnd = i + 2;
    else continue;
    if (partStart >= 0) {
      // The line break before a delimiter belongs to the delimiter.
      let end = at;
      if (end > partStart && scan.code(end - 1) === 10) end--;
      if (end > partStart && scan.code(end - 1) === 13) end--;
      parts.push([partStart, Math.max(partStart, end)]);
    }
    if (closing) return parts;
    partStart = lineEnd;
    search = lineEnd;
  }
  if (partStart >= 0) parts.push([partStart, to]);
  return parts;
}

/** Bodies of a multipart body between its delimiter lines (preamble dropped). */
export function splitMultipart(body: string, boundary: string): string[] {
  return multipartRanges(textScan(body), 0, body.length, boundary).map(([a, b]) => body.slice(a, b));
}

function stripAngles(value: string | undefined): string | null {
  if (value === undefined) return null;
  const v = value.trim().replace(/^</, '').replace(/>$/, '').trim();
  return v === '' ? null : v;
}

const BLANK = new Uint8Array(256);
for (const c of [9, 10, 13, 32]) BLANK[c] = 1;

/** A Base64 body without its blanks and line breaks, or null when it holds other characters above U+00FF. */
function compactBase64(body: CharCodes): string | null {
  if (body instanceof Uint8Array) {
    // Decoded and stripped natively: a byte above 0x7f becomes a character outside the
    // alphabet, which the strict check that follows refuses as it refused the Latin-1 one.
    return asciiView(body).replace(/[\t\n\r ]+/g, '');
  }
  const out = new Uint8Array(body.length);
  let n = 0;
  for (let i = 0; i < body.length; i++) {
    const c = body[i]!;
    if (c > 0xff) return null;
    if (BLANK[c] === 0) out[n++] = c;
  }
  return bytesToLatin1(out.subarray(0, n));
}

function attachmentOf(
  body: CharCodes,
  type: ContentType,
  disposition: ContentType | null,
  encoding: string | undefined,
  contentId: string | undefined,
): ParsedAttachment {
  let contentBase64: string | null = null;
  let size = 0;
  if ((encoding ?? '').trim().toLowerCase() === 'base64') {
    // A valid body is handed on as it is, without decoding and encoding it again.
    const compact = compactBase64(body);
    const known = compact === null ? -1 : strictBase64Size(compact);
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

// Parts are walked as ranges of the message's codes: only headers and decoded results become
// new strings, never the message or a whole part.
function walkPart(raw: CharCodes, scan: Scan, start: number, end: number, depth: number, into: Walk): void {
  const { headerEnd, bodyStart } = headerRange(scan, start, end);
  const headers = headerMap(codesToText(raw.subarray(start, headerEnd)));
  const type = parseContentType(headers.get('content-type') || DEFAULT_TYPE);
  if (type.type.startsWith('multipart/')) {
    const boundary = type.parameters['boundary'];
    if (boundary === undefined || boundary === '' || depth >= MAX_MIME_DEPTH) return;
    for (const [a, b] of multipartRanges(scan, bodyStart, end, boundary)) walkPart(raw, scan, a, b, depth + 1, into);
    return;
  }
  const body = raw.subarray(bodyStart, end);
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

/** Parses a whole message (raw Latin-1 text or bytes; bytes are read in place). Never fails. */
export function parseMessage(input: string | Uint8Array): ParsedMessage {
  const walk: Walk = { text: null, html: null, attachments: [] };
  const raw = typeof input === 'string' ? charCodes(input) : input;
  walkPart(raw, codesScan(raw), 0, raw.length, 0, walk);
  return walk;
}
