// The rich-text editor's behaviours, installed once on the page root and acting by delegation on
// every compose form and signature field: commands with their link, table and image panels, the
// toolbar state, shortcuts, paste, find and replace, symbols and emoji, the word count and the
// folding of the toolbar. The editable region is the engine's own, edited through its editing
// commands so that undo keeps working; whatever is inserted as HTML passes the sanitiser.
import { escapeHtml } from '../../html';
import { styledElement } from '../body-markup';
import { htmlToText } from '../convert';
import { sanitiseRichText } from '../sanitise';
import { collapseBlanks } from './spacing';
import { blockChoice, countLines, findMatches, fontChoice, nextMargin, normaliseFont, normaliseLinkUrl, sizeChoice, tableSize, type LineCounts, type Match } from './rules';

export interface EditorOptions {
  t(key: string, params?: Readonly<Record<string, string | number>>): string;
  /** A Mac platform uses Cmd as the modifier. */
  mac?: boolean;
}

const SCOPE = 'form[data-form="compose"], [data-role="signature-field"]';
const TOGGLES = ['bold', 'italic', 'underline', 'strikeThrough', 'superscript', 'subscript', 'insertUnorderedList', 'insertOrderedList', 'justifyLeft', 'justifyCenter', 'justifyRight'];
const BLOCKS = 'p, div, h1, h2, h3, h4, pre, blockquote';
const TEXT_BLOCKS = new Set(['ADDRESS', 'ARTICLE', 'ASIDE', 'BLOCKQUOTE', 'DD', 'DIV', 'DL', 'DT', 'FIGURE', 'FOOTER', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'HEADER', 'LI', 'OL', 'P', 'PRE', 'SECTION', 'TABLE', 'TD', 'TH', 'TR', 'UL']);
const IMAGE_TYPES = ['image/png', 'image/jpeg', 'image/gif', 'image/webp'];
export const FIND_HIGHLIGHT = 'quillane-compose-find';
export const FIND_CURRENT = 'quillane-compose-find-current';
const SIGNATURE_IMAGE_MAX = 400;

function scopeOf(node: Node | null): Element | null {
  const el = node instanceof Element ? node : node?.parentElement ?? null;
  return el?.closest(SCOPE) ?? null;
}

function editorOf(scope: Element | null): HTMLElement | null {
  if (!scope) return null;
  const el = scope.matches('form') ? scope.querySelector('[data-role="body-html"][contenteditable="true"]') : scope.querySelector('[contenteditable="true"]');
  return el instanceof HTMLElement ? el : null;
}

const isSignature = (scope: Element): boolean => scope.matches('[data-role="signature-field"]');

// The text model of a rich body: text nodes in order, a line feed between two of them when a
// break or a block lies between, or their nearest blocks differ.
export interface TextModel {
  text: string;
  nodes: { node: Text; start: number }[];
}

function blockOf(node: Node, root: Element): Element | null {
  for (let el = node.parentElement; el && el !== root; el = el.parentElement) if (TEXT_BLOCKS.has(el.tagName)) return el;
  return null;
}

export function textModel(root: Element): TextModel {
  return textOf([...root.childNodes], root);
}

// The text model of some consecutive children of `root`, each with its subtree.
function textOf(children: readonly Node[], root: Element): TextModel {
  const doc = root.ownerDocument;
  let text = '';
  const nodes: TextModel['nodes'] = [];
  let pendingBreak = false;
  let last: Text | null = null;
  const visit = (n: Node): void => {
    if (n instanceof Text) {
      if (last && (pendingBreak || blockOf(last, root) !== blockOf(n, root))) text += '\n';
      pendingBreak = false;
      nodes.push({ node: n, start: text.length });
      text += n.data;
      last = n;
    } else if (n instanceof Element && (n.tagName === 'BR' || TEXT_BLOCKS.has(n.tagName))) {
      pendingBreak = true;
    }
  };
  for (const child of children) {
    visit(child);
    if (!(child instanceof Element)) continue;
    const walker = doc.createTreeWalker(child, 0x1 | 0x4);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) visit(n);
  }
  return { text, nodes };
}

// The counts of each top-level block of a rich body, kept until something inside it changes: a
// keystroke in a long body walks and counts the block it changed, not the whole body. A line feed
// always lies between two blocks, so the sums are the counts of the whole text.
interface BodyCounts {
  blocks: WeakMap<Node, { words: number; characters: number }>;
  observer: MutationObserver;
}

export function countBody(editor: Element, lines: LineCounts, bodies: WeakMap<Element, BodyCounts>): { words: number; characters: number } {
  let body = bodies.get(editor);
  if (!body) {
    const blocks = new WeakMap<Node, { words: number; characters: number }>();
    const observer = new (editor.ownerDocument.defaultView!.MutationObserver)((records) => {
      for (const r of records) {
        let n: Node | null = r.target;
        while (n && n.parentNode !== editor) n = n.parentNode;
        if (n) blocks.delete(n);
      }
    });
    observer.observe(editor, { childList: true, characterData: true, subtree: true });
    body = { blocks, observer };
    bodies.set(editor, body);
  }
  // Pending changes are taken before the counts are read.
  for (const r of body.observer.takeRecords()) {
    let n: Node | null = r.target;
    while (n && n.parentNode !== editor) n = n.parentNode;
    if (n) body.blocks.delete(n);
  }
  const seen: LineCounts = new Map();
  let words = 0;
  let characters = 0;
  const add = (c: { words: number; characters: number }): void => {
    words += c.words;
    characters += c.characters;
  };
  // Text and inline elements at the top level are counted together up to the next block or break.
  let inline: Node[] = [];
  const flush = (): void => {
    if (inline.length > 0) add(countLines(textOf(inline, editor).text, lines, seen));
    inline = [];
  };
  for (const child of editor.childNodes) {
    if (child instanceof Element && TEXT_BLOCKS.has(child.tagName)) {
      flush();
      let c = body.blocks.get(child);
      if (!c) {
        c = countLines(textOf([child], editor).text, lines, seen);
        body.blocks.set(child, c);
      }
      add(c);
    } else if (child instanceof Element && child.tagName === 'BR') flush();
    else inline.push(child);
  }
  flush();
  lines.clear();
  for (const [line, c] of seen) lines.set(line, c);
  return { words, characters };
}

function rangeOf(model: TextModel, m: Match, doc: Document): Range | null {
  const at = (offset: number, end: boolean): [Text, number] | null => {
    for (let i = model.nodes.length - 1; i >= 0; i--) {
      const { node, start } = model.nodes[i]!;
      if (start < offset || (start === offset && !end) || (end && start < offset)) {
        if (offset - start <= node.length) return [node, offset - start];
        return null;
      }
    }
    const first = model.nodes[0];
    return first ? [first.node, 0] : null;
  };
  const s = at(m.start, false);
  const e = at(m.end, true);
  if (!s || !e) return null;
  const range = doc.createRange();
  range.setStart(s[0], s[1]);
  range.setEnd(e[0], e[1]);
  return range;
}

export function installEditor(root: Element, options: EditorOptions): () => void {
  const doc = root.ownerDocument;
  const view = doc.defaultView!;
  const t = options.t;
  const selections = new WeakMap<Element, Range>();
  let plainPaste = false;
  const undo: Array<() => void> = [];
  const on = <K extends keyof DocumentEventMap>(target: EventTarget, type: K, fn: (e: DocumentEventMap[K]) => void, capture = false): void => {
    target.addEventListener(type, fn as EventListener, capture);
    undo.push(() => target.removeEventListener(type, fn as EventListener, capture));
  };
  const exec = (command: string, value?: string): boolean => {
    try {
      return doc.execCommand(command, false, value);
    } catch {
      return false;
    }
  };
  const raiseInput = (editor: Element): void => void editor.dispatchEvent(new Event('input', { bubbles: true }));

  function remember(editor: Element): void {
    const sel = doc.getSelection();
    if (sel && sel.rangeCount > 0 && editor.contains(sel.getRangeAt(0).commonAncestorContainer)) selections.set(editor, sel.getRangeAt(0).cloneRange());
  }
  function restore(editor: HTMLElement): void {
    editor.focus();
    const range = selections.get(editor);
    const sel = doc.getSelection();
    if (!sel) return;
    if (range && editor.contains(range.commonAncestorContainer)) {
      sel.removeAllRanges();
      sel.addRange(range);
    } else if (sel.rangeCount === 0 || !editor.contains(sel.getRangeAt(0).commonAncestorContainer)) {
      const end = doc.createRange();
      end.selectNodeContents(editor);
      end.collapse(false);
      sel.removeAllRanges();
      sel.addRange(end);
    }
  }
  const insertHtml = (editor: HTMLElement, markup: string): void => {
    const safe = collapseBlanks(sanitiseRichText(markup).html);
    if (!exec('insertHTML', safe)) {
      const sel = doc.getSelection();
      if (sel?.rangeCount) {
        const range = sel.getRangeAt(0);
        range.deleteContents();
        range.insertNode(range.createContextualFragment(safe));
      }
      raiseInput(editor);
    }
  };

  // ---- Toolbar state
  // What the state of a collapsed caret depends on: the elements around it with their styles.
  // Typing inside one text node leaves it alone, and the toolbar is then not asked again.
  const shownContext = new WeakMap<Element, string>();
  function caretContext(editor: Element, sel: Selection): string | null {
    if (!sel.isCollapsed) return null;
    let key = '';
    for (let el = sel.anchorNode instanceof Element ? sel.anchorNode : sel.anchorNode?.parentElement; el && el !== editor; el = el.parentElement) {
      key += `${el.tagName} ${el.getAttribute('style') ?? ''} ${el.getAttribute('align') ?? ''}\n`;
    }
    return key;
  }
  const setIfChanged = (el: Element, name: string, value: string): void => {
    if (el.getAttribute(name) !== value) el.setAttribute(name, value);
  };
  function refresh(scope: Element, always = true): void {
    const editor = editorOf(scope);
    if (!editor) return;
    const sel = doc.getSelection();
    const inside = sel && sel.rangeCount > 0 && editor.contains(sel.getRangeAt(0).commonAncestorContainer);
    if (!inside) return;
    remember(editor);
    // After a command the engine may hold a typing style the elements do not show yet: the next
    // caret move asks again.
    const context = always ? null : caretContext(editor, sel);
    if (context !== null && shownContext.get(scope) === context) return;
    if (context === null) shownContext.delete(scope);
    else shownContext.set(scope, context);
    for (const name of TOGGLES) {
      const button = scope.querySelector(`[data-editor-command="${name}"][aria-pressed]`);
      if (!button) continue;
      let state = false;
      try {
        state = doc.queryCommandState(name);
      } catch {
        state = false;
      }
      setIfChanged(button, 'aria-pressed', String(state));
    }
    const value = (command: string): string => {
      try {
        return doc.queryCommandValue(command) ?? '';
      } catch {
        return '';
      }
    };
    const choose = (select: HTMLSelectElement | null, choice: string): void => {
      if (select && select.value !== choice) select.value = choice;
    };
    choose(scope.querySelector<HTMLSelectElement>('[data-role="editor-font-size"]'), sizeChoice(value('fontSize')));
    const node = sel!.anchorNode;
    const el = node instanceof Element ? node : node?.parentElement;
    if (el) choose(scope.querySelector<HTMLSelectElement>('[data-role="editor-font-family"]'), fontChoice(view.getComputedStyle(el).fontFamily));
    const blockEl = el?.closest('div, p, h1, h2, h3, h4, h5, h6, pre, blockquote, li');
    choose(scope.querySelector<HTMLSelectElement>('[data-role="editor-block-style"]'), blockEl && editor.contains(blockEl) && blockEl !== editor ? blockChoice(blockEl.tagName) : 'div');
    const tools = scope.querySelector<HTMLElement>('[data-role="editor-table-tools"]');
    if (tools && tools.hidden !== !cellAt(editor)) tools.hidden = !cellAt(editor);
  }

  // ---- Tables
  function cellAt(editor: Element): HTMLTableCellElement | null {
    const node = doc.getSelection()?.anchorNode ?? null;
    const el = node instanceof Element ? node : node?.parentElement;
    const cell = el?.closest('td, th');
    return cell instanceof HTMLTableCellElement && editor.contains(cell) ? cell : null;
  }
  const caretTo = (target: Node, editor: HTMLElement): void => {
    const range = doc.createRange();
    range.selectNodeContents(target);
    range.collapse(true);
    const sel = doc.getSelection();
    sel?.removeAllRanges();
    sel?.addRange(range);
    remember(editor);
  };
  // The grid position of each cell: column start counting spans.
  function columnOf(cell: HTMLTableCellElement): number {
    let col = 0;
    for (let c = cell.previousElementSibling; c; c = c.previousElementSibling) col += (c as HTMLTableCellElement).colSpan || 1;
    return col;
  }
  function cellCovering(row: HTMLTableRowElement, col: number): { cell: HTMLTableCellElement | null; start: number } {
    let at = 0;
    for (const c of [...row.cells]) {
      const span = c.colSpan || 1;
      if (col < at + span) return { cell: c, start: at };
      at += span;
    }
    return { cell: null, start: at };
  }
  const emptyCell = (like: HTMLTableCellElement): HTMLTableCellElement => {
    const cell = doc.createElement(like.tagName.toLowerCase() as 'td');
    for (const a of [...like.attributes]) if (a.name !== 'rowspan' && a.name !== 'colspan') cell.setAttribute(a.name, a.value);
    cell.append(doc.createElement('br'));
    return cell;
  };
  function tableTool(command: string, editor: HTMLElement): void {
    const cell = cellAt(editor);
    if (!cell) return;
    const row = cell.parentElement as HTMLTableRowElement;
    const table = cell.closest('table')!;
    const col = columnOf(cell);
    let caret: Node = editor;
    if (command === 'tableRowAbove' || command === 'tableRowBelow') {
      const copy = doc.createElement('tr');
      for (const c of [...row.cells]) {
        const n = emptyCell(c);
        if (c.colSpan > 1) n.colSpan = c.colSpan;
        copy.append(n);
      }
      row.parentElement!.insertBefore(copy, command === 'tableRowAbove' ? row : row.nextSibling);
      caret = copy.cells[0] ?? editor;
    } else if (command === 'tableColumnLeft' || command === 'tableColumnRight') {
      let created: HTMLTableCellElement | null = null;
      for (const r of [...table.rows]) {
        const { cell: at } = cellCovering(r, col);
        const n = emptyCell(at ?? cell);
        if (!at) r.append(n);
        else r.insertBefore(n, command === 'tableColumnLeft' ? at : at.nextSibling);
        if (r === row) created = n;
      }
      caret = created ?? editor;
    } else if (command === 'tableDeleteRow') {
      const next = (row.nextElementSibling ?? row.previousElementSibling) as HTMLTableRowElement | null;
      row.remove();
      if (table.rows.length === 0) table.remove();
      caret = next?.cells[0] ?? editor;
    } else if (command === 'tableDeleteColumn') {
      for (const r of [...table.rows]) {
        const { cell: at } = cellCovering(r, col);
        if (!at) continue;
        if (at.colSpan > 1) at.colSpan -= 1;
        else at.remove();
        if (r.cells.length === 0) r.remove();
      }
      if (table.rows.length === 0) table.remove();
      caret = table.isConnected ? (row.isConnected ? (row.cells[Math.min(col, row.cells.length - 1)] ?? editor) : (table.rows[0]?.cells[0] ?? editor)) : editor;
    } else if (command === 'tableDelete') {
      table.remove();
    }
    caretTo(caret, editor);
    raiseInput(editor);
  }

  // ---- Indentation and quotes
  function blocksTouched(editor: HTMLElement): HTMLElement[] {
    const sel = doc.getSelection();
    if (!sel || sel.rangeCount === 0) return [];
    const range = sel.getRangeAt(0);
    const top = (n: Node): HTMLElement | null => {
      let el = n instanceof Element ? n : n.parentElement;
      let found: HTMLElement | null = null;
      for (; el && el !== editor; el = el.parentElement) if (el.matches(BLOCKS)) found = el as HTMLElement;
      return found;
    };
    const out = new Set<HTMLElement>();
    for (const child of [...editor.children]) if (child.matches(BLOCKS) && range.intersectsNode(child)) out.add(child as HTMLElement);
    const start = top(range.startContainer);
    if (start) out.add(start);
    return [...out];
  }
  function indent(editor: HTMLElement, more: boolean): void {
    const node = doc.getSelection()?.anchorNode ?? null;
    const el = node instanceof Element ? node : node?.parentElement;
    if (el?.closest('li') && editor.contains(el)) return void exec(more ? 'indent' : 'outdent');
    let blocks = blocksTouched(editor);
    if (blocks.length === 0 && more) {
      exec('formatBlock', 'div');
      blocks = blocksTouched(editor);
    }
    for (const b of blocks) {
      const margin = nextMargin(parseFloat(b.style.marginLeft || '0'), more);
      if (margin === 0) b.style.removeProperty('margin-left');
      else b.style.marginLeft = `${margin}px`;
      if (b.getAttribute('style') === '') b.removeAttribute('style');
    }
    raiseInput(editor);
  }
  function quote(editor: HTMLElement): void {
    const node = doc.getSelection()?.anchorNode ?? null;
    const el = node instanceof Element ? node : node?.parentElement;
    const inQuote = el?.closest('blockquote');
    exec('formatBlock', inQuote && editor.contains(inQuote) ? 'div' : 'blockquote');
  }

  // ---- Panels
  function togglePanel(scope: Element, role: 'editor-link' | 'editor-table', button: Element | null, editor: HTMLElement, force?: boolean): boolean {
    const panel = scope.querySelector<HTMLElement>(`[data-role="${role}"]`);
    if (!panel) return false;
    const open = force ?? panel.hidden;
    if (open) remember(editor);
    panel.hidden = !open;
    const opener = button ?? scope.querySelector(`[data-editor-command="${role === 'editor-link' ? 'createLink' : 'insertTable'}"]`);
    opener?.setAttribute('aria-expanded', String(open));
    if (role === 'editor-link') {
      const input = panel.querySelector<HTMLInputElement>('[data-role="editor-link-url"]');
      input?.removeAttribute('aria-invalid');
      if (open && input) {
        const node = doc.getSelection()?.anchorNode ?? null;
        const el = node instanceof Element ? node : node?.parentElement;
        input.value = el?.closest('a')?.getAttribute('href') ?? '';
        input.focus();
      }
    } else if (open) {
      panel.querySelector<HTMLInputElement>('[data-role="editor-table-rows"]')?.focus();
    }
    if (!open) restore(editor);
    return open;
  }
  function applyLink(scope: Element, editor: HTMLElement): void {
    const input = scope.querySelector<HTMLInputElement>('[data-role="editor-link-url"]');
    if (!input) return;
    const url = normaliseLinkUrl(input.value);
    if (!url) {
      input.setAttribute('aria-invalid', 'true');
      input.focus();
      return;
    }
    togglePanel(scope, 'editor-link', null, editor, false);
    const sel = doc.getSelection();
    if (sel && !sel.isCollapsed) exec('createLink', url);
    else insertHtml(editor, `<a href="${escapeHtml(url)}">${escapeHtml(url.replace(/^mailto:/i, ''))}</a>`);
  }
  function applyTable(scope: Element, editor: HTMLElement): void {
    const rowsInput = scope.querySelector<HTMLInputElement>('[data-role="editor-table-rows"]');
    const colsInput = scope.querySelector<HTMLInputElement>('[data-role="editor-table-columns"]');
    if (!rowsInput || !colsInput) return;
    const rows = tableSize(rowsInput.value);
    const cols = tableSize(colsInput.value);
    rowsInput.toggleAttribute('aria-invalid', rows === null);
    colsInput.toggleAttribute('aria-invalid', cols === null);
    if (rows === null) rowsInput.setAttribute('aria-invalid', 'true');
    if (cols === null) colsInput.setAttribute('aria-invalid', 'true');
    if (rows === null || cols === null) return void (rows === null ? rowsInput : colsInput).focus();
    togglePanel(scope, 'editor-table', null, editor, false);
    const cell = styledElement('td', 'border:1px solid #b0b0b0;padding:4px 8px;', '<br>');
    const row = `<tr>${cell.repeat(cols)}</tr>`;
    insertHtml(editor, `${styledElement('table', 'border-collapse:collapse;', `<tbody>${row.repeat(rows)}</tbody>`)}<p><br></p>`);
  }

  // ---- Images
  const readAsDataUrl = (blob: Blob): Promise<string> =>
    new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.onerror = () => reject(reader.error);
      reader.readAsDataURL(blob);
    });
  async function scaled(file: File): Promise<string> {
    const original = await readAsDataUrl(file);
    try {
      const image = await createImageBitmap(file);
      const longer = Math.max(image.width, image.height);
      const ratio = longer > SIGNATURE_IMAGE_MAX ? SIGNATURE_IMAGE_MAX / longer : 1;
      const canvas = doc.createElement('canvas');
      canvas.width = Math.max(1, Math.round(image.width * ratio));
      canvas.height = Math.max(1, Math.round(image.height * ratio));
      canvas.getContext('2d')!.drawImage(image, 0, 0, canvas.width, canvas.height);
      return file.type === 'image/jpeg' ? canvas.toDataURL('image/jpeg', 0.85) : canvas.toDataURL('image/png');
    } catch {
      return original;
    }
  }
  // The engine pastes an image from the system clipboard as markup of its own, an image at a
  // blob: address that the page's policy does not display and that lives only with this page.
  // It is read while the blob is alive and kept as an inserted file would be (scaled in a
  // signature); one that cannot be read is removed.
  const adopting = new WeakSet<Element>();
  function adoptPastedImages(scope: Element, editor: HTMLElement): void {
    for (const image of editor.querySelectorAll('img[src^="blob:"]')) {
      if (adopting.has(image)) continue;
      adopting.add(image);
      void adoptImage(scope, editor, image);
    }
  }
  async function adoptImage(scope: Element, editor: HTMLElement, image: Element): Promise<void> {
    const src = image.getAttribute('src') ?? '';
    let url: string | null = null;
    try {
      const blob = await (await view.fetch(src)).blob();
      if (IMAGE_TYPES.includes(blob.type)) {
        const file = new File([blob], 'image', { type: blob.type });
        url = isSignature(scope) ? await scaled(file) : await readAsDataUrl(file);
      }
    } catch {
      // Gone with its page, or refused: removed below.
    }
    if (!image.isConnected || image.getAttribute('src') !== src) return;
    if (url) {
      image.setAttribute('src', url);
      image.setAttribute('alt', '');
    } else image.remove();
    raiseInput(editor);
  }
  async function insertImages(scope: Element, editor: HTMLElement, files: File[]): Promise<void> {
    const wanted = files.filter((f) => IMAGE_TYPES.includes(f.type));
    for (const file of wanted) {
      const url = isSignature(scope) ? await scaled(file) : await readAsDataUrl(file);
      restore(editor);
      insertHtml(editor, `<img src="${escapeHtml(url)}" alt="">`);
    }
  }

  // ---- Commands
  function runCommand(button: Element, scope: Element): void {
    const editor = editorOf(scope);
    if (!editor) return;
    const command = button.getAttribute('data-editor-command') ?? '';
    if (command === 'createLink') {
      togglePanel(scope, 'editor-link', button, editor);
    } else if (command === 'applyLink') {
      applyLink(scope, editor);
    } else if (command === 'insertTable') {
      togglePanel(scope, 'editor-table', button, editor);
    } else if (command === 'applyTable') {
      applyTable(scope, editor);
    } else if (command === 'insertImage') {
      remember(editor);
      const input = scope.querySelector<HTMLInputElement>('[data-role="editor-image-file"]');
      input?.click();
    } else if (command.startsWith('table')) {
      restore(editor);
      tableTool(command, editor);
    } else if (command === 'indent' || command === 'outdent') {
      restore(editor);
      indent(editor, command === 'indent');
    } else if (command === 'blockquote') {
      restore(editor);
      quote(editor);
    } else {
      restore(editor);
      exec(command);
    }
    refresh(scope);
  }

  // ---- Find and replace
  interface FindState {
    matches: Match[];
    current: number;
  }
  const finds = new WeakMap<Element, FindState>();
  const highlights = (view as unknown as { CSS?: { highlights?: Map<string, unknown> } }).CSS?.highlights;
  const HighlightCtor = (view as unknown as { Highlight?: new (...r: Range[]) => unknown }).Highlight;
  function clearHighlights(): void {
    highlights?.delete(FIND_HIGHLIGHT);
    highlights?.delete(FIND_CURRENT);
  }
  function findPanel(scope: Element): HTMLElement | null {
    return scope.querySelector<HTMLElement>('[data-role="compose-find"]');
  }
  function plainBody(scope: Element): HTMLTextAreaElement | null {
    return scope.querySelector<HTMLTextAreaElement>('[data-role="body-text"]');
  }
  function search(scope: Element, keep = false): void {
    const panel = findPanel(scope);
    if (!panel) return;
    const q = panel.querySelector<HTMLInputElement>('[data-role="compose-find-query"]')?.value ?? '';
    const matchCase = panel.querySelector<HTMLInputElement>('[data-role="compose-find-case"]')?.checked ?? false;
    const whole = panel.querySelector<HTMLInputElement>('[data-role="compose-find-word"]')?.checked ?? false;
    const editor = editorOf(scope);
    const plain = plainBody(scope);
    const text = editor ? textModel(editor).text : (plain?.value ?? '');
    const matches = findMatches(text, q, matchCase, whole);
    const previous = finds.get(scope);
    const current = keep && previous ? Math.min(previous.current, Math.max(0, matches.length - 1)) : 0;
    finds.set(scope, { matches, current });
    showFind(scope);
  }
  function showFind(scope: Element): void {
    const panel = findPanel(scope);
    const state = finds.get(scope);
    if (!panel || !state) return;
    const status = panel.querySelector('[data-role="compose-find-status"]');
    const q = panel.querySelector<HTMLInputElement>('[data-role="compose-find-query"]')?.value ?? '';
    const none = state.matches.length === 0;
    for (const b of panel.querySelectorAll<HTMLButtonElement>('[data-compose-find="previous"], [data-compose-find="next"], [data-compose-find="replace"], [data-compose-find="replaceAll"]')) b.disabled = none;
    if (status) status.textContent = q === '' ? '' : none ? t('readingPane.find.none') : t('readingPane.find.count', { current: state.current + 1, total: state.matches.length });
    const editor = editorOf(scope);
    clearHighlights();
    if (none) return;
    if (editor) {
      const model = textModel(editor);
      const ranges = state.matches.map((m) => rangeOf(model, m, doc)).filter((r): r is Range => r !== null);
      const current = ranges[state.current];
      if (highlights && HighlightCtor) {
        highlights.set(FIND_HIGHLIGHT, new HighlightCtor(...ranges));
        if (current) highlights.set(FIND_CURRENT, new HighlightCtor(current));
      }
      const node = current?.startContainer;
      (node instanceof Element ? node : node?.parentElement)?.scrollIntoView?.({ block: 'nearest' });
    } else {
      const plain = plainBody(scope);
      const m = state.matches[state.current]!;
      plain?.setSelectionRange(m.start, m.end);
    }
  }
  function move(scope: Element, forward: boolean): void {
    const state = finds.get(scope);
    if (!state || state.matches.length === 0) return;
    const cur = state.matches[state.current]!;
    const n = state.matches.length;
    if (forward) {
      const i = state.matches.findIndex((m) => m.start >= cur.end);
      state.current = i < 0 ? 0 : i;
    } else {
      let i = -1;
      state.matches.forEach((m, k) => {
        if (m.start < cur.start) i = k;
      });
      state.current = i < 0 ? n - 1 : i;
    }
    showFind(scope);
  }
  function replaceAt(scope: Element, m: Match, replacement: string): void {
    const back = doc.activeElement as HTMLElement | null;
    replaceInBody(scope, m, replacement);
    // The editing command needs the body focused; the person stays in the panel.
    back?.focus();
  }
  function replaceInBody(scope: Element, m: Match, replacement: string): void {
    const editor = editorOf(scope);
    if (editor) {
      const range = rangeOf(textModel(editor), m, doc);
      if (!range) return;
      editor.focus();
      const sel = doc.getSelection();
      sel?.removeAllRanges();
      sel?.addRange(range);
      if (!exec('insertText', replacement)) {
        range.deleteContents();
        range.insertNode(doc.createTextNode(replacement));
        raiseInput(editor);
      }
      return;
    }
    const plain = plainBody(scope);
    if (!plain) return;
    plain.focus();
    plain.setSelectionRange(m.start, m.end);
    if (!exec('insertText', replacement)) {
      plain.setRangeText(replacement, m.start, m.end, 'end');
      raiseInput(plain);
    }
  }
  function replace(scope: Element, all: boolean): void {
    const panel = findPanel(scope);
    const state = finds.get(scope);
    if (!panel || !state || state.matches.length === 0) return;
    const replacement = panel.querySelector<HTMLInputElement>('[data-role="compose-find-replacement"]')?.value ?? '';
    if (all) {
      const count = state.matches.length;
      for (const m of [...state.matches].reverse()) replaceAt(scope, m, replacement);
      search(scope);
      const status = panel.querySelector('[data-role="compose-find-status"]');
      if (status) status.textContent = t('compose.find.replaced', { count });
      return;
    }
    const current = state.matches[state.current]!;
    const q = panel.querySelector<HTMLInputElement>('[data-role="compose-find-query"]')?.value ?? '';
    search(scope, true);
    const still = finds.get(scope)!.matches.find((m) => m.start === current.start && m.end === current.end);
    if (!still || q === '') return move(scope, true);
    replaceAt(scope, still, replacement);
    search(scope);
    const after = finds.get(scope)!;
    const next = after.matches.findIndex((m) => m.start >= current.start + replacement.length);
    after.current = next < 0 ? 0 : next;
    showFind(scope);
  }
  function openFind(scope: Element, toggle: boolean): void {
    const panel = findPanel(scope);
    if (!panel) return;
    if (toggle && !panel.hidden) return closeFind(scope);
    const selected = doc.getSelection()?.toString() ?? '';
    panel.hidden = false;
    const q = panel.querySelector<HTMLInputElement>('[data-role="compose-find-query"]');
    if (q) {
      if (selected !== '' && !selected.includes('\n')) q.value = selected;
      q.focus();
      q.select();
    }
    search(scope);
  }
  function closeFind(scope: Element): void {
    const panel = findPanel(scope);
    if (panel) panel.hidden = true;
    clearHighlights();
    (editorOf(scope) ?? plainBody(scope))?.focus();
  }

  // ---- Symbols and emoji
  function toggleGlyphs(scope: Element, kind: 'symbols' | 'emojis'): void {
    const panel = scope.querySelector<HTMLElement>(`[data-role="compose-${kind}"]`);
    const other = scope.querySelector<HTMLElement>(`[data-role="compose-${kind === 'symbols' ? 'emojis' : 'symbols'}"]`);
    if (!panel) return;
    const editor = editorOf(scope);
    if (editor) remember(editor);
    const open = panel.hidden;
    panel.hidden = !open;
    if (other) other.hidden = true;
    for (const b of scope.querySelectorAll('[data-compose-symbols="open"]')) b.setAttribute('aria-expanded', String(open && b.getAttribute('data-panel-kind') === kind));
    if (open) panel.querySelector<HTMLElement>('[data-compose-symbol]')?.focus();
  }
  function insertGlyph(scope: Element, glyph: string): void {
    const editor = editorOf(scope);
    const focused = doc.activeElement as HTMLElement | null;
    if (editor) {
      const range = selections.get(editor);
      const target = range && editor.contains(range.commonAncestorContainer) ? range : null;
      const r = target ?? doc.createRange();
      if (!target) {
        r.selectNodeContents(editor);
        r.collapse(false);
      }
      r.deleteContents();
      const node = doc.createTextNode(glyph);
      r.insertNode(node);
      r.setStartAfter(node);
      r.collapse(true);
      selections.set(editor, r.cloneRange());
      raiseInput(editor);
    } else {
      const plain = plainBody(scope);
      if (!plain) return;
      const start = plain.selectionStart ?? plain.value.length;
      plain.setRangeText(glyph, start, plain.selectionEnd ?? start, 'end');
      raiseInput(plain);
    }
    focused?.focus();
  }

  // ---- Word count, once per frame; a long body's unchanged lines are not segmented again.
  const pendingCounts = new Set<Element>();
  const lineCounts = new WeakMap<Element, LineCounts>();
  const bodyCounts = new WeakMap<Element, BodyCounts>();
  let countFrame = 0;
  function countLater(scope: Element): void {
    if (!scope.matches('form')) return;
    pendingCounts.add(scope);
    if (countFrame) return;
    countFrame = view.requestAnimationFrame(() => {
      countFrame = 0;
      for (const form of [...pendingCounts]) {
        pendingCounts.delete(form);
        if (!form.isConnected) continue;
        const editor = editorOf(form);
        if (!lineCounts.has(form)) lineCounts.set(form, new Map());
        const lines = lineCounts.get(form)!;
        const { words, characters } = editor ? countBody(editor, lines, bodyCounts) : countLines(plainBody(form)?.value ?? '', lines);
        const format = (n: number): string => {
          try {
            return new Intl.NumberFormat(doc.documentElement.lang || undefined).format(n);
          } catch {
            return String(n);
          }
        };
        for (const [kind, n] of [['words', words], ['characters', characters]] as const) {
          const el = form.querySelector<HTMLDataElement>(`[data-role="compose-word-count"] data[data-count="${kind}"]`);
          if (el && el.value !== String(n)) {
            el.value = String(n);
            el.textContent = format(n);
          }
          if (el) counted.set(el, el.value);
        }
      }
    });
  }

  // ---- Toolbar folding
  function fold(toolbar: HTMLElement): void {
    const row = toolbar.querySelector<HTMLElement>('[data-role="format-commands"]');
    const more = toolbar.querySelector<HTMLElement>('[data-role="format-more"]');
    const panel = toolbar.querySelector<HTMLElement>('[data-role="format-more-commands"]');
    if (!row || !more || !panel) return;
    for (const el of [...panel.querySelectorAll<HTMLElement>('[data-format-folded]')].reverse()) {
      el.removeAttribute('data-format-folded');
      row.append(el);
    }
    const room = (): number => toolbar.clientWidth - more.offsetWidth;
    const width = (): number => row.scrollWidth;
    const items = [...row.children] as HTMLElement[];
    while (items.length > 0 && width() > room()) {
      const last = items.pop()!;
      last.setAttribute('data-format-folded', '');
      panel.prepend(last);
    }
    toolbar.style.setProperty('--format-more-room', `${Math.max(0, room())}px`);
  }
  const resize = typeof view.ResizeObserver === 'function' ? new view.ResizeObserver((entries) => entries.forEach((e) => fold(e.target as HTMLElement))) : null;
  const watched = new WeakSet<Element>();
  let foldFrame = 0;
  const watchToolbars = (): void => {
    if (foldFrame) return;
    foldFrame = view.requestAnimationFrame(() => {
      foldFrame = 0;
      for (const tb of root.querySelectorAll<HTMLElement>('[data-role="format-toolbar"][role="toolbar"]')) {
        if (!watched.has(tb)) {
          watched.add(tb);
          resize?.observe(tb);
        }
        fold(tb);
      }
      // A form drawn for the first time is counted; later ones when their body changes (typing,
      // or a redraw that rewrote it): counting a long body at every redraw would be costly.
      for (const form of root.querySelectorAll('form[data-form="compose"]')) {
        if (!countedForms.has(form)) {
          countedForms.add(form);
          countLater(form);
        }
      }
    });
  };
  const countedForms = new WeakSet<Element>();
  // The counts as last written; a redraw that writes the count anew (the language changed) has it
  // counted again.
  const counted = new WeakMap<Element, string>();
  const COUNT = '[data-role="compose-word-count"] data[data-count]';
  const BODY = '[data-role="body-html"], [data-role="body-text"]';
  const mutations = new view.MutationObserver((records) => {
    // Typing in a body changes no toolbar: only other changes of the page may need a new fold.
    if (records.some((r) => r.type === 'childList' && !(r.target instanceof Element && r.target.closest(`[data-role="format-toolbar"], [data-role="compose-word-count"], ${BODY}`)))) watchToolbars();
    for (const r of records) {
      const target = r.target instanceof Element ? r.target : r.target.parentElement;
      const rewritten = r.type === 'attributes' && target?.matches(COUNT) === true && (target as HTMLDataElement).value !== counted.get(target);
      const form = rewritten || target?.closest(BODY) ? target!.closest('form[data-form="compose"]') : null;
      if (form) countLater(form);
    }
  });
  mutations.observe(root, { childList: true, subtree: true, attributes: true, attributeFilter: ['value'] });
  undo.push(() => {
    mutations.disconnect();
    resize?.disconnect();
  });
  watchToolbars();

  // ---- Event wiring
  on(root, 'mousedown', (e) => {
    const el = e.target instanceof Element ? e.target.closest('[data-editor-command]') : null;
    if (el && scopeOf(el)) e.preventDefault();
  });
  on(root, 'click', (e) => {
    const target = e.target instanceof Element ? e.target : null;
    if (!target) return;
    const scope = scopeOf(target);
    if (!scope) return;
    const command = target.closest('[data-editor-command]');
    if (command) {
      e.preventDefault();
      return runCommand(command, scope);
    }
    const find = target.closest('[data-compose-find]')?.getAttribute('data-compose-find');
    if (find) {
      e.preventDefault();
      if (find === 'open') openFind(scope, true);
      else if (find === 'close') closeFind(scope);
      else if (find === 'next' || find === 'previous') move(scope, find === 'next');
      else if (find === 'replace' || find === 'replaceAll') replace(scope, find === 'replaceAll');
      return;
    }
    const glyphs = target.closest('[data-compose-symbols="open"]');
    if (glyphs) {
      e.preventDefault();
      return toggleGlyphs(scope, glyphs.getAttribute('data-panel-kind') === 'emojis' ? 'emojis' : 'symbols');
    }
    const glyph = target.closest('[data-compose-symbol]')?.getAttribute('data-compose-symbol');
    if (glyph) {
      e.preventDefault();
      insertGlyph(scope, glyph);
    }
  });
  on(root, 'change', (e) => {
    const target = e.target instanceof Element ? e.target : null;
    const scope = scopeOf(target);
    const editor = editorOf(scope);
    if (!target || !scope || !editor) return;
    if (target.matches('[data-role="editor-image-file"]')) {
      const input = target as HTMLInputElement;
      const files = [...(input.files ?? [])];
      input.value = '';
      return void insertImages(scope, editor, files);
    }
    const value = (target as HTMLInputElement | HTMLSelectElement).value;
    const role = target.getAttribute('data-role');
    if (role === 'editor-block-style') {
      restore(editor);
      const node = doc.getSelection()?.anchorNode ?? null;
      const el = node instanceof Element ? node : node?.parentElement;
      const current = el?.closest('div, p, h1, h2, h3, h4, h5, h6, pre');
      if (!(value === 'div' && current?.tagName === 'DIV' && current !== editor)) exec('formatBlock', value);
    } else if (role === 'editor-font-size' || role === 'editor-font-family') {
      restore(editor);
      exec('styleWithCSS', 'true');
      exec(role === 'editor-font-size' ? 'fontSize' : 'fontName', value);
      let removed = false;
      for (const span of editor.querySelectorAll<HTMLElement>('span[style]')) {
        if (role === 'editor-font-size' && span.style.fontSize === 'medium') {
          span.style.removeProperty('font-size');
          removed = true;
        }
        if (role === 'editor-font-family' && normaliseFont(span.style.fontFamily) === 'sans-serif') {
          span.style.removeProperty('font-family');
          removed = true;
        }
        if (span.getAttribute('style') === '') span.removeAttribute('style');
      }
      if (removed) raiseInput(editor);
    } else if (role === 'editor-color') {
      if (!/^#[0-9a-f]{6}$/i.test(value)) return;
      restore(editor);
      exec('styleWithCSS', 'true');
      exec(target.getAttribute('data-editor-color-command') === 'hiliteColor' ? 'hiliteColor' : 'foreColor', value);
    } else return;
    refresh(scope);
  });
  // The caret moves at every key: the selection is remembered at once, the toolbar's state once
  // per frame.
  let stateFrame = 0;
  let stateScope: Element | null = null;
  on(doc, 'selectionchange', () => {
    const sel = doc.getSelection();
    if (!sel || sel.rangeCount === 0) return;
    const scope = scopeOf(sel.anchorNode);
    const editor = scope ? editorOf(scope) : null;
    if (!scope || !editor?.contains(sel.anchorNode)) return;
    remember(editor);
    stateScope = scope;
    if (stateFrame) return;
    stateFrame = view.requestAnimationFrame(() => {
      stateFrame = 0;
      const next = stateScope;
      stateScope = null;
      if (next?.isConnected) refresh(next, false);
    });
  });
  undo.push(() => view.cancelAnimationFrame(stateFrame));
  on(root, 'input', (e) => {
    const scope = scopeOf(e.target as Node);
    if (!scope) return;
    countLater(scope);
    // Only a paste or a drop by the engine brings its own images: typing never looks for them.
    const inserted = (e as InputEvent).inputType === 'insertFromPaste' || (e as InputEvent).inputType === 'insertFromDrop';
    const editor = inserted ? editorOf(scope) : null;
    if (editor?.contains(e.target as Node)) adoptPastedImages(scope, editor);
    const panel = findPanel(scope);
    const target = e.target as Element;
    if (panel && !panel.hidden && (target.matches('[data-role="compose-find-query"], [data-role="compose-find-case"], [data-role="compose-find-word"]') || target.matches('[data-role="body-html"], [data-role="body-text"]'))) {
      search(scope, !target.matches('[data-role="compose-find-query"]'));
    }
  });

  const modifier = (e: KeyboardEvent): boolean => (options.mac ? e.metaKey && !e.ctrlKey : e.ctrlKey && !e.metaKey) && !e.altKey;
  const SHORTCUTS: Readonly<Record<string, string>> = { b: 'bold', i: 'italic', u: 'underline', k: 'createLink', '.': 'superscript', ',': 'subscript', Backslash: 'removeFormat', ']': 'indent', '[': 'outdent' };
  const SHIFTED: Readonly<Record<string, string>> = { l: 'justifyLeft', e: 'justifyCenter', r: 'justifyRight', Digit7: 'insertOrderedList', Digit8: 'insertUnorderedList', Digit9: 'blockquote' };
  on(root, 'keydown', (e) => {
    if (e.isComposing) return;
    const target = e.target instanceof Element ? e.target : null;
    const scope = scopeOf(target);
    if (!scope || !target) return;
    // Find and replace: Ctrl+H anywhere in the form (Cmd+Alt+F on a Mac).
    const findKey = options.mac ? e.metaKey && e.altKey && !e.ctrlKey && e.key.toLowerCase() === 'f' : e.ctrlKey && !e.metaKey && !e.altKey && e.key.toLowerCase() === 'h';
    if (findKey && !e.shiftKey && findPanel(scope)) {
      e.preventDefault();
      e.stopPropagation();
      return openFind(scope, false);
    }
    if (target.closest('[data-role="compose-find"]')) {
      if (e.key === 'Enter' && target.matches('input[type="search"], input[type="text"]')) {
        e.preventDefault();
        return move(scope, !e.shiftKey);
      }
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        return closeFind(scope);
      }
      return;
    }
    const glyphPanel = target.closest('[data-role="compose-symbols"], [data-role="compose-emojis"]');
    if (glyphPanel && target.matches('[data-compose-symbol]')) {
      const all = [...glyphPanel.querySelectorAll<HTMLElement>('[data-compose-symbol]')];
      const i = all.indexOf(target as HTMLElement);
      const go = (k: number): void => void all[(k + all.length) % all.length]?.focus();
      if (e.key === 'ArrowRight') go(i + 1);
      else if (e.key === 'ArrowLeft') go(i - 1);
      else if (e.key === 'Home') go(0);
      else if (e.key === 'End') go(all.length - 1);
      else if (e.key === 'Escape') {
        (glyphPanel as HTMLElement).hidden = true;
        for (const b of scope.querySelectorAll('[data-compose-symbols="open"]')) b.setAttribute('aria-expanded', 'false');
        const editor = editorOf(scope);
        if (editor) restore(editor);
        else plainBody(scope)?.focus();
      } else return;
      e.preventDefault();
      e.stopPropagation();
      return;
    }
    const editor = editorOf(scope);
    if (!editor) return;
    if (target.matches('[data-role="editor-link-url"], [data-role="editor-table-rows"], [data-role="editor-table-columns"]')) {
      const link = target.matches('[data-role="editor-link-url"]');
      if (e.key === 'Enter') {
        e.preventDefault();
        return link ? applyLink(scope, editor) : applyTable(scope, editor);
      }
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        togglePanel(scope, link ? 'editor-link' : 'editor-table', null, editor, false);
      }
      return;
    }
    if (!editor.contains(target)) return;
    if (e.key === 'Tab' && !modifier(e) && !e.altKey) {
      const cell = cellAt(editor);
      if (cell) {
        e.preventDefault();
        const cells = [...(cell.closest('table')?.querySelectorAll('td, th') ?? [])];
        const i = cells.indexOf(cell);
        if (e.shiftKey) {
          if (i > 0) caretTo(cells[i - 1]!, editor);
        } else if (i === cells.length - 1) {
          tableTool('tableRowBelow', editor);
        } else caretTo(cells[i + 1]!, editor);
        return refresh(scope);
      }
      return;
    }
    if (!modifier(e)) return;
    if (e.shiftKey && e.key.toLowerCase() === 'v') {
      plainPaste = true;
      return;
    }
    const command = e.shiftKey ? (SHIFTED[e.code] ?? SHIFTED[e.key.toLowerCase()]) : (e.code === 'Backslash' ? SHORTCUTS['Backslash'] : SHORTCUTS[e.key.toLowerCase()]);
    if (!command) return;
    const button = scope.querySelector(`[data-editor-command="${command}"]`);
    if (!button) return;
    e.preventDefault();
    e.stopPropagation();
    runCommand(button, scope);
  }, true);
  on(root, 'paste', (e) => {
    const target = e.target instanceof Node ? e.target : null;
    const scope = scopeOf(target);
    const editor = editorOf(scope);
    if (!scope || !editor || !target || !editor.contains(target)) return;
    const data = e.clipboardData;
    if (!data) return;
    if (plainPaste) {
      plainPaste = false;
      e.preventDefault();
      // A clipboard holding only HTML gives its text.
      exec('insertText', data.getData('text/plain') || htmlToText(data.getData('text/html')));
      return;
    }
    const markup = data.getData('text/html');
    // The engine may offer a copied image as an item only, not among the files.
    const offered = data.files.length > 0 ? [...data.files] : [...data.items].filter((i) => i.kind === 'file').map((i) => i.getAsFile()).filter((f): f is File => f !== null);
    const images = offered.filter((f) => IMAGE_TYPES.includes(f.type));
    const safe = markup ? sanitiseRichText(markup).html : '';
    const hasContent = safe.replace(/<[^>]*>/g, '').trim() !== '' || /<img\b/i.test(safe);
    if (!hasContent && images.length > 0) {
      e.preventDefault();
      remember(editor);
      return void insertImages(scope, editor, images);
    }
    if (markup) {
      e.preventDefault();
      insertHtml(editor, markup);
    }
  });

  return () => {
    for (const u of undo.splice(0)) u();
    if (countFrame) view.cancelAnimationFrame(countFrame);
    if (foldFrame) view.cancelAnimationFrame(foldFrame);
    clearHighlights();
  };
}
