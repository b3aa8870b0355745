// Does the message announce an attachment? The subject and the writer's own text (quotes, the
// signature and a forwarded message left out) are compared, without accents and in lower case,
// with the attachment words of the supported languages and the user's own keywords. Pure.
import { htmlToText } from '../convert';

// Words that may go on with further letters ("pièces jointes", "attachment", "bijlagen").
const STEMS = [
  'pieces?\\s+joint', 'ci(?:-|\\s+)joint', 'attach', 'angehangt', 'beigefugt', 'adjunt', 'anexad', 'atasa', 'bijlage',
  'za[lł]acz', 'priloh', 'priloz', 'prilog', 'privit', 'mellekel', 'csatol', 'прикач', 'прилага', 'συνημμεν', 'επισυναπτ',
  'vedhæft', 'vedlagt', 'bifoga', 'bilag', 'liite', 'liitte', 'manus', 'pielikum', 'prisegt', 'mehmuz', 'anness',
  'ceangaltan', 'вкладен', 'прикріпл',
];
// Words that stand alone.
const WORDS = [
  'pj', 'je\\s+(?:vous\\s+)?joins', 'en\\s+annexe', 'enclosed', 'anhang', 'anbei', 'anex[oa]s?', 'anexez', 'allegat[oaie]',
  'allego', 'alleghiamo', 'bijgevoegd', 'prilagam', 'prilazem', 'приложен[оиа]?', 'liitan', 'priedas', 'prieduose', 'pridedu',
  'ceangailte', 'iniata',
];
// The words that a pattern above reads right before a blank: only after one of them can a mention
// run on across a line feed.
const BEFORE_BLANK = ['piece', 'pieces', 'ci', 'je', 'vous', 'en'];
// "Not after a letter" is written as the start or a non-letter before the word: the same test as a
// look-behind, which the page's engine runs more than ten times slower over a long body.
const NOT_AFTER_LETTER = '(?:^|[^\\p{L}])';
// Every word begins with a letter, so it can only match where a letter follows the start or a
// non-letter: the pattern is tried, anchored, at those places only, not at every character.
const MENTION_AT = new RegExp(`(?:${STEMS.join('|')})\\p{L}*|(?:${WORDS.join('|')})(?!\\p{L})`, 'uy');

// Every pattern begins with two plain letters: a word is tried only when it begins with the two
// letters of one of them, which leaves most words of a text after a glance at their start.
const FIRST_TWO = new Set([...STEMS, ...WORDS].map((p) => p.slice(0, 2)));

const LETTER = /^\p{L}$/u;
const letters = new Map<number, boolean>();
function isLetter(cp: number): boolean {
  if (cp < 128) return (cp | 32) >= 97 && (cp | 32) <= 122;
  let known = letters.get(cp);
  if (known === undefined) {
    known = LETTER.test(String.fromCodePoint(cp));
    letters.set(cp, known);
  }
  return known;
}

function mentionsWord(text: string): boolean {
  let afterLetter = false;
  for (let i = 0; i < text.length; ) {
    const c = text.charCodeAt(i);
    const cp = c >= 0xd800 && c <= 0xdbff ? text.codePointAt(i)! : c;
    const letter = isLetter(cp);
    if (letter && !afterLetter && FIRST_TWO.has(text.slice(i, i + 2))) {
      MENTION_AT.lastIndex = i;
      if (MENTION_AT.test(text)) return true;
    }
    afterLetter = letter;
    i += cp > 0xffff ? 2 : 1;
  }
  return false;
}

export const MAX_KEYWORDS = 50;
const MAX_KEYWORD_LENGTH = 60;

const MARK = /^\p{M}$/u;
const marks = new Map<number, boolean>();
function isMark(cp: number): boolean {
  if (cp < 0x300) return false;
  if (cp <= 0x36f) return true;
  let known = marks.get(cp);
  if (known === undefined) {
    known = MARK.test(String.fromCodePoint(cp));
    marks.set(cp, known);
  }
  return known;
}

/** Lower case without accents: every combining mark of the decomposed text dropped. */
export function fold(text: string): string {
  const d = text.normalize('NFD');
  const kept: string[] = [];
  let from = 0;
  for (let i = 0; i < d.length; ) {
    const c = d.charCodeAt(i);
    if (c < 0x300) {
      i++;
      continue;
    }
    const cp = c >= 0xd800 && c <= 0xdbff ? d.codePointAt(i)! : c;
    const width = cp > 0xffff ? 2 : 1;
    if (isMark(cp)) {
      kept.push(d.slice(from, i));
      from = i + width;
    }
    i += width;
  }
  kept.push(d.slice(from));
  return kept.join('').toLowerCase();
}

const escapeRegExp = (s: string): string => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/**
 * The user's keywords: split at line feeds and commas, blanks collapsed, at most 60 characters
 * each and 50 in all, duplicates (without accents, in lower case) dropped.
 */
export function attachmentKeywords(setting: unknown): string[] {
  const parts = Array.isArray(setting) ? setting.filter((x): x is string => typeof x === 'string').flatMap((x) => x.split(/[\n,]/)) : typeof setting === 'string' ? setting.split(/[\n,]/) : [];
  const seen = new Set<string>();
  const out: string[] = [];
  for (const p of parts) {
    const k = p.replace(/\s+/g, ' ').trim().slice(0, MAX_KEYWORD_LENGTH).trim();
    if (k === '' || seen.has(fold(k))) continue;
    seen.add(fold(k));
    out.push(k);
    if (out.length === MAX_KEYWORDS) break;
  }
  return out;
}

/** A matcher of the attachment words and the keywords, each not touching a letter on either side. */
export function mentionMatcher(keywords: readonly string[]): (text: string) => boolean {
  const own = keywords.map((k) => fold(k).split(' ').map(escapeRegExp).join('\\s+'));
  const extra = own.length ? new RegExp(`${NOT_AFTER_LETTER}(?:${own.join('|')})(?!\\p{L})`, 'u') : null;
  return (text) => {
    const t = fold(text);
    return mentionsWord(t) || (extra !== null && extra.test(t));
  };
}

// Every blockquote, nested ones included, cut out of an HTML body.
function withoutBlockquotes(html: string): string {
  const tag = /<(\/?)blockquote\b[^>]*>/gi;
  let out = '';
  let depth = 0;
  let last = 0;
  let m: RegExpExecArray | null;
  while ((m = tag.exec(html))) {
    if (m[1]) {
      if (depth > 0 && --depth === 0) last = m.index + m[0].length;
    } else if (depth++ === 0) out += html.slice(last, m.index);
  }
  return depth > 0 ? out : out + html.slice(last);
}

/**
 * The writer's own text: the plain body, or the rich body's text without its blockquotes, line by
 * line up to a line "--" or the forward divider, lines starting with ">" skipped.
 */
export function ownText(body: { isHtml: boolean; bodyHtml: string; bodyText: string }, forwardDivider: string): string {
  const text = body.isHtml ? htmlToText(withoutBlockquotes(body.bodyHtml)) : body.bodyText;
  const divider = forwardDivider.trim();
  const kept: string[] = [];
  for (const raw of text.split(/\r\n|\r|\n/)) {
    const line = raw.trim();
    if (line === '--' || (divider !== '' && line === divider)) break;
    if (line.startsWith('>')) continue;
    kept.push(line);
  }
  return kept.join('\n');
}

/**
 * `mentionMatcher(keywords)` over a long text searched again after small edits: the text is
 * searched in runs of lines that no mention can cross, and the answer of each run is kept for the
 * next search. A mention crosses a line feed only in the blanks between two of its words, so a run
 * goes on only after a line that ends with a word read before a blank (or ends with no letter or
 * digit left once folded).
 */
export function createMentionSearch(): (text: string, keywords: readonly string[]) => boolean {
  let asked: string | null = null;
  let matcher: (text: string) => boolean = () => false;
  let before: string[] = [];
  let known = new Map<string, boolean>();
  return (text, keywords) => {
    const key = keywords.join('\n');
    if (key !== asked) {
      asked = key;
      matcher = mentionMatcher(keywords);
      before = [...BEFORE_BLANK, ...keywords.flatMap((k) => fold(k).split(' ').slice(0, -1))];
      known = new Map();
    }
    const next = new Map<string, boolean>();
    let answer = false;
    let run: string[] = [];
    const search = (): void => {
      const part = run.join('\n');
      run = [];
      const found = next.get(part) ?? known.get(part) ?? matcher(part);
      next.set(part, found);
      answer ||= found;
    };
    for (const line of text.split('\n')) {
      run.push(line);
      let from = line.length;
      while (from > 0 && !/\s/.test(line[from - 1]!)) from--;
      const last = fold(line.slice(from));
      if (last !== '' && !before.some((word) => last.endsWith(word))) search();
    }
    if (run.length > 0) search();
    known = next;
    return answer;
  };
}
