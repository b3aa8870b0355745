import { keyOf, morphRange, notesIn } from './morph';
import { balanced, commonFrom, commonPrefix, commonSuffix } from './strings';

// A redraw of a long keyed list usually changes a few rows. Parsing the whole list again would
// cost more than a frame, so when the old and the new markup differ only between two keyed rows
// that are siblings in the live document, only that stretch is parsed and morphed; when that
// stretch is most of the list, only the runs of rows that changed in it.

const KEY_MARKS = [' data-key="', 'data-component="message-row"'];

interface Boundary {
  readonly start: number; // index of the "<" of the row's start tag
  readonly tag: string; // the start tag
}

/** The keyed start tag holding the mark found at `mark`, or null. */
function tagAround(markup: string, mark: number): Boundary | null {
  const start = markup.lastIndexOf('<', mark);
  const end = markup.indexOf('>', mark);
  if (start < 0 || end < 0 || markup.indexOf('>', start) !== end) return null;
  return { start, tag: markup.slice(start, end + 1) };
}

const WINDOW = 2048;

/**
 * The last keyed start tag that ends before `at` (so it lies wholly in the common prefix). Searched
 * in growing windows so that the usual case, a row a few hundred characters back, stays cheap.
 */
function lastKeyedStart(markup: string, at: number): Boundary | null {
  for (let size = WINDOW; ; size *= 4) {
    const lo = Math.max(0, at - size);
    const slice = markup.slice(lo, at);
    let best: Boundary | null = null;
    for (const mark of KEY_MARKS) {
      for (let found = slice.lastIndexOf(mark); found >= 0; found = found > 0 ? slice.lastIndexOf(mark, found - 1) : -1) {
        const tag = tagAround(markup, lo + found);
        if (tag && tag.start >= lo && tag.start + tag.tag.length <= at) {
          if (!best || tag.start > best.start) best = tag;
          break;
        }
      }
    }
    if (best || lo === 0) return best;
  }
}

/** The first keyed start tag at or after `from`, searched the same way. */
function firstKeyedStart(markup: string, from: number): Boundary | null {
  for (let size = WINDOW; ; size *= 4) {
    const hi = Math.min(markup.length, from + size);
    const slice = markup.slice(from, hi);
    let best: Boundary | null = null;
    for (const mark of KEY_MARKS) {
      for (let found = slice.indexOf(mark); found >= 0; found = slice.indexOf(mark, found + 1)) {
        const tag = tagAround(markup, from + found);
        if (tag && tag.start >= from) {
          if (!best || tag.start < best.start) best = tag;
          break;
        }
      }
    }
    if (best || hi === markup.length) return best;
  }
}

function cssString(value: string): string {
  return `"${value.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\n/g, '\\a ')}"`;
}

const ATTRIBUTES = new Map<string, RegExp>();

function attribute(tag: string, name: string): string | null {
  let pattern = ATTRIBUTES.get(name);
  if (!pattern) ATTRIBUTES.set(name, (pattern = new RegExp(` ${name}="([^"]*)"`)));
  const m = pattern.exec(tag);
  return m ? m[1]!.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&') : null;
}

/** The selector of the row that the start tag describes. */
function rowSelector(tag: string): string | null {
  const key = attribute(tag, 'data-key');
  if (key !== null) return `[data-key=${cssString(key)}]`;
  const id = attribute(tag, 'data-message-id');
  return id !== null ? `li[data-component="message-row"][data-message-id=${cssString(id)}]` : null;
}

/** The live row that the start tag describes, when exactly one such row exists. */
function liveRow(container: Element, tag: string): Element | null {
  const selector = rowSelector(tag);
  if (!selector) return null;
  const found = container.querySelectorAll(selector);
  return found.length === 1 ? found[0]! : null;
}

/** The first later sibling of `from` that the start tag describes. */
function laterSibling(from: Element, tag: string): Element | null {
  const selector = rowSelector(tag);
  if (!selector) return null;
  for (let el = from.nextElementSibling; el; el = el.nextElementSibling) if (el.matches(selector)) return el;
  return null;
}

const PARSE_DIRECTLY = new Set(['TABLE', 'TBODY', 'THEAD', 'TFOOT', 'TR', 'COLGROUP', 'SELECT']);

/** The nodes parsed from each stretch of markup, as children of `parent` would be, or null. */
function parseStretches(parent: Element, stretches: readonly string[]): Array<ParentNode & Node> | null {
  const doc = parent.ownerDocument;
  if (PARSE_DIRECTLY.has(parent.tagName)) {
    return stretches.map((markup) => {
      const one = doc.createElement('template');
      one.innerHTML = markup;
      return one.content;
    });
  }
  // Every stretch in one parse, each in a wrapper of the parent's kind.
  const template = doc.createElement('template');
  const tag = parent.localName;
  template.innerHTML = stretches.map((markup) => `<${tag}>${markup}</${tag}>`).join('');
  const wrappers = [...template.content.children];
  if (template.content.childNodes.length !== stretches.length || wrappers.length !== stretches.length || wrappers.some((w) => w.localName !== tag)) return null;
  return wrappers;
}

/** The key a row's start tag gives it, written as `keyOf` writes the live row's. */
function tagKey(tag: string): string | null {
  const key = attribute(tag, 'data-key');
  if (key !== null) return `k:${key}`;
  const id = attribute(tag, 'data-message-id');
  return id !== null ? `m:${id}` : null;
}

/**
 * The first keyed start tag at or after a position, for positions that never go back: each mark is
 * looked for from where it was last found, so that a walk over a whole list reads it once.
 */
function forwardTags(markup: string): (from: number) => Boundary | null {
  const found = KEY_MARKS.map(() => ({ at: -1, tag: null as Boundary | null, done: false }));
  return (from) => {
    let best: Boundary | null = null;
    KEY_MARKS.forEach((mark, k) => {
      const f = found[k]!;
      while (!f.done && (f.tag === null || f.tag.start < from)) {
        // A tag starting at `from` or later has its mark after `from`.
        const at = markup.indexOf(mark, Math.max(f.at + 1, from));
        if (at < 0) f.done = true;
        else f.at = at;
        f.tag = at < 0 ? null : tagAround(markup, at);
      }
      if (f.tag && f.tag.start >= from && (!best || f.tag.start < best.start)) best = f.tag;
    });
    return best;
  };
}

interface Run {
  readonly markup: string; // the run's rows as drawn now
  readonly from: Element; // its first live row
  readonly until: Element; // the live row after it
}

/**
 * A long stretch of changes, often a few rows spread over a whole list: walks both markups from
 * difference to difference, each run of changed rows ending at the first row found the same again,
 * so that only those runs are parsed (in one go) and morphed, each in place. Answers false, having
 * touched nothing, when a run does not end on a row, when its rows are not siblings of the first
 * row's parent, or when the changed rows are most of the markup.
 */
function morphChangedRuns(container: Element, previous: string, next: string, first: Boundary): boolean {
  const start = liveRow(container, first.tag);
  const parent = start?.parentElement;
  if (!parent) return false;
  // The live rows of the parent by key, with their order; a key met twice is no row's.
  const live = new Map<string, { el: Element; index: number } | null>();
  let index = 0;
  for (let el = parent.firstElementChild; el; el = el.nextElementSibling, index += 1) {
    const key = keyOf(el);
    if (key !== null) live.set(key, live.has(key) ? null : { el, index });
  }
  const runs: Run[] = [];
  const nextTags = forwardTags(next);
  const oldTags = forwardTags(previous);
  let changed = 0;
  let last = -1; // runs begin after this index of the live rows
  let at = first; // the row the walk stands on, the same in both
  let i = first.start; // next[0, i) and previous[0, j) are dealt with
  let j = first.start;
  for (;;) {
    const same = commonFrom(next, i, previous, j);
    if (i + same === next.length && j + same === previous.length) break;
    // The run starts at the last row whose start tag lies before the difference.
    let begin = at;
    for (let t = nextTags(at.start + 1); t && t.start + t.tag.length <= i + same; t = nextTags(t.start + 1)) begin = t;
    const oldBegin = begin.start - i + j;
    // Row by row in both, until a row reads the same in both up to the next row.
    let n = i + same;
    let o = j + same;
    let until: Boundary;
    let oldUntil: number;
    for (;;) {
      const a = nextTags(n);
      const b = oldTags(o);
      if (!a || !b || (changed + a.start - begin.start) * 2 > next.length) return false;
      const equal = commonFrom(next, a.start, previous, b.start);
      const end = nextTags(a.start + 1)?.start ?? next.length;
      if (a.start + equal >= end) {
        until = a;
        oldUntil = b.start;
        break;
      }
      n = a.start + equal;
      o = b.start + equal;
    }
    const markup = next.slice(begin.start, until.start);
    changed += markup.length;
    const fromKey = tagKey(begin.tag);
    const untilKey = tagKey(until.tag);
    const from = fromKey === null ? null : live.get(fromKey);
    const to = untilKey === null ? null : live.get(untilKey);
    if (!from || !to || from.index <= last || to.index <= from.index) return false;
    if (!balanced(markup) || !balanced(previous.slice(oldBegin, oldUntil))) return false;
    runs.push({ markup, from: from.el, until: to.el });
    last = to.index - 1;
    at = until;
    i = until.start;
    j = oldUntil;
  }
  const fresh = parseStretches(parent, runs.map((run) => run.markup));
  if (!fresh) return false;
  runs.forEach((run, k) => morphRange(parent, run.from, run.until, fresh[k]!, notesIn(run.markup)));
  return true;
}

/**
 * Morphs only the stretch of rows that changed between `previous` (the markup the container was
 * last brought in line with) and `next`. Answers false, having touched nothing, when the change
 * is not such a stretch; the caller then morphs the whole container.
 */
export function morphChangedRows(container: Element, previous: string, next: string): boolean {
  const prefix = commonPrefix(previous, next);
  if (prefix === previous.length && prefix === next.length) return true;
  const suffix = commonSuffix(previous, next, prefix);
  const first = lastKeyedStart(next, prefix);
  const after = firstKeyedStart(next, next.length - suffix);
  if (!first || !after || after.start <= first.start) return false;
  // Both stretches must parse as plain runs of siblings for the offsets to match the live nodes.
  // A stretch covering most of the markup is parsed only where its rows changed.
  if ((after.start - first.start) * 2 > next.length) return morphChangedRuns(container, previous, next, first);
  const middle = next.slice(first.start, after.start);
  const before = previous.slice(first.start, after.start + previous.length - next.length);
  if (!balanced(middle) || !balanced(before)) return false;
  // The first row must be the only one of its kind; the row after the stretch is then its first
  // such sibling, provided the stretch itself holds none of that kind.
  const afterIdentity = / data-(?:key|message-id)="[^"]*"/.exec(after.tag)?.[0];
  if (!afterIdentity || before.includes(afterIdentity)) return false;
  const from = liveRow(container, first.tag);
  const until = from ? laterSibling(from, after.tag) : null;
  const parent = from?.parentElement;
  if (!from || !until || !parent) return false;

  const fresh = parseStretches(parent, [middle]);
  if (!fresh) return false;
  morphRange(parent, from, until, fresh[0]!, notesIn(middle));
  return true;
}
