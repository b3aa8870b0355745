// Header block splitting and the header map.

import { bytesToLatin1 } from './bytes.js';
import { codesScan, textScan, type Scan } from './scan.js';

/** Header block and body of a raw message; without an empty line everything is header. */
export interface HeaderSplit {
  readonly header: string;
  readonly body: string;
}

/** Where the header block of [start, end) ends and its body begins. */
export interface HeaderRange {
  readonly headerEnd: number;
  readonly bodyStart: number;
}

/**
 * Splits [start, end) at the first empty line (CR LF CR LF or LF LF, whichever comes first);
 * the separator belongs to neither side. Without one, everything is header.
 */
export function headerRange(scan: Scan, start: number, end: number): HeaderRange {
  if (start < end && scan.code(start) === 10) return { headerEnd: start, bodyStart: start + 1 };
  if (start + 1 < end && scan.code(start) === 13 && scan.code(start + 1) === 10) return { headerEnd: start, bodyStart: start + 2 };
  for (let p = scan.find('\n', start, end); p >= 0 && p + 1 < end; p = scan.find('\n', p + 1, end)) {
    const next = scan.code(p + 1);
    if (next === 10) {
      // "\r\n\n" also ends the block at the LF LF.
      return { headerEnd: p > start && scan.code(p - 1) === 13 ? p - 1 : p, bodyStart: p + 2 };
    }
    if (next === 13 && p > start && scan.code(p - 1) === 13 && p + 2 < end && scan.code(p + 2) === 10) {
      return { headerEnd: p - 1, bodyStart: p + 3 };
    }
  }
  return { headerEnd: end, bodyStart: end };
}

/** Splits at the first empty line (CR LF CR LF or LF LF); the separator belongs to neither. */
export function splitHeaderBlock(raw: string): HeaderSplit {
  const { headerEnd, bodyStart } = headerRange(textScan(raw), 0, raw.length);
  return { header: raw.slice(0, headerEnd), body: raw.slice(bodyStart) };
}

/** The header block of a raw message's bytes, read in place: only the block becomes text. */
export function headerBlockOf(raw: Uint8Array): string {
  return bytesToLatin1(raw.subarray(0, headerRange(codesScan(raw), 0, raw.length).headerEnd));
}

/** One header line after unfolding: name lower-cased and trimmed, value trimmed. */
export interface HeaderField {
  readonly name: string;
  readonly value: string;
}

/** Unfolds the block and lists its fields in order; lines without a name are skipped. */
export function headerFields(block: string): HeaderField[] {
  const unfolded = block.replace(/\r?\n[ \t]/g, ' ');
  const fields: HeaderField[] = [];
  for (const line of unfolded.split(/\r?\n/)) {
    const colon = line.indexOf(':');
    if (colon <= 0) continue;
    const name = line.slice(0, colon).trim().toLowerCase();
    if (name === '') continue;
    fields.push({ name, value: line.slice(colon + 1).trim() });
  }
  return fields;
}

// A second From must not replace the first: that is how a forged sender hides behind a real one.
const FIRST_WINS = new Set(['from']);

/**
 * Header map: a later header of the same name replaces an earlier one, except From, where the
 * first stays (a message with two From headers is shown as from the first). Never fails.
 */
export function headerMap(block: string): Map<string, string> {
  const map = new Map<string, string>();
  for (const { name, value } of headerFields(block)) {
    if (FIRST_WINS.has(name) && map.has(name)) continue;
    map.set(name, value);
  }
  return map;
}

/** Every value of one header, in order (name compared case-insensitively). */
export function headerValues(block: string, name: string): string[] {
  const wanted = name.toLowerCase();
  return headerFields(block)
    .filter((f) => f.name === wanted)
    .map((f) => f.value);
}
