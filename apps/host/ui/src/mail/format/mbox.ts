// Mailbox files in the mboxrd form of the "From " separator.

import { charCodes, codesToText, type CharCodes } from './bytes.js';

/** Files larger than this are not read. */
export const MBOX_MAX_BYTES = 268_435_456;

/** One message read from a mailbox file; raw is Latin-1 text with CR LF line ends. */
export interface MboxMessage {
  readonly raw: string;
  readonly seen: boolean;
  readonly draft: boolean;
}

/**
 * One message read from a mailbox file as bytes with CR LF line ends: a view of the file where
 * its lines already end so, else its one copy.
 */
export interface MboxMessageBytes {
  readonly bytes: Uint8Array;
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

const LF = 10;
const CR = 13;
const FROM = [70, 114, 111, 109, 32]; // "From "
const GT = 62;

// True when codes [at, end) begin with "From ".
function fromAt(c: CharCodes, at: number, end: number): boolean {
  if (end - at < 5) return false;
  for (let k = 0; k < 5; k++) if (c[at + k] !== FROM[k]) return false;
  return true;
}

// A line of one or more ">" followed by "From " (the escaped form of a "From " line).
function escapedFromAt(c: CharCodes, at: number, end: number): boolean {
  let i = at;
  while (i < end && c[i] === GT) i++;
  return i > at && fromAt(c, i, end);
}

// The first line is a header line: a name of printable characters other than ":", then ":".
function startsWithHeaderLine(c: CharCodes): boolean {
  let i = 0;
  for (; i < c.length; i++) {
    const code = c[i]!;
    if (code < 0x21 || code > 0x7e || code === 0x3a) break;
  }
  return i > 0 && c[i] === 0x3a;
}

// Status from the first 200 header lines (first 200 characters each) of a message whose lines
// are joined by CR LF; the last line has no line end after it.
function statusOf(c: CharCodes): { seen: boolean; draft: boolean } {
  let mozilla: string | null = null;
  let status: string | null = null;
  let draft = false;
  for (let i = 0, start = 0; i < 200 && start <= c.length; i++) {
    let end = c.indexOf(LF, start);
    const next = end < 0 ? c.length + 1 : end + 1;
    end = end < 0 ? c.length : end - 1;
    const line = codesToText(c.subarray(start, Math.min(end, start + 200)));
    start = next;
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

// One message as found while scanning: where it starts, where its last non-empty line ends,
// the first line end without CR and the escaped "From " lines (either makes its text differ from
// the file's codes), and the codes it gains up to its last line (one CR per bare LF, less one ">"
// per escape).
interface Pending {
  readonly start: number;
  lastEnd: number;
  firstBareLf: number;
  bareLf: number;
  escapes: number;
  growth: number;
}

const pending = (start: number): Pending => ({ start, lastEnd: -1, firstBareLf: Infinity, bareLf: 0, escapes: 0, growth: 0 });

// The message's lines joined by CR LF: a view of the file where it has them so, else one copy.
function messageCodes(c: CharCodes, m: Pending, separated: boolean): CharCodes {
  if (m.escapes === 0 && m.firstBareLf >= m.lastEnd) return c.subarray(m.start, m.lastEnd);
  const out = c instanceof Uint8Array ? new Uint8Array(m.lastEnd - m.start + m.growth) : new Uint16Array(m.lastEnd - m.start + m.growth);
  let n = 0;
  for (let start = m.start; start < m.lastEnd; ) {
    const lf = c.indexOf(LF, start);
    // The last line ends where its content does (its CR, if any, already left out).
    const last = lf < 0 || lf >= m.lastEnd;
    const end = last ? m.lastEnd : lf > start && c[lf - 1] === CR ? lf - 1 : lf;
    const from = separated && escapedFromAt(c, start, end) ? start + 1 : start;
    out.set(c.subarray(from, end), n);
    n += end - from;
    if (last) break;
    out[n++] = CR;
    out[n++] = LF;
    start = lf + 1;
  }
  return out;
}

/**
 * The messages of a mailbox file's codes. Lines end at LF (a CR before it is dropped); with
 * "From " separators each such line begins a message and escaped "From " lines lose one ">";
 * trailing empty lines are dropped and a message must begin with a header line.
 */
function mboxMessages(c: CharCodes): { codes: CharCodes; seen: boolean; draft: boolean }[] {
  const out: { codes: CharCodes; seen: boolean; draft: boolean }[] = [];
  const separated = fromAt(c, 0, c.length);
  const finish = (m: Pending): void => {
    if (m.lastEnd < 0) return;
    const codes = messageCodes(c, m, separated);
    if (startsWithHeaderLine(codes)) out.push({ codes, ...statusOf(codes) });
  };
  let current: Pending | null = separated ? null : pending(0);
  for (let start = 0; start <= c.length; ) {
    let end = c.indexOf(LF, start);
    if (end < 0) end = c.length;
    let contentEnd = end;
    if (contentEnd > start && c[contentEnd - 1] === CR) contentEnd--;
    if (separated && fromAt(c, start, contentEnd)) {
      if (current !== null) finish(current);
      current = pending(end + 1);
    } else if (current !== null) {
      if (separated && escapedFromAt(c, start, contentEnd)) current.escapes++;
      if (contentEnd > start) {
        current.lastEnd = contentEnd;
        current.growth = current.bareLf - current.escapes;
      }
      if (end < c.length && contentEnd === end) {
        current.bareLf++;
        current.firstBareLf = Math.min(current.firstBareLf, end);
      }
    }
    start = end + 1;
  }
  if (current !== null) finish(current);
  return out;
}

/**
 * Reads a mailbox file (or one message file). Files above MBOX_MAX_BYTES give nothing; entries
 * whose first line is not a header are dropped. Never fails.
 */
export function readMbox(input: string | Uint8Array): MboxMessage[] {
  if (input.length > MBOX_MAX_BYTES) return [];
  // Each message becomes text once, from the file's bytes or from its one copy.
  return mboxMessages(typeof input === 'string' ? charCodes(input) : input).map((m) => ({ raw: codesToText(m.codes), seen: m.seen, draft: m.draft }));
}

/** readMbox for bytes, each message left as bytes (a view of the input where it can be). */
export function readMboxBytes(input: Uint8Array): MboxMessageBytes[] {
  if (input.length > MBOX_MAX_BYTES) return [];
  return mboxMessages(input).map((m) => ({ bytes: m.codes as Uint8Array, seen: m.seen, draft: m.draft }));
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
