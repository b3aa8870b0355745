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

/** The last keyed start tag that ends before `at` (so it lies wholly in the common prefix). */
function lastKeyedStart(markup: string, at: number): Boundary | null {
  let best: Boundary | null = null;
  for (const mark of KEY_MARKS) {
    let found = markup.lastIndexOf(mark, at);
    while (found >= 0) {
      const tag = tagAround(markup, found);
      if (tag && tag.start + tag.tag.length <= at) {
        if (!best || tag.start > best.start) best = tag;
        break;
      }
      found = found > 0 ? markup.lastIndexOf(mark, found - 1) : -1;
    }
  }
  return best;
}

function firstKeyedStart(markup: string, from: number): Boundary | null {
  let best: Boundary | null = null;
  for (const mark of KEY_MARKS) {
    let found = markup.indexOf(mark, from);
    while (found >= 0) {
      const tag = tagAround(markup, found);
      if (tag && tag.start >= from) {
        if (!best || tag.start < best.start) best = tag;
        break;
      }
      found = markup.indexOf(mark, found + 1);
    }
  }
  return best;
}

function cssString(value: string): string {
  return `"${value.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\n/g, '\\a ')}"`;
}

/** The live row that the start tag describes, when exactly one such row exists. */
function liveRow(container: Element, tag: string): Element | null {
  const attribute = (name: string): string | null => {
    const m = new RegExp(` ${name}="([^"]*)"`).exec(tag);
    return m ? m[1]!.replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&') : null;
  };
  const key = attribute('data-key');
  const id = key === null ? attribute('data-message-id') : null;
  let selector: string;
  if (key !== null) selector = `[data-key=${cssString(key)}]`;
  else if (id !== null) selector = `li[data-component="message-row"][data-message-id=${cssString(id)}]`;
  else return null;
  const found = container.querySelectorAll(selector);
  return found.length === 1 ? found[0]! : null;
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
  const from = liveRow(container, first.tag);
  const until = liveRow(container, after.tag);
  const parent = from?.parentElement;
  if (!from || !until || !parent || until.parentElement !== parent || !(from.compareDocumentPosition(until) & Node.DOCUMENT_POSITION_FOLLOWING)) return false;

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
