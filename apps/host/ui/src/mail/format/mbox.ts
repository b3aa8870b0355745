// Mailbox files in the mboxrd form of the "From " separator.

import { rawText } from './bytes.js';

/** Files larger than this are not read. */
export const MBOX_MAX_BYTES = 268_435_456;

/** One message read from a mailbox file; raw is Latin-1 text with CR LF line ends. */
export interface MboxMessage {
  readonly raw: string;
  readonly seen: boolean;
  readonly draft: boolean;
}

/** One message to write; date is the "From " line's date. */
export interface MboxEntry {
  readonly raw: string;
  readonly seen: boolean;
  readonly date: Date | string | number;
}

/** Media types and extensions accepted for import. */
export const MAIL_IMPORT_TYPES: readonly string[] = ['.eml', '.mbox', '.mbx', 'message/rfc822', 'application/mbox'];

const HEADER_LINE = /^[\x21-\x39\x3b-\x7e]+:/;

function statusOf(lines: readonly string[]): { seen: boolean; draft: boolean } {
  let mozilla: string | null = null;
  let status: string | null = null;
  let draft = false;
  for (let i = 0; i < lines.length && i < 200; i++) {
    const line = lines[i]!.slice(0, 200);
    if (line === '') break;
    const colon = line.indexOf(':');
    if (colon <= 0) continue;
    const name = line.slice(0, colon).trim().toLowerCase();
    const value = line.slice(colon + 1).trim();
    if (name === 'x-mozilla-status' && mozilla === null) mozilla = value;
    else if (name === 'status' && status === null) status = value;
    else if (name === 'x-unsent' && value === '1') draft = true;
  }
  if (mozilla !== null && /^[0-9a-fA-F]{1,4}$/.test(mozilla)) return { seen: (parseInt(mozilla, 16) & 1) === 1, draft };
  if (status !== null) return { seen: status.includes('R'), draft };
  return { seen: true, draft };
}

function finish(lines: string[], out: MboxMessage[]): void {
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  if (lines.length === 0 || !HEADER_LINE.test(lines[0]!)) return;
  const { seen, draft } = statusOf(lines);
  out.push({ raw: lines.join('\r\n'), seen, draft });
}

/**
 * Reads a mailbox file (or one message file). Files above MBOX_MAX_BYTES give nothing; entries
 * whose first line is not a header are dropped. Never fails.
 */
export function readMbox(input: string | Uint8Array): MboxMessage[] {
  if (input.length > MBOX_MAX_BYTES) return [];
  const text = rawText(input);
  const out: MboxMessage[] = [];
  const separated = text.startsWith('From ');
  let current: string[] | null = separated ? null : [];
  // Line by line with indexOf, so that only the current message's lines are held at once.
  for (let start = 0; start <= text.length; ) {
    let end = text.indexOf('\n', start);
    if (end < 0) end = text.length;
    let line = text.slice(start, end);
    if (line.endsWith('\r')) line = line.slice(0, -1);
    start = end + 1;
    if (separated && line.startsWith('From ')) {
      if (current !== null) finish(current, out);
      current = [];
    } else if (current !== null) {
      current.push(separated && /^>+From /.test(line) ? line.slice(1) : line);
    }
  }
  if (current !== null) finish(current, out);
  return out;
}

const DAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** asctime form in UTC, e.g. "Tue Dec  1 09:05:07 2026"; an invalid date is the epoch. */
export function asctime(date: Date | string | number): string {
  let d = date instanceof Date ? date : new Date(date);
  if (Number.isNaN(d.getTime())) d = new Date(0);
  const two = (n: number): string => String(n).padStart(2, '0');
  return `${DAYS[d.getUTCDay()]} ${MONTHS[d.getUTCMonth()]} ${String(d.getUTCDate()).padStart(2, ' ')} ${two(
    d.getUTCHours(),
  )}:${two(d.getUTCMinutes())}:${two(d.getUTCSeconds())} ${String(d.getUTCFullYear()).padStart(4, '0')}`;
}

/** Writes messages as one mboxrd file with LF line ends. Never fails. */
export function writeMbox(entries: readonly MboxEntry[]): string {
  const parts: string[] = [];
  for (const e of entries) {
    const lines = e.raw.split(/\r?\n/);
    while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
    let hasStatus = false;
    for (const line of lines) {
      if (line === '') break;
      if (/^(status|x-mozilla-status)\s*:/i.test(line)) {
        hasStatus = true;
        break;
      }
    }
    let out = `From MAILER-DAEMON ${asctime(e.date)}\n`;
    if (!hasStatus) out += `Status: ${e.seen ? 'RO' : 'O'}\n`;
    for (const line of lines) out += `${/^>*From /.test(line) ? '>' : ''}${line}\n`;
    parts.push(`${out}\n`);
  }
  return parts.join('');
}
