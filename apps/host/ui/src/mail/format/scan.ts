// Offsets into raw message text, so that parts are read where they lie instead of being copied
// out. One scanner serves text and character codes alike.

import type { CharCodes } from './bytes.js';

/** Raw text seen through character codes and a bounded search. */
export interface Scan {
  readonly length: number;
  /** Code of the character at `i` (NaN or undefined past the end). */
  code(i: number): number;
  /** First position of `needle` in [from, to), or -1. */
  find(needle: string, from: number, to: number): number;
}

export function textScan(text: string): Scan {
  return {
    length: text.length,
    code: (i) => text.charCodeAt(i),
    find(needle, from, to) {
      const at = text.indexOf(needle, from);
      return at >= 0 && at + needle.length <= to ? at : -1;
    },
  };
}

export function codesScan(codes: CharCodes): Scan {
  return {
    length: codes.length,
    code: (i) => codes[i]!,
    find(needle, from, to) {
      const first = needle.charCodeAt(0);
      const n = needle.length;
      // The native search finds the first character; the rest is compared here.
      for (let at = codes.indexOf(first, from); at >= 0 && at + n <= to; at = codes.indexOf(first, at + 1)) {
        let k = 1;
        while (k < n && codes[at + k] === needle.charCodeAt(k)) k++;
        if (k === n) return at;
      }
      return -1;
    },
  };
}
