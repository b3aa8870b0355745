// Remote references inside CSS: url(), @import of a quoted address and the strings of
// image-set(), each recognised with CSS escapes decoded (also inside the keywords themselves).
// Each reference is read by a small scanner that resumes after it, so a pass is linear.
import { decodeCssEscapes } from './url';

/** Decides about one referenced URL (CSS escapes decoded, not yet normalised): block it or not. */
export type CssUrlDecision = (url: string) => boolean;

/** A regular-expression piece matching one letter, written plainly or as a CSS escape. */
function escapedLetter(letter: string): string {
  const lower = letter.toLowerCase().charCodeAt(0).toString(16);
  const upper = letter.toUpperCase().charCodeAt(0).toString(16);
  return `(?:${letter}|\\\\0{0,4}(?:${lower}|${upper})(?:\\r\\n|[ \\t\\r\\n\\f])?|\\\\${letter})`;
}

const keyword = (word: string): string => [...word].map((c) => (/[a-z]/i.test(c) ? escapedLetter(c) : c.replace(/[-]/g, '\\-'))).join('');

// "url(", "@import" and "image-set(" (with or without "-webkit-"), any case.
const REFERENCE = new RegExp(`(${keyword('url')})\\(|(@${keyword('import')})|((?:-${keyword('webkit')}-)?${keyword('image')}-${keyword('set')})\\(`, 'gi');

/** The neutralised form of a reference: an empty url() and the address in a comment. */
export function blockedCssUrl(url: string): string {
  // The address stays readable; nothing in it may end the comment, the style sheet or an attribute.
  const shown = url.replace(/\*\//g, '*\u2215').replace(/[<>"'&]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`);
  return `url() /* bloqué par QUILLANE : ${shown} */`;
}

/** Reads a quoted string starting at `at` (the quote); answers its raw content and end. */
function readString(text: string, at: number): { raw: string; end: number } {
  const quote = text[at]!;
  let i = at + 1;
  while (i < text.length && text[i] !== quote && text[i] !== '\n') {
    i += text[i] === '\\' ? 2 : 1;
  }
  const end = Math.min(i, text.length);
  return { raw: text.slice(at + 1, end), end: Math.min(end + 1, text.length) };
}

const isBlank = (c: string | undefined): boolean => c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f';

/** Skips blanks and comments from `at`. */
function skipBlanksAndComments(text: string, at: number): number {
  let i = at;
  for (;;) {
    while (isBlank(text[i])) i += 1;
    if (text.startsWith('/*', i)) {
      const close = text.indexOf('*/', i + 2);
      i = close < 0 ? text.length : close + 2;
      continue;
    }
    return i;
  }
}

/** Reads the argument of url( from `at` (just after the parenthesis) to after its ")". */
function readUrlArgument(text: string, at: number): { url: string; end: number } {
  let i = at;
  while (isBlank(text[i])) i += 1;
  let raw: string;
  if (text[i] === '"' || text[i] === "'") {
    const s = readString(text, i);
    raw = s.raw;
    i = s.end;
  } else {
    // Unquoted: up to ")" or a character that cannot be in one, so text outside a style
    // sheet is never swallowed past its line.
    const start = i;
    while (i < text.length && !/[)\s"'<>]/.test(text[i]!)) i += text[i] === '\\' ? 2 : 1;
    raw = text.slice(start, Math.min(i, text.length));
  }
  let j = i;
  while (isBlank(text[j])) j += 1;
  return { url: decodeCssEscapes(raw).trim(), end: text[j] === ')' ? j + 1 : Math.min(i, text.length) };
}

/** Finds the end of an image-set( argument list from `at`, and the quoted strings inside. */
function readImageSet(text: string, at: number): { strings: Array<{ start: number; end: number; url: string }>; end: number } {
  const strings: Array<{ start: number; end: number; url: string }> = [];
  let depth = 1;
  let i = at;
  while (i < text.length && depth > 0) {
    const c = text[i]!;
    if (c === '"' || c === "'") {
      const s = readString(text, i);
      strings.push({ start: i, end: s.end, url: decodeCssEscapes(s.raw) });
      i = s.end;
      continue;
    }
    if (c === '\\') i += 1;
    else if (c === '(') depth += 1;
    else if (c === ')') depth -= 1;
    i += 1;
  }
  return { strings, end: i };
}

/** Neutralises the references that `block` refuses; answers the text and how many it neutralised. */
export function blockCssReferences(text: string, block: CssUrlDecision): { text: string; count: number } {
  if (!/[\\(@]/.test(text)) return { text, count: 0 };
  const out: string[] = [];
  let copied = 0;
  let count = 0;
  REFERENCE.lastIndex = 0;
  for (let m = REFERENCE.exec(text); m !== null; m = REFERENCE.exec(text)) {
    const start = m.index;
    let resume = REFERENCE.lastIndex;
    if (m[1] !== undefined) {
      const arg = readUrlArgument(text, resume);
      if (block(arg.url)) {
        out.push(text.slice(copied, start), blockedCssUrl(arg.url));
        copied = arg.end;
        count += 1;
      }
      resume = arg.end;
    } else if (m[2] !== undefined) {
      const at = skipBlanksAndComments(text, resume);
      if (text[at] === '"' || text[at] === "'") {
        const s = readString(text, at);
        const url = decodeCssEscapes(s.raw);
        if (block(url)) {
          out.push(text.slice(copied, at), blockedCssUrl(url));
          copied = s.end;
          count += 1;
        }
        resume = s.end;
      } else {
        resume = Math.max(at, resume);
      }
    } else {
      const set = readImageSet(text, resume);
      for (const s of set.strings) {
        if (!block(s.url)) continue;
        out.push(text.slice(copied, s.start), blockedCssUrl(s.url));
        copied = s.end;
        count += 1;
      }
      resume = set.end;
    }
    REFERENCE.lastIndex = Math.max(resume, start + 1);
  }
  if (count === 0) return { text, count: 0 };
  out.push(text.slice(copied));
  return { text: out.join(''), count };
}
