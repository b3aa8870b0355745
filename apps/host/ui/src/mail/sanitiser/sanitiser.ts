// The strict sanitiser for rich text that users write (signatures, templates, the composer): its
// output goes into the page's own document. The engine's own parser reads the input into an inert
// document (no script runs, nothing loads); a walk keeps the allowed elements and attributes,
// drops dangerous subtrees whole and keeps the text of other elements; the kept tree is put in a
// shape that the parser reads back unchanged (no block inside a paragraph, no link inside a link,
// table parts in their places, the leading line break of a pre kept), then serialised with every
// text and value escaped. Cleaning the output again changes nothing. Every walk is iterative, so a
// deeply nested input cannot exhaust the stack.
import { escapeHtml, type SafeHtml } from '../../html';
import { brandSafeHtml } from '../../html/brand';
import { reduceStyle } from './sanitiser-style';

const DROPPED = new Set([
  'script', 'style', 'iframe', 'object', 'embed', 'noscript', 'noembed', 'noframes', 'template', 'textarea', 'title', 'xmp',
  'svg', 'math', 'select', 'head',
]);
const ALLOWED = new Set([
  'a', 'b', 'blockquote', 'br', 'code', 'div', 'em', 'h1', 'h2', 'h3', 'h4', 'hr', 'i', 'img', 'li', 'ol', 'p', 'pre', 's',
  'span', 'strike', 'strong', 'sub', 'sup', 'table', 'tbody', 'td', 'tfoot', 'th', 'thead', 'tr', 'u', 'ul',
]);
const VOID = new Set(['br', 'hr', 'img']);
// Elements whose start tag closes an open paragraph.
const CLOSES_P = new Set(['blockquote', 'div', 'h1', 'h2', 'h3', 'h4', 'hr', 'li', 'ol', 'p', 'pre', 'table', 'ul']);
const HEADINGS = new Set(['h1', 'h2', 'h3', 'h4']);
const SECTIONS = new Set(['thead', 'tbody', 'tfoot']);
const CELLS = new Set(['td', 'th']);
const IMAGE_SOURCE = /^data:image\/(?:png|jpeg|jpg|gif|webp);base64,[a-z0-9+/]+={0,2}$/i;
const XHTML = 'http://www.w3.org/1999/xhtml';

interface Kept {
  name: string;
  readonly attributes: Array<[string, string]>;
  children: Array<Kept | string>;
}

function keptAttributes(element: Element, name: string): Array<[string, string]> | null {
  const out: Array<[string, string]> = [];
  if (name === 'a') {
    const href = (element.getAttribute('href') ?? '').replace(/[\u0000-\u0020\u007f-\u009f]/g, '');
    if (/^(?:https?:\/\/|mailto:)/i.test(href)) out.push(['href', href]);
  }
  if (name === 'img') {
    const src = (element.getAttribute('src') ?? '').replace(/[\u0000-\u0020]/g, '');
    if (!IMAGE_SOURCE.test(src)) return null;
    out.push(['src', src]);
    const alt = element.getAttribute('alt');
    if (alt !== null) out.push(['alt', alt]);
  }
  if (CELLS.has(name)) {
    for (const span of ['colspan', 'rowspan']) {
      const value = element.getAttribute(span);
      if (value !== null && /^\d{1,3}$/.test(value)) out.push([span, value]);
    }
  }
  const style = element.getAttribute('style');
  if (style !== null) {
    const reduced = reduceStyle(name, style);
    if (reduced !== null) out.push(['style', reduced]);
  }
  return out;
}

/** The allowed tree of a parsed body. */
function keep(body: Element): Kept {
  const root: Kept = { name: '#root', attributes: [], children: [] };
  const pending: Array<{ node: Node; parent: Kept }> = [];
  const pushChildren = (node: Node, parent: Kept): void => {
    for (let child = node.lastChild; child !== null; child = child.previousSibling) pending.push({ node: child, parent });
  };
  pushChildren(body, root);
  while (pending.length > 0) {
    const { node, parent } = pending.pop()!;
    if (node.nodeType === 3) {
      const text = node.nodeValue ?? '';
      if (text !== '') parent.children.push(text);
      continue;
    }
    if (node.nodeType !== 1) continue;
    const element = node as Element;
    const name = element.localName.toLowerCase();
    if (element.namespaceURI !== XHTML || DROPPED.has(name)) continue;
    if (!ALLOWED.has(name)) {
      pushChildren(element, parent);
      continue;
    }
    const attributes = keptAttributes(element, name);
    if (attributes === null) continue;
    const kept: Kept = { name, attributes, children: [] };
    parent.children.push(kept);
    if (!VOID.has(name)) pushChildren(element, kept);
  }
  return root;
}

const isKept = (node: Kept | string): node is Kept => typeof node !== 'string';
const isBlank = (node: Kept | string): boolean => typeof node === 'string' && /^[\t\n\f\r ]*$/.test(node);

/** Puts table parts where the parser leaves them; what cannot stay is moved before the table. */
function shapeTable(table: Kept): Array<Kept | string> {
  const before: Array<Kept | string> = [];
  const sections: Array<Kept | string> = [];
  let loose: Kept | null = null;
  const rowOf = (cells: Array<Kept | string>): Kept => ({ name: 'tr', attributes: [], children: cells });
  const shapeRows = (section: Kept): Kept => {
    const rows: Array<Kept | string> = [];
    let looseRow: Kept | null = null;
    for (const child of section.children) {
      if (isBlank(child)) rows.push(child);
      else if (isKept(child) && child.name === 'tr') {
        looseRow = null;
        child.children = child.children.filter((cell) => {
          if (isBlank(cell) || (isKept(cell) && CELLS.has(cell.name))) return true;
          before.push(cell);
          return false;
        });
        rows.push(child);
      } else if (isKept(child) && CELLS.has(child.name)) {
        if (looseRow === null) {
          looseRow = rowOf([]);
          rows.push(looseRow);
        }
        looseRow.children.push(child);
      } else before.push(child);
    }
    section.children = rows;
    return section;
  };
  for (const child of table.children) {
    if (isBlank(child)) sections.push(child);
    else if (isKept(child) && SECTIONS.has(child.name)) {
      loose = null;
      sections.push(shapeRows(child));
    } else if (isKept(child) && (child.name === 'tr' || CELLS.has(child.name))) {
      if (loose === null) {
        loose = { name: 'tbody', attributes: [], children: [] };
        sections.push(loose);
      }
      loose.children.push(child);
    } else before.push(child);
  }
  table.children = sections.map((s) => (isKept(s) && s === loose ? shapeRows(s) : s));
  // A table inside one of its own parts would close it: such a table is moved out too.
  return [...before, table];
}

/**
 * Reshapes the tree so that its serialisation parses back into the same tree: table parts in
 * place, table parts outside a table unwrapped, no paragraph around a block (it becomes a div),
 * no heading directly in a heading, no list item in a list item, no link in a link.
 */
function shape(root: Kept, listItemOpen: WeakSet<Kept>): void {
  interface Frame { node: Kept; openP: Kept[]; inLink: boolean }
  const stack: Frame[] = [{ node: root, openP: [], inLink: false }];
  while (stack.length > 0) {
    const { node, openP, inLink } = stack.pop()!;
    const out: Array<Kept | string> = [];
    // Unwrapped and moved pieces are checked in their turn, in document order.
    const pending = [...node.children].reverse();
    const shapedTables = new Set<Kept>();
    while (pending.length > 0) {
      const child = pending.pop()!;
      if (!isKept(child)) out.push(child);
      else if (child.name === 'table' && !shapedTables.has(child)) {
        const pieces = shapeTable(child);
        shapedTables.add(child);
        for (let k = pieces.length - 1; k >= 0; k -= 1) pending.push(pieces[k]!);
      } else if ((SECTIONS.has(child.name) || child.name === 'tr' || CELLS.has(child.name)) && !(node.name === 'table' || SECTIONS.has(node.name) || node.name === 'tr')) {
        for (let k = child.children.length - 1; k >= 0; k -= 1) pending.push(child.children[k]!);
      } else if (child.name === 'a' && inLink) {
        for (let k = child.children.length - 1; k >= 0; k -= 1) pending.push(child.children[k]!);
      } else out.push(child);
    }
    node.children = out;
    for (const child of out) {
      if (!isKept(child) || VOID.has(child.name)) continue;
      if (CLOSES_P.has(child.name)) for (const p of openP) p.name = 'div';
      if (HEADINGS.has(child.name) && HEADINGS.has(node.name)) child.name = 'div';
      if (child.name === 'li' && listItemOpen.has(node)) child.name = 'div';
      const boundary = child.name === 'table' || CELLS.has(child.name);
      const nextP = boundary ? [] : child.name === 'p' ? [...openP, child] : openP;
      stack.push({ node: child, openP: nextP, inLink: (inLink && !CELLS.has(child.name)) || child.name === 'a' });
    }
  }
}

/**
 * Marks the elements inside which a list item is still open: a new item there would close it.
 * A list, a cell or another special block ends that.
 */
function markListItems(root: Kept): WeakSet<Kept> {
  const marked = new WeakSet<Kept>();
  // A list item is "open" for its descendants until a list, a cell or a special block resets it.
  const stack: Array<{ node: Kept; open: boolean }> = [{ node: root, open: false }];
  while (stack.length > 0) {
    const { node, open } = stack.pop()!;
    if (open) marked.add(node);
    for (const child of node.children) {
      if (!isKept(child)) continue;
      const resets = ['ol', 'ul', 'td', 'th', 'table', 'blockquote', 'h1', 'h2', 'h3', 'h4', 'pre'].includes(child.name);
      stack.push({ node: child, open: child.name === 'li' ? true : resets ? false : open });
    }
  }
  return marked;
}

function serialise(root: Kept): string {
  let out = '';
  const stack: Array<Kept | string | { close: string }> = [...root.children].reverse();
  while (stack.length > 0) {
    const item = stack.pop()!;
    if (typeof item === 'string') {
      out += escapeHtml(item);
      continue;
    }
    if ('close' in item) {
      out += `</${item.close}>`;
      continue;
    }
    out += `<${item.name}${item.attributes.map(([n, v]) => ` ${n}="${escapeHtml(v)}"`).join('')}>`;
    if (VOID.has(item.name)) continue;
    // The parser drops a line feed right after <pre>; one more keeps the text's own.
    const first = item.children[0];
    if (item.name === 'pre' && typeof first === 'string' && first.startsWith('\n')) out += '\n';
    stack.push({ close: item.name });
    for (let i = item.children.length - 1; i >= 0; i -= 1) stack.push(item.children[i]!);
  }
  return out;
}

/** Cleans user-authored rich text into HTML that is safe to insert into the page. Never fails. */
export function sanitiseRichText(input: string): SafeHtml {
  const doc = new DOMParser().parseFromString(`<!doctype html><html><head></head><body>${input}`, 'text/html');
  const tree = keep(doc.body);
  shape(tree, markListItems(tree));
  return brandSafeHtml(serialise(tree));
}
