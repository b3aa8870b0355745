import { morphRange } from './morph';
import { balanced, commonPrefix, commonSuffix } from './strings';

// A redraw of a long keyed list usually changes a few rows. Parsing the whole list again would
// cost more than a frame, so when the old and the new markup differ only between two keyed rows
// that are siblings in the live document, only that stretch is parsed and morphed.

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

function attribute(tag: string, name: string): string | null {
  const m = new RegExp(` ${name}="([^"]*)"`).exec(tag);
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
  // A stretch covering most of the markup gains nothing over parsing it all.
  if ((after.start - first.start) * 2 > next.length) return false;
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

  const template = container.ownerDocument.createElement('template');
  let fresh: ParentNode & Node;
  if (PARSE_DIRECTLY.has(parent.tagName)) {
    template.innerHTML = middle;
    fresh = template.content;
  } else {
    const tag = parent.localName;
    template.innerHTML = `<${tag}>${middle}</${tag}>`;
    const wrapper = template.content.firstElementChild;
    if (!wrapper || template.content.childNodes.length !== 1) return false;
    fresh = wrapper;
  }
  morphRange(parent, from, until, fresh);
  return true;
}
