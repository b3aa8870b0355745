// Cleaning a long body again after a small edit, without cleaning all of it: the body is cut into
// its top-level blocks, and only the blocks not cleaned last time go through the sanitiser. The
// output is the whole pass's, byte for byte, because the cuts are made only where the whole pass
// itself is in the state it starts in:
// - The engine's parser, after a top-level element written in the plain markup below, holds the
//   body alone open, no formatting element is waiting to be reopened, and it reads data again. The
//   next block is then read exactly as if it began a document: every cut piece parses to the same
//   top-level nodes alone as inside the whole.
// - The sanitiser's walk and reshaping treat the top-level nodes one by one (nothing passes from
//   one to the next at the top), and the serialisation is their outputs end to end.
// The plain markup is what an editor's serialisation of ordinary text gives: double-quoted
// attributes, tags closed in the order they were opened, and only these elements, nested so that
// the parser never closes or reopens anything by itself (no block inside a paragraph, a heading,
// a preformatted block or an inline element; no link in a link; list items only in lists; no
// table). A body with anything else anywhere is cleaned whole.
import type { SafeHtml } from '../../html';
import { brandSafeHtml } from '../../html/brand';
import { sanitiseRichText } from './sanitiser';

const INLINE = new Set(['a', 'b', 'code', 'em', 'i', 's', 'span', 'strike', 'strong', 'sub', 'sup', 'u']);
const BLOCK = new Set(['blockquote', 'div', 'h1', 'h2', 'h3', 'h4', 'li', 'ol', 'p', 'pre', 'ul']);
const VOID_INLINE = new Set(['br', 'img']);
// Blocks whose content is read as inline content only.
const INLINE_ONLY = new Set(['h1', 'h2', 'h3', 'h4', 'p', 'pre']);
// A tag as the serialisation writes it; the parser's blanks are these four (and CR, read as LF).
const TAG = /<(\/?)([a-zA-Z][a-zA-Z0-9]*)((?:[\t\n\f\r ]+[^\t\n\f\r "'<>/=]+(?:="[^"]*")?)*)>/y;

/**
 * The body cut after each of its top-level blocks, so that the pieces joined give it back; null
 * when it holds anything outside the plain markup above (it is then cleaned whole).
 */
export function topLevelBlocks(input: string): string[] | null {
  const pieces: string[] = [];
  const open: string[] = [];
  // How many open elements take inline content only, and whether a link is open.
  let inlineOnly = 0;
  let links = 0;
  let from = 0;
  for (let at = input.indexOf('<'); at !== -1; at = input.indexOf('<', at)) {
    TAG.lastIndex = at;
    const m = TAG.exec(input);
    if (!m) return null;
    at = TAG.lastIndex;
    const name = m[2]!.toLowerCase();
    if (m[1]) {
      if (open.at(-1) !== name || m[3] !== '') return null;
      open.pop();
      if (INLINE_ONLY.has(name) || INLINE.has(name)) inlineOnly--;
      if (name === 'a') links--;
      // After a top-level block the parser is as it began: a cut.
      if (open.length === 0 && BLOCK.has(name)) {
        pieces.push(input.slice(from, at));
        from = at;
      }
      continue;
    }
    if (VOID_INLINE.has(name)) continue;
    if (name === 'hr') {
      if (inlineOnly > 0) return null;
      continue;
    }
    if (BLOCK.has(name)) {
      if (inlineOnly > 0) return null;
      if (name === 'li' && open.at(-1) !== 'ol' && open.at(-1) !== 'ul') return null;
      if (INLINE_ONLY.has(name)) inlineOnly++;
    } else if (INLINE.has(name)) {
      if (name === 'a' && links++ > 0) return null;
      inlineOnly++;
    } else return null;
    open.push(name);
  }
  if (open.length > 0) return null;
  if (from < input.length) pieces.push(input.slice(from));
  return pieces;
}

// Joins the blocks of one pass: a top-level text between two cuts, read as text and kept as it is,
// so that the output is cut back into the blocks' own outputs at the same places.
const JOIN = '\uE000';

/**
 * A sanitiser that gives the strict sanitiser's output and keeps the cleaned blocks of the last
 * body it was given: the next body, most often the same one with a block changed, cleans only the
 * blocks it does not find among them, all in one pass.
 */
export function createBlockSanitiser(): (input: string) => SafeHtml {
  let known = new Map<string, string>();
  return (input) => {
    const pieces = input.includes(JOIN) ? null : topLevelBlocks(input);
    if (pieces === null || pieces.length < 2) {
      known = new Map();
      return sanitiseRichText(input);
    }
    const missing = [...new Set(pieces.filter((p) => !known.has(p)))];
    const next = new Map<string, string>();
    if (missing.length > 0) {
      const cleaned = sanitiseRichText(missing.join(JOIN)).html.split(JOIN);
      // Never short of a block; should the cut not come back, the body is cleaned whole.
      if (cleaned.length !== missing.length) {
        known = new Map();
        return sanitiseRichText(input);
      }
      missing.forEach((p, i) => next.set(p, cleaned[i]!));
    }
    for (const p of pieces) if (!next.has(p)) next.set(p, known.get(p)!);
    known = next;
    return brandSafeHtml(pieces.map((p) => next.get(p)!).join(''));
  };
}
