// Removing attachments from a stored message: the raw message is rewritten with each removed
// part replaced by a small notice part of the deleted type, everything else kept byte for byte.
// The bytes are handled as Latin-1 characters, so that what is not replaced comes back unchanged.
import { bytesToLatin1, decodeEncodedWords, encodeParameter, headerMap, latin1ToBytes, parseContentType, partFileName, utf8Encode, wrapBase64, base64Encode } from '../format';
import { DELETED_TYPE } from './kinds';

export type RemovalResult = { status: 'removed'; raw: Uint8Array; removed: number } | { status: 'nothing' } | { status: 'protected' };

/** Which parts go: all, or the one at this position among the message's attachments (0 first). */
export type RemovalTarget = { all: true } | { position: number };

const PROTECTED = new Set(['multipart/signed', 'multipart/encrypted', 'application/pkcs7-mime', 'application/x-pkcs7-mime']);
const MAX_DEPTH = 20;

interface Part {
  /** The header block, without the empty line. */
  header: string;
  /** The empty line between header and body ("" when the part has no body). */
  separator: string;
  body: string;
}

function splitPart(text: string): Part {
  const crlf = text.indexOf('\r\n\r\n');
  const lf = text.indexOf('\n\n');
  const at = crlf >= 0 && (lf < 0 || crlf <= lf) ? crlf : lf;
  if (at < 0) return { header: text, separator: '', body: '' };
  const size = at === crlf ? 4 : 2;
  // The header keeps its last line end; the separator is the empty line itself.
  const lineEnd = size === 4 ? 2 : 1;
  return { header: text.slice(0, at + lineEnd), separator: text.slice(at + lineEnd, at + size), body: text.slice(at + size) };
}

interface Segment {
  /** Kept as it is: preamble, delimiters, epilogue. */
  kept: string;
  /** A part after the kept text, or null at the end. */
  part: string | null;
}

// The body of a multipart split at its delimiter lines: kept text and parts, alternately.
function splitByBoundary(body: string, boundary: string): Segment[] | null {
  const delimiter = `--${boundary}`;
  const lines = /[^\n]*\n|[^\n]+$/g;
  const starts: Array<{ at: number; end: number; close: boolean }> = [];
  for (let m = lines.exec(body); m !== null; m = lines.exec(body)) {
    const line = m[0].replace(/\r?\n$/, '');
    if (!line.startsWith(delimiter)) continue;
    const rest = line.slice(delimiter.length);
    const close = rest.startsWith('--');
    if (!/^(--)?[ \t]*$/.test(rest)) continue;
    starts.push({ at: m.index, end: m.index + m[0].length, close });
    if (close) break;
  }
  if (starts.length === 0) return null;
  const segments: Segment[] = [];
  let keptFrom = 0;
  for (let i = 0; i < starts.length; i++) {
    const d = starts[i]!;
    if (d.close) {
      segments.push({ kept: body.slice(keptFrom), part: null });
      return segments;
    }
    const next = starts[i + 1];
    // The line end before the next delimiter belongs to that delimiter.
    let partEnd = next ? next.at : body.length;
    if (next) {
      if (body.slice(partEnd - 2, partEnd) === '\r\n') partEnd -= 2;
      else if (body[partEnd - 1] === '\n') partEnd -= 1;
    }
    segments.push({ kept: body.slice(keptFrom, d.end), part: body.slice(d.end, Math.max(d.end, partEnd)) });
    keptFrom = Math.max(d.end, partEnd);
  }
  segments.push({ kept: body.slice(keptFrom), part: null });
  return segments;
}

const typeOf = (header: string) => parseContentType(headerMap(header).get('content-type') ?? 'text/plain');

function isProtected(text: string, depth = 0): boolean {
  const { header, body } = splitPart(text);
  const type = typeOf(header);
  if (PROTECTED.has(type.type)) return true;
  if (!type.type.startsWith('multipart/') || depth > MAX_DEPTH) return false;
  const boundary = type.parameters['boundary'];
  const segments = boundary ? splitByBoundary(body, boundary) : null;
  return (segments ?? []).some((s) => s.part !== null && isProtected(s.part, depth + 1));
}

// The notice part standing for a removed one: its other header lines, then the deleted type.
function replacement(part: Part, name: string, notice: string, eol: string): string {
  const kept = part.header
    .replace(/\r?\n[ \t]+/g, ' ')
    .split(/\r?\n/)
    .filter((l) => l !== '' && !/^content-/i.test(l));
  const lines = [
    ...kept,
    // The notice is UTF-8: without the charset, readers take it for ASCII and garble it.
    `Content-Type: ${DELETED_TYPE}; charset=utf-8; ${encodeParameter('name', name)}`,
    'Content-Transfer-Encoding: base64',
    `Content-Disposition: attachment; ${encodeParameter('filename', name)}`,
  ];
  const body = wrapBase64(base64Encode(utf8Encode(notice))).split(/\r?\n/).join(eol);
  return `${lines.join(eol)}${eol}${eol}${body}`;
}

interface Walk {
  target: RemovalTarget;
  notice: string;
  position: number;
  removed: number;
}

function rewrite(text: string, walk: Walk, depth: number): string {
  const part = splitPart(text);
  const fields = headerMap(part.header);
  const type = parseContentType(fields.get('content-type') ?? 'text/plain');
  if (type.type.startsWith('multipart/')) {
    const boundary = type.parameters['boundary'];
    const segments = boundary && depth <= MAX_DEPTH ? splitByBoundary(part.body, boundary) : null;
    if (!segments) return text;
    const body = segments.map((s) => s.kept + (s.part === null ? '' : rewrite(s.part, walk, depth + 1))).join('');
    return part.header + part.separator + body;
  }
  if (depth === 0) return text;
  const disposition = fields.has('content-disposition') ? parseContentType(fields.get('content-disposition')) : null;
  const attachment = disposition?.type === 'attachment';
  const textBody = type.type === 'text/plain' || type.type === 'text/html';
  const inlineWithId = !attachment && fields.has('content-id');
  if ((textBody && !attachment) || inlineWithId) return text;
  const position = walk.position++;
  const chosen = 'all' in walk.target || walk.target.position === position;
  if (!chosen || type.type === DELETED_TYPE) return text;
  walk.removed++;
  const raw = partFileName(disposition, type) ?? '';
  const name = decodeEncodedWords(raw);
  const eol = part.header.includes('\r\n') ? '\r\n' : '\n';
  const trailing = /\r?\n$/.exec(part.body)?.[0] ?? '';
  return replacement(part, name, walk.notice, eol) + trailing;
}

/**
 * The message without the chosen attachments. "protected" for signed or encrypted messages,
 * "nothing" when no part was removed. `notice` is the text of the notice parts; `now` dates the
 * alteration header.
 */
export function removeAttachments(raw: Uint8Array, target: RemovalTarget, notice: string, now: Date): RemovalResult {
  const text = bytesToLatin1(raw);
  if (isProtected(text)) return { status: 'protected' };
  const walk: Walk = { target, notice, position: 0, removed: 0 };
  const rewritten = rewrite(text, walk, 0);
  if (walk.removed === 0) return { status: 'nothing' };
  const eol = text.includes('\r\n') ? '\r\n' : '\n';
  const altered = `X-Mozilla-Altered: AttachmentDeleted; date="${now.toUTCString()}"${eol}`;
  return { status: 'removed', raw: latin1ToBytes(altered + rewritten), removed: walk.removed };
}
