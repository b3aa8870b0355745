// Mailbox files in the mboxrd form of the "From " separator.

import { codesToText, type CharCodes } from './bytes.js';
import { codesScan, textScan, type Scan } from './scan.js';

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
const GT = 62;

/**
 * A mailbox file read where it lies: its text (a string read with the string's own fast search)
 * or its bytes, through one scanner, with the text of a range.
 */
interface Source {
  readonly scan: Scan;
  text(from: number, to: number): string;
}

const textSource = (text: string): Source => ({ scan: textScan(text), text: (from, to) => text.slice(from, to) });
const codesSource = (codes: CharCodes): Source => ({ scan: codesScan(codes), text: (from, to) => codesToText(codes.subarray(from, to)) });

// True when [at, end) begins with "From ".
function fromAt(s: Scan, at: number, end: number): boolean {
  return end - at >= 5 && s.code(at) === 70 && s.code(at + 1) === 114 && s.code(at + 2) === 111 && s.code(at + 3) === 109 && s.code(at + 4) === 32;
}

// A line of one or more ">" followed by "From " (the escaped form of a "From " line).
function escapedFromAt(s: Scan, at: number, end: number): boolean {
  let i = at;
  while (i < end && s.code(i) === GT) i++;
  return i > at && fromAt(s, i, end);
}

// The first line is a header line: a name of printable characters other than ":", then ":". It is
// read as the file holds it: an escaped "From " line fails at the same blank as its unescaped form.
function startsWithHeaderLine(s: Scan, start: number, end: number): boolean {
  let i = start;
  for (; i < end; i++) {
    const code = s.code(i);
    if (code < 0x21 || code > 0x7e || code === 0x3a) break;
  }
  return i > start && i < end && s.code(i) === 0x3a;
}

// Status from the first 200 header lines (first 200 characters each) of a message as the file
// holds it: lines end at LF, a CR before it dropped, the last line has none. Escaped "From " lines
// are read unescaped here, as no status header can begin with ">".
function statusOf(src: Source, from: number, to: number): { seen: boolean; draft: boolean } {
  let mozilla: string | null = null;
  let status: string | null = null;
  let draft = false;
  for (let i = 0, start = from; i < 200 && start <= to; i++) {
    let end = src.scan.find('\n', start, to);
    const next = end < 0 ? to + 1 : end + 1;
    if (end < 0) end = to;
    else if (end > start && src.scan.code(end - 1) === CR) end--;
    const line = src.text(start, Math.min(end, start + 200));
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
// the file's), and what it gains up to its last line (one CR per bare LF, less one ">" per escape).
interface Pending {
  readonly start: number;
  lastEnd: number;
  firstBareLf: number;
  bareLf: number;
  escapes: number;
  growth: number;
}

const pending = (start: number): Pending => ({ start, lastEnd: -1, firstBareLf: Infinity, bareLf: 0, escapes: 0, growth: 0 });
const asFiled = (m: Pending): boolean => m.escapes === 0 && m.firstBareLf >= m.lastEnd;

/**
 * The messages of a mailbox file, each made by `make` from its range [start, end of its last
 * non-empty line) as the file holds it. Lines end at LF (a CR before it is dropped); with "From "
 * separators each such line begins a message and escaped "From " lines lose one ">"; trailing
 * empty lines are dropped and a message must begin with a header line.
 */
function mboxMessages<T>(src: Source, make: (m: Pending) => T): { value: T; seen: boolean; draft: boolean }[] {
  const out: { value: T; seen: boolean; draft: boolean }[] = [];
  const s = src.scan;
  const n = s.length;
  const separated = fromAt(s, 0, n);
  const finish = (m: Pending): void => {
    if (m.lastEnd >= 0 && startsWithHeaderLine(s, m.start, m.lastEnd)) out.push({ value: make(m), ...statusOf(src, m.start, m.lastEnd) });
  };
  let current: Pending | null = separated ? null : pending(0);
  for (let start = 0; start <= n; ) {
    let end = s.find('\n', start, n);
    if (end < 0) end = n;
    const contentEnd = end > start && s.code(end - 1) === CR ? end - 1 : end;
    if (separated && fromAt(s, start, contentEnd)) {
      if (current !== null) finish(current);
      current = pending(end + 1);
    } else if (current !== null) {
      if (separated && escapedFromAt(s, start, contentEnd)) current.escapes++;
      if (contentEnd > start) {
        current.lastEnd = contentEnd;
        current.growth = current.bareLf - current.escapes;
      }
      if (end < n && contentEnd === end) {
        current.bareLf++;
        if (current.firstBareLf > end) current.firstBareLf = end;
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
  // Bytes are read where they lie and each message becomes text once, from its view or its copy.
  if (typeof input !== 'string') return readMboxBytes(input).map((m) => ({ raw: codesToText(m.bytes), seen: m.seen, draft: m.draft }));
  const src = textSource(input);
  return mboxMessages(src, (m) => {
    const text = src.text(m.start, m.lastEnd);
    if (asFiled(m)) return text;
    const lines = text.split('\n');
    // Every line but the last still holds the CR of its line end; the last one's is left out.
    for (let i = 0; i < lines.length; i++) {
      let line = lines[i]!;
      if (i < lines.length - 1 && line.endsWith('\r')) line = line.slice(0, -1);
      if (m.escapes > 0 && /^>+From /.test(line)) line = line.slice(1);
      lines[i] = line;
    }
    return lines.join('\r\n');
  }).map((m) => ({ raw: m.value, seen: m.seen, draft: m.draft }));
}

/**
 * readMbox for bytes, each message left as bytes with CR LF line ends: a view of the input where
 * its lines already end so, else one copy.
 */
export function readMboxBytes(input: Uint8Array): MboxMessageBytes[] {
  if (input.length > MBOX_MAX_BYTES) return [];
  return mboxMessages(codesSource(input), (m) => {
    const region = input.subarray(m.start, m.lastEnd);
    if (asFiled(m)) return region;
    const scan = codesScan(region);
    const out = new Uint8Array(region.length + m.growth);
    let n = 0;
    for (let start = 0; ; ) {
      const lf = region.indexOf(LF, start);
      const last = lf < 0;
      const end = last ? region.length : lf > start && region[lf - 1] === CR ? lf - 1 : lf;
      const from = m.escapes > 0 && escapedFromAt(scan, start, end) ? start + 1 : start;
      out.set(region.subarray(from, end), n);
      n += end - from;
      if (last) return out;
      out[n++] = CR;
      out[n++] = LF;
      start = lf + 1;
    }
  }).map((m) => ({ bytes: m.value, seen: m.seen, draft: m.draft }));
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
