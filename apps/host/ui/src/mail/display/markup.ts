// A scanner of HTML text for the rewriting passes of message bodies. It reads start and end tags
// as the HTML tokenizer does in its data state (attribute names and values, quotes, "/" between
// attributes), steps over comments, declarations and processing instructions as the tokenizer
// ends them, and over the raw text of the elements whose content is never markup. Each tag is
// offered to a visitor that may answer a replacement; the text is walked once, so every pass is
// linear in its input. An unterminated tag at the end is not a tag (the browser drops it too).

export interface Attribute {
  /** Lower-case name. */
  readonly name: string;
  /** Offsets of the name, and of the whole attribute (name to end of value) in the source. */
  readonly nameStart: number;
  readonly end: number;
  /** The value as written (quotes removed, references not decoded); "" when absent. */
  readonly raw: string;
  readonly hasValue: boolean;
}

export interface Tag {
  /** Lower-case element name. */
  readonly name: string;
  readonly closing: boolean;
  readonly selfClosing: boolean;
  /** Offsets in the source: "<" and just after ">". */
  readonly start: number;
  readonly end: number;
  readonly attributes: readonly Attribute[];
}

/** The answer of a visitor: the tag's replacement text, or null to keep it. */
export type TagVisitor = (tag: Tag, source: string) => string | null;

const RAW_TEXT = new Set(['script', 'style', 'xmp', 'iframe', 'noembed', 'noframes', 'textarea', 'title']);
const BLANK = /[\t\n\f\r ]/;
const isBlank = (c: string | undefined): boolean => c !== undefined && BLANK.test(c);
const isAlpha = (c: string | undefined): boolean => c !== undefined && /[a-zA-Z]/.test(c);

/** Reads the tag that starts at `at` ("<" or "</" then a letter); null when the text ends first. */
export function readTag(source: string, at: number): Tag | null {
  const n = source.length;
  const closing = source[at + 1] === '/';
  let i = at + (closing ? 2 : 1);
  const nameStart = i;
  while (i < n && !isBlank(source[i]) && source[i] !== '/' && source[i] !== '>') i += 1;
  const name = source.slice(nameStart, i).toLowerCase();
  const attributes: Attribute[] = [];
  let selfClosing = false;
  for (;;) {
    while (i < n && (isBlank(source[i]) || source[i] === '/')) {
      selfClosing = source[i] === '/' && source[i + 1] === '>';
      i += 1;
    }
    if (i >= n) return null;
    if (source[i] === '>') return { name, closing, selfClosing, start: at, end: i + 1, attributes };
    selfClosing = false;
    // An attribute name: the first character may be "=", then up to a blank, "/", ">" or "=".
    const attrStart = i;
    i += 1;
    while (i < n && !isBlank(source[i]) && source[i] !== '/' && source[i] !== '>' && source[i] !== '=') i += 1;
    const attrName = source.slice(attrStart, i).toLowerCase();
    let j = i;
    while (j < n && isBlank(source[j])) j += 1;
    if (source[j] !== '=') {
      attributes.push({ name: attrName, nameStart: attrStart, end: i, raw: '', hasValue: false });
      continue;
    }
    j += 1;
    while (j < n && isBlank(source[j])) j += 1;
    if (j >= n) return null;
    const quote = source[j];
    if (quote === '"' || quote === "'") {
      const close = source.indexOf(quote, j + 1);
      if (close < 0) return null;
      attributes.push({ name: attrName, nameStart: attrStart, end: close + 1, raw: source.slice(j + 1, close), hasValue: true });
      i = close + 1;
    } else if (quote === '>') {
      attributes.push({ name: attrName, nameStart: attrStart, end: j, raw: '', hasValue: true });
      i = j;
    } else {
      const valueStart = j;
      while (j < n && !isBlank(source[j]) && source[j] !== '>') j += 1;
      attributes.push({ name: attrName, nameStart: attrStart, end: j, raw: source.slice(valueStart, j), hasValue: true });
      i = j;
    }
  }
}

/**
 * Where comments end, found once per pattern and reused while the scan has not passed them, so
 * that a text full of unterminated comment openings is still read in one pass.
 */
class CommentEnds {
  private readonly next = new Map<string, number>();

  constructor(private readonly source: string) {}

  /** The first occurrence of `pattern` at or after `from`, or -1. */
  find(pattern: string, from: number): number {
    const known = this.next.get(pattern);
    if (known !== undefined && (known === -1 || known >= from)) return known;
    const found = this.source.indexOf(pattern, from);
    this.next.set(pattern, found);
    return found;
  }

  /** Where the comment or bogus comment that starts at `at` ends (just after it). */
  skip(at: number): number {
    const source = this.source;
    if (source.startsWith('<!--', at)) {
      // "<!-->" and "<!--->" end at once; otherwise at "-->" or "--!>".
      if (source[at + 4] === '>') return at + 5;
      if (source.startsWith('->', at + 4)) return at + 6;
      const a = this.find('-->', at + 4);
      const b = this.find('--!>', at + 4);
      if (a < 0 && b < 0) return source.length;
      if (a < 0) return b + 4;
      if (b < 0) return a + 3;
      return Math.min(a + 3, b + 4);
    }
    const close = this.find('>', at + 2);
    return close < 0 ? source.length : close + 1;
  }
}

export interface ScanOptions {
  /**
   * Whether the content of script, style, title, textarea and the like is raw text (as in HTML
   * content) or read as markup (as it is inside SVG and MathML). Passes that neutralise run both
   * readings, so that a tag hidden from one reading is still seen by the other.
   */
  readonly rawText: boolean;
}

/** Offers every tag of `source` to `visit` and joins the kept and replaced pieces. */
export function rewriteTags(source: string, visit: TagVisitor, options: ScanOptions): string {
  const out: string[] = [];
  let copied = 0;
  let i = 0;
  const n = source.length;
  const comments = new CommentEnds(source);
  while (i < n) {
    const lt = source.indexOf('<', i);
    if (lt < 0) break;
    const next = source[lt + 1];
    if (next === '!' || next === '?' || (next === '/' && !isAlpha(source[lt + 2]) && source[lt + 2] !== undefined)) {
      i = next === '/' && source[lt + 2] === '>' ? lt + 3 : comments.skip(lt);
      continue;
    }
    if (!isAlpha(next) && !(next === '/' && isAlpha(source[lt + 2]))) {
      i = lt + 1;
      continue;
    }
    const tag = readTag(source, lt);
    if (tag === null) {
      // The browser drops a tag the text ends in; left in place, whatever follows the body
      // (the frame's closing tags) would complete it.
      out.push(source.slice(copied, lt));
      return out.join('');
    }
    const replacement = visit(tag, source);
    if (replacement !== null) {
      out.push(source.slice(copied, tag.start), replacement);
      copied = tag.end;
    }
    i = tag.end;
    if (options.rawText && !tag.closing && !tag.selfClosing && (RAW_TEXT.has(tag.name) || tag.name === 'plaintext')) {
      if (tag.name === 'plaintext') break;
      i = rawTextEnd(source, i, tag.name);
    }
  }
  if (copied === 0) return source;
  out.push(source.slice(copied));
  return out.join('');
}

/** Where the raw text of `name` ends: at its end tag ("</name" then a blank, "/", ">" or the end). */
function rawTextEnd(source: string, from: number, name: string): number {
  const end = new RegExp(`</${name}(?=[\\t\\n\\f\\r />]|$)`, 'gi');
  end.lastIndex = from;
  const found = end.exec(source);
  return found === null ? source.length : found.index;
}

/** One change inside a tag: replace [from, to) with `text`. */
export interface TagEdit {
  readonly from: number;
  readonly to: number;
  readonly text: string;
}

/** The tag's source with the edits applied (edits given in any order, not overlapping). */
export function editTag(source: string, tag: Tag, edits: readonly TagEdit[]): string {
  const sorted = [...edits].sort((a, b) => a.from - b.from);
  let out = '';
  let at = tag.start;
  for (const edit of sorted) {
    out += source.slice(at, edit.from) + edit.text;
    at = edit.to;
  }
  // A tag that ended in ">" right after an edited attribute keeps it.
  return out + source.slice(at, tag.end);
}

/** The edit that neutralises an attribute: its value kept under "data-quillane-blocked-" + name. */
export function blockAttribute(attribute: Attribute): TagEdit {
  return { from: attribute.nameStart, to: attribute.nameStart, text: 'data-quillane-blocked-' };
}

/** The edit that inserts text just before the tag's ">" (or "/>"). */
export function appendToTag(source: string, tag: Tag, text: string): TagEdit {
  const at = source[tag.end - 2] === '/' ? tag.end - 2 : tag.end - 1;
  return { from: at, to: at, text };
}

/** The edit that removes an attribute (its name and value). */
export function removeAttribute(attribute: Attribute): TagEdit {
  return { from: attribute.nameStart, to: attribute.end, text: '' };
}

/** The attribute the browser uses: the first of that name. */
export function attribute(tag: Tag, name: string): Attribute | undefined {
  return tag.attributes.find((a) => a.name === name);
}

/** Every attribute of that name (the browser keeps the first; a pass that neutralises takes all). */
export function attributesNamed(tag: Tag, name: string): Attribute[] {
  return tag.attributes.filter((a) => a.name === name);
}
