// Find in message: the text of a body normalised for matching (case, accents, ligatures, curly
// quotes and blanks), each normalised character knowing the span of source it came from, and the
// matches wrapped in mark elements. HTML is read without its tags, comments and hidden content.
import { readTag } from './markup';

interface Normalised {
  chars: string[];
  starts: number[];
  ends: number[];
}

const FOLDS: Readonly<Record<string, string>> = {
  'œ': 'oe', 'æ': 'ae', 'ß': 'ss', '\u2018': "'", '\u2019': "'", '\u201a': "'", '\u201b': "'", '\u02bc': "'",
  '\u201c': '"', '\u201d': '"', '\u201e': '"', '\u201f': '"',
};

// The folded form of each character outside ASCII, computed once.
const FOLDED = new Map<string, string>();

function fold(ch: string): string {
  let out = FOLDED.get(ch);
  if (out === undefined) {
    const lower = ch.toLowerCase();
    out = /\s/.test(ch) ? ' ' : FOLDS[lower] ?? lower.normalize('NFD').replace(/\p{M}/gu, '');
    FOLDED.set(ch, out);
  }
  return out;
}

function pushChar(n: Normalised, c: string, start: number, end: number): void {
  n.chars.push(c);
  n.starts.push(start);
  n.ends.push(end);
}

// `run`: the text is the source from `start` character for character (each keeps its own span);
// otherwise every character of it stands for the whole span (a reference, a block's line break).
function push(n: Normalised, text: string, start: number, end: number, run = false): void {
  let at = start;
  for (const ch of text) {
    if (run) {
      start = at;
      end = at + ch.length;
      at = end;
    }
    const code = ch.charCodeAt(0);
    const last = n.chars.length === 0 ? undefined : n.chars[n.chars.length - 1];
    if (code === 10) {
      if (last === undefined || last === '\n') continue;
      if (last === ' ') n.chars[n.chars.length - 1] = '\n';
      else pushChar(n, '\n', start, end);
      continue;
    }
    const out = code < 0x80 ? (code === 32 || code === 9 || code === 12 || code === 13 ? ' ' : code >= 65 && code <= 90 ? String.fromCharCode(code + 32) : ch) : fold(ch);
    if (out === ' ') {
      if (last !== undefined && last !== ' ' && last !== '\n') pushChar(n, ' ', start, end);
      continue;
    }
    if (out.length === 1) pushChar(n, out, start, end);
    else for (const c of out) pushChar(n, c, start, end);
  }
}

/** Normalises a plain text (or a query): each character keeps its source span. */
function normaliseText(text: string): Normalised {
  const n: Normalised = { chars: [], starts: [], ends: [] };
  let i = 0;
  for (const ch of text) {
    const next = i + ch.length;
    push(n, ch === '\r' ? '\n' : ch === '\t' ? ' ' : ch, i, next);
    i = next;
  }
  return n;
}

const HIDDEN = new Set(['script', 'style', 'title', 'textarea', 'xmp', 'template', 'iframe', 'noembed', 'noframes']);
const BLOCK = new Set([
  'address', 'article', 'aside', 'blockquote', 'body', 'br', 'caption', 'center', 'dd', 'details', 'div', 'dl', 'dt',
  'fieldset', 'figcaption', 'figure', 'footer', 'form', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'head', 'header', 'hr', 'html',
  'li', 'main', 'nav', 'ol', 'p', 'pre', 'section', 'summary', 'table', 'tbody', 'thead', 'tfoot', 'tr', 'td', 'th', 'ul',
]);
const ENTITIES: Readonly<Record<string, string>> = {
  amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: ' ', oelig: 'œ', OElig: 'Œ', aelig: 'æ', AElig: 'Æ', szlig: 'ß',
  rsquo: '\u2019', lsquo: '\u2018', ldquo: '\u201c', rdquo: '\u201d', laquo: '«', raquo: '»', hellip: '…', ndash: '–',
  mdash: '—', euro: '€', copy: '©', reg: '®', deg: '°', middot: '·', shy: '',
};

const MARKS: Readonly<Record<string, string>> = {
  acute: '\u0301', grave: '\u0300', circ: '\u0302', uml: '\u0308', tilde: '\u0303', cedil: '\u0327', ring: '\u030a', caron: '\u030c',
};

/** The text of a named reference: the common ones, and letters with an accent; unknown ones are nothing. */
function entityText(name: string): string {
  const known = ENTITIES[name];
  if (known !== undefined) return known;
  if (name === 'oslash') return 'ø';
  if (name === 'Oslash') return 'Ø';
  const accented = /^([a-zA-Z])(acute|grave|circ|uml|tilde|cedil|ring|caron)$/.exec(name);
  return accented ? (accented[1]! + MARKS[accented[2]!]!).normalize('NFC') : '';
}

/**
 * Reads the visible text of HTML: each piece of text with its source span, and a line break
 * (an empty span) where a block starts or ends. Comments, tags and hidden content are skipped;
 * a tag that cannot be read ends the text, as it would for the browser.
 */
function readHtmlText(source: string, emit: (text: string, start: number, end: number, run: boolean) => void): void {
  let i = 0;
  const len = source.length;
  while (i < len) {
    const c = source[i]!;
    if (c === '<') {
      if (source.startsWith('<!--', i)) {
        const close = source.indexOf('-->', i + 4);
        i = close < 0 ? len : close + 3;
        continue;
      }
      const next = source[i + 1];
      if (next === '!' || next === '?') {
        const close = source.indexOf('>', i);
        i = close < 0 ? len : close + 1;
        continue;
      }
      if (next !== undefined && (/[a-zA-Z]/.test(next) || (next === '/' && /[a-zA-Z]/.test(source[i + 2] ?? '')))) {
        const tag = readTag(source, i);
        if (tag === null) break;
        if (BLOCK.has(tag.name)) emit('\n', i, i, false);
        i = tag.end;
        if (!tag.closing && !tag.selfClosing && HIDDEN.has(tag.name)) {
          const end = new RegExp(`</${tag.name}(?=[\\t\\n\\f\\r />]|$)`, 'gi');
          end.lastIndex = i;
          const found = end.exec(source);
          i = found === null ? len : found.index;
        }
        continue;
      }
    }
    if (c === '&') {
      const m = /^&(?:#[xX]([0-9a-fA-F]{1,6})|#([0-9]{1,7})|([a-zA-Z][a-zA-Z0-9]{0,31}));?/.exec(source.slice(i, i + 40));
      if (m) {
        let text: string;
        if (m[3] !== undefined) text = entityText(m[3]);
        else {
          const value = parseInt((m[1] ?? m[2])!, m[1] !== undefined ? 16 : 10);
          text = value > 0 && value <= 0x10ffff && !(value >= 0xd800 && value <= 0xdfff) ? String.fromCodePoint(value) : '';
        }
        emit(text, i, i + m[0].length, false);
        i += m[0].length;
        continue;
      }
    }
    // Plain text up to the next markup or reference, in one piece. A line feed in HTML text is a
    // blank like any other (one unit for one: the spans stay exact); only blocks break lines.
    SPECIAL.lastIndex = i + 1;
    const stop = SPECIAL.exec(source)?.index ?? len;
    emit(source.slice(i, stop).replace(/[\n\r\t\f]/g, ' '), i, stop, true);
    i = stop;
  }
}

const SPECIAL = /[<&]/g;

/** Normalises the visible text of an HTML body. */
function normaliseHtml(source: string): Normalised {
  const n: Normalised = { chars: [], starts: [], ends: [] };
  readHtmlText(source, (text, start, end, run) => push(n, text, start, end, run));
  return n;
}

/** The plain text of an HTML body (for the text view, reading aloud and replies): blanks collapsed, blocks on their own lines. */
export function textFromHtml(source: string): string {
  const pieces: string[] = [];
  readHtmlText(source, (text) => pieces.push(text));
  return pieces.join('').split('\n').map((line) => line.replace(/ {2,}/g, ' ').trim()).join('\n').replace(/\n{3,}/g, '\n\n').trim();
}

/** The matches of the normalised query: [first, last] character indexes, left to right, no overlap. */
function findMatches(n: Normalised, query: string): Array<[number, number]> {
  const q = normaliseText(query.trim()).chars.join('').trim();
  if (q === '') return [];
  const text = n.chars.join('');
  // The joined text has one code unit per character except astral ones; map offsets back.
  const index: number[] = [];
  n.chars.forEach((c, k) => {
    for (let u = 0; u < c.length; u += 1) index.push(k);
  });
  const out: Array<[number, number]> = [];
  let from = 0;
  for (;;) {
    const at = text.indexOf(q, from);
    if (at < 0) break;
    out.push([index[at]!, index[at + q.length - 1]!]);
    from = at + q.length;
  }
  return out;
}

export interface FindPart {
  readonly kind: 'html' | 'text';
  readonly source: string;
}

export interface FoundPart {
  /** For an HTML part, its source with the marks; for a text part, its text unchanged. */
  readonly highlighted: string;
  /** The part's source cut at the marks (a text view escapes them). */
  readonly segments: readonly FindSegment[];
  readonly count: number;
  readonly holdsCurrent: boolean;
}

export interface FindResult {
  readonly parts: readonly FoundPart[];
  readonly total: number;
  /** The current match (0-based), or null without matches. */
  readonly current: number | null;
}

/** Wraps the matches of every part; the current index is counted over all parts and wraps. */
export function highlightParts(parts: readonly FindPart[], query: string, requested: number): FindResult {
  const prepared = parts.map((p) => {
    const n = p.kind === 'html' ? normaliseHtml(p.source) : normaliseText(p.source);
    return { part: p, n, matches: findMatches(n, query) };
  });
  const total = prepared.reduce((sum, p) => sum + p.matches.length, 0);
  const current = total === 0 ? null : (((Math.trunc(requested) % total) + total) % total);
  let base = 0;
  const out = prepared.map(({ part, n, matches }) => {
    const pieces = segments(part.source, n, matches, current === null ? -1 : current - base);
    const holdsCurrent = current !== null && current >= base && current < base + matches.length;
    base += matches.length;
    return { highlighted: part.kind === 'html' ? markHtml(pieces) : part.source, segments: pieces, count: matches.length, holdsCurrent };
  });
  return { parts: out, total, current };
}

/** A piece of a part's source: plain, or inside a mark (the current one or another). */
export interface FindSegment {
  readonly text: string;
  readonly mark: 'match' | 'current' | null;
}

function segments(source: string, n: Normalised, matches: ReadonlyArray<[number, number]>, current: number): FindSegment[] {
  const out: FindSegment[] = [];
  let copied = 0;
  matches.forEach(([first, last], m) => {
    const mark = m === current ? 'current' : 'match';
    // Runs of contiguous source spans, one mark each.
    let runStart = Math.max(n.starts[first]!, copied);
    let runEnd = Math.max(n.ends[first]!, runStart);
    const runs: Array<[number, number]> = [];
    for (let k = first + 1; k <= last; k += 1) {
      const s = n.starts[k]!;
      const e = n.ends[k]!;
      if (s <= runEnd) runEnd = Math.max(runEnd, e);
      else {
        runs.push([runStart, runEnd]);
        runStart = s;
        runEnd = e;
      }
    }
    runs.push([runStart, runEnd]);
    for (const [s, e] of runs) {
      if (e <= s) continue;
      if (s > copied) out.push({ text: source.slice(copied, s), mark: null });
      out.push({ text: source.slice(s, e), mark });
      copied = e;
    }
  });
  if (copied < source.length) out.push({ text: source.slice(copied), mark: null });
  return out;
}

/** HTML with the marks inserted (the segments' texts are HTML source here). */
function markHtml(pieces: readonly FindSegment[]): string {
  return pieces
    .map((p) => (p.mark === null ? p.text : `<mark data-quillane-find${p.mark === 'current' ? '="current" tabindex="-1"' : ''}>${p.text}</mark>`))
    .join('');
}
