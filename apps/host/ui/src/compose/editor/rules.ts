// The editor's pure rules: link addresses, table sizes, indentation margins, toolbar readings,
// the text model used by find and the word count. No document.

/** A link address as typed made usable, or null when refused (another scheme). */
export function normaliseLinkUrl(typed: string): string | null {
  const url = typed.trim().replace(/\s+/g, '');
  if (url === '') return null;
  if (/^https?:\/\/[^/?#\s]+/i.test(url)) return url;
  if (/^mailto:[^@\s]+@[^@\s]+$/i.test(url)) return url;
  // A scheme: letters, digits, "+", "." or "-" then ":" not followed by a digit (a port is no scheme).
  if (/^[a-z][a-z0-9+.-]*:(?!\d)/i.test(url)) return null;
  if (/^[^@/\s]+@[^@/\s]+\.[^@/\s]+$/.test(url)) return `mailto:${url}`;
  return `https://${url}`;
}

/** A table size typed in an input: a whole number from 1 to 20, else null. */
export function tableSize(value: string): number | null {
  if (!/^\s*\d+\s*$/.test(value)) return null;
  const n = Number(value);
  return n >= 1 && n <= 20 ? n : null;
}

/** The next left margin (px) of a block: rounded down to 40, moved by 40, kept in 0..400. */
export function nextMargin(current: number, indent: boolean): number {
  const base = Math.floor((Number.isFinite(current) ? Math.max(0, current) : 0) / 40) * 40;
  return Math.min(400, Math.max(0, base + (indent ? 40 : -40)));
}

/** The size select's value for the editing command's font size. */
export function sizeChoice(value: string): string {
  const n = Number(value);
  if (!Number.isFinite(n) || n === 3 || value === '') return '3';
  if (n < 3) return '2';
  if (n === 4) return '4';
  return n > 4 ? '6' : '3';
}

export const FONT_VALUES = [
  'sans-serif', 'serif', 'monospace', 'arial, sans-serif', 'verdana, sans-serif', 'tahoma, sans-serif',
  'trebuchet ms, sans-serif', 'georgia, serif', 'times new roman, serif', 'garamond, serif', 'courier new, monospace',
];

/** A font family as written in CSS, normalised: lower case, names unquoted, joined by ", ". */
export function normaliseFont(family: string): string {
  return family
    .split(',')
    .map((n) => n.trim().replace(/^["']|["']$/g, '').toLowerCase())
    .filter(Boolean)
    .join(', ');
}

export function fontChoice(family: string): string {
  const f = normaliseFont(family);
  return FONT_VALUES.includes(f) ? f : 'sans-serif';
}

export function blockChoice(tag: string): string {
  const t = tag.toLowerCase();
  if (/^h[4-6]$/.test(t)) return 'h3';
  return ['div', 'h1', 'h2', 'h3', 'pre'].includes(t) ? t : 'div';
}

export interface Match {
  start: number;
  end: number;
}

const WORD = /[\p{L}\p{N}_]/u;

/** The matches of a literal query in a text. */
export function findMatches(text: string, query: string, matchCase: boolean, wholeWord: boolean): Match[] {
  if (query === '') return [];
  const hay = matchCase ? text : text.toLowerCase();
  const needle = matchCase ? query : query.toLowerCase();
  const out: Match[] = [];
  for (let i = hay.indexOf(needle); i >= 0; i = hay.indexOf(needle, i + Math.max(1, needle.length))) {
    const end = i + needle.length;
    if (wholeWord && ((i > 0 && WORD.test(text[i - 1]!)) || (end < text.length && WORD.test(text[end]!)))) continue;
    out.push({ start: i, end });
  }
  return out;
}

/** Words (word-like segments) and characters (graphemes other than line breaks) of a text. */
export function countText(text: string): { words: number; characters: number } {
  const Seg = (Intl as unknown as { Segmenter?: typeof Intl.Segmenter }).Segmenter;
  if (!Seg) {
    return { words: (text.match(/[\p{L}\p{N}]+/gu) ?? []).length, characters: [...text.replace(/[\r\n]/g, '')].length };
  }
  let words = 0;
  for (const s of new Seg(undefined, { granularity: 'word' }).segment(text)) if (s.isWordLike) words++;
  let characters = 0;
  for (const s of new Seg(undefined, { granularity: 'grapheme' }).segment(text)) if (s.segment !== '\n' && s.segment !== '\r' && s.segment !== '\r\n') characters++;
  return { words, characters };
}

export type LineCounts = Map<string, { words: number; characters: number }>;

/**
 * The same counts as `countText`, line by line: a line break is always a word and a grapheme
 * boundary, so the sums agree. Lines found in `cache` are not segmented again; the cache keeps the
 * lines of this text only, so typing in a long body segments one line per count. With `seen`, the
 * lines are gathered there instead and `cache` is left to the caller, who counts several texts.
 */
export function countLines(text: string, cache: LineCounts, seen?: LineCounts): { words: number; characters: number } {
  const kept: LineCounts = seen ?? new Map();
  let words = 0;
  let characters = 0;
  for (const line of text.split('\n')) {
    const counts = kept.get(line) ?? cache.get(line) ?? countText(line);
    kept.set(line, counts);
    words += counts.words;
    characters += counts.characters;
  }
  if (seen) return { words, characters };
  cache.clear();
  for (const [line, counts] of kept) cache.set(line, counts);
  return { words, characters };
}
