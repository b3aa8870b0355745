import { applyInlineStyles } from '../behaviours/inline-style';
import { decodeEscaped } from '../html';
import { morphMarkup } from '../morph';

// The view host's write path. Message rows keep their identity (the keyed morph does that); with
// motion, rows that vanish leave as ghosts, a few new rows enter, and a compose form that closes
// flies off as a ghost. Scroll offsets of the list and the folders, and the caret in the compose
// form, survive the write.

const ROW = 'li[data-component="message-row"]';
const GHOST_MS = 400;

interface ComposeFocus {
  readonly name: string;
  readonly editable: boolean;
  /** The selection in an editable field as it stood, kept whole when its nodes outlive the write. */
  readonly range?: Range;
  readonly path?: readonly number[];
  readonly offset?: number;
  readonly chars?: number;
  readonly start?: number | null;
  readonly end?: number | null;
  readonly value?: string;
}

interface RenderedRows {
  ids: Set<string>;
  /** The span of the rows' `aria-rowindex` (a virtualised list renders only part of its rows). */
  first: number;
  last: number;
}

function rowIds(markup: string): RenderedRows {
  const ids = new Set<string>();
  let first = Number.POSITIVE_INFINITY;
  let last = Number.NEGATIVE_INFINITY;
  for (const m of markup.matchAll(/<li\b[^>]*>/g)) {
    const tag = m[0];
    if (!tag.includes('data-component="message-row"')) continue;
    const id = / data-message-id="([^"]*)"/.exec(tag)?.[1];
    if (id !== undefined) ids.add(decodeEscaped(id));
    const index = / aria-rowindex="(\d+)"/.exec(tag)?.[1];
    if (index !== undefined) {
      first = Math.min(first, Number(index));
      last = Math.max(last, Number(index));
    }
  }
  return { ids, first, last };
}

/** A row whose index lies outside a rendered span was scrolled out (or in), not removed (or added). */
function outside(row: Element, first: number, last: number): boolean {
  const index = row.getAttribute('aria-rowindex');
  return index !== null && first <= last && (Number(index) < first || Number(index) > last);
}

function pathTo(field: Node, node: Node): number[] | null {
  const path: number[] = [];
  for (let n: Node | null = node; n && n !== field; n = n.parentNode) {
    if (!n.parentNode) return null;
    path.unshift(Array.prototype.indexOf.call(n.parentNode.childNodes, n));
  }
  return path;
}

function recordComposeFocus(container: Element): ComposeFocus | null {
  const doc = container.ownerDocument;
  const active = doc.activeElement;
  const form = active?.closest('form[data-form="compose"]');
  if (!active || !form || !container.contains(form)) return null;
  const editable = active.closest('[contenteditable][data-name]');
  if (editable) {
    const sel = doc.getSelection();
    if (!sel || sel.rangeCount === 0) return { name: editable.getAttribute('data-name')!, editable: true };
    const range = sel.getRangeAt(0);
    const path = pathTo(editable, range.startContainer);
    const before = doc.createRange();
    before.selectNodeContents(editable);
    before.setEnd(range.startContainer, range.startOffset);
    return { name: editable.getAttribute('data-name')!, editable: true, range: range.cloneRange(), path: path ?? [], offset: range.startOffset, chars: before.toString().length };
  }
  const name = active.getAttribute('name');
  if (!name || !(active instanceof HTMLInputElement || active instanceof HTMLTextAreaElement)) return null;
  return { name, editable: false, start: active.selectionStart, end: active.selectionEnd, value: active.value };
}

function restoreComposeFocus(container: Element, focus: ComposeFocus): void {
  const doc = container.ownerDocument;
  const form = container.querySelector('form[data-form="compose"]');
  if (!form) return;
  if (!focus.editable) {
    const field = form.querySelector(`[name="${focus.name.replace(/"/g, '\\"')}"]`);
    if (!(field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement)) return;
    // A field that kept its node and its value kept its caret too; one whose value the model
    // rewrote gets the caret back where it stood.
    if (doc.activeElement === field && field.value === focus.value) return;
    if (doc.activeElement !== field) field.focus({ preventScroll: true });
    try {
      if (focus.start !== null && focus.start !== undefined) field.setSelectionRange(focus.start, focus.end ?? focus.start);
    } catch {
      // Fields without a selection keep the engine's caret.
    }
    return;
  }
  // The first match, found before the search goes into the field's own content.
  const field = form.querySelector(`[contenteditable][data-name="${focus.name.replace(/["\\]/g, '\\$&')}"]`);
  if (!(field instanceof HTMLElement)) return;
  if (doc.activeElement !== field && !field.contains(doc.activeElement)) field.focus({ preventScroll: true });
  const sel = doc.getSelection();
  if (!sel) return;
  // The field kept its nodes (a focused editable is left alone): the user's selection, a word
  // chosen for the next shortcut, stays as it was rather than folding to a caret.
  const kept = focus.range;
  if (kept && field.contains(kept.startContainer) && field.contains(kept.endContainer)) {
    sel.removeAllRanges();
    sel.addRange(kept);
    return;
  }
  const range = doc.createRange();
  let node: Node | null = field;
  for (const index of focus.path ?? []) node = node?.childNodes[index] ?? null;
  try {
    if (node && focus.offset !== undefined) {
      range.setStart(node, Math.min(focus.offset, node.nodeType === 3 ? (node.nodeValue ?? '').length : node.childNodes.length));
    } else throw new Error('path');
  } catch {
    // The path is gone: count characters, or put the caret at the end.
    let left = focus.chars ?? Number.POSITIVE_INFINITY;
    const walker = doc.createTreeWalker(field, NodeFilter.SHOW_TEXT);
    let placed = false;
    for (let t = walker.nextNode(); t; t = walker.nextNode()) {
      const length = (t.nodeValue ?? '').length;
      if (left <= length) {
        range.setStart(t, left);
        placed = true;
        break;
      }
      left -= length;
    }
    if (!placed) {
      range.selectNodeContents(field);
      range.collapse(false);
    }
  }
  range.collapse(true);
  sel.removeAllRanges();
  sel.addRange(range);
}

function ghost(el: HTMLElement, motion: string, view: Window): void {
  el.setAttribute('data-motion', motion);
  el.setAttribute('aria-hidden', 'true');
  el.inert = true;
  // Only a ghost goes: a node that a later write drew anew (its motion taken away) stays.
  const done = (): void => {
    if (el.getAttribute('data-motion') === motion) el.remove();
  };
  el.addEventListener('animationend', done, { once: true });
  view.setTimeout(done, GHOST_MS);
}

const STAYS: ReadonlyArray<readonly [string, string | null]> = [
  ['[data-component="reading-pane"]', 'data-message-id'],
  ['[data-component="message-context-menu"]', null],
  ['[data-component="entity-context-menu"]', null],
  ['[data-component="mail-account-chooser"]', null],
  ['[data-role="mail-account-chooser-backdrop"]', null],
  ['[data-ai-notice]', 'data-ai-notice'],
];

/** Writes `markup` into the container as described above. Main thread only; never fails. */
export function mailMorph(container: Element, previous: string | null, markup: string, motion: boolean): void {
  const doc = container.ownerDocument;
  const view = doc.defaultView!;
  // What the views draw is found in their markup: an element that neither the markup written last
  // nor the new one holds is not searched for. A search finds nothing in a long compose body, but
  // crosses all of it.
  const held = (token: string): boolean => previous === null || previous.includes(token);
  const drawn = (token: string): boolean => markup.includes(token);
  const ROW_MARK = 'data-component="message-row"';
  const oldRows = new Map<string, HTMLElement>();
  for (const row of held(ROW_MARK) ? container.querySelectorAll(ROW) : []) {
    const id = row.getAttribute('data-message-id');
    if (id !== null && row instanceof HTMLElement) oldRows.set(id, row);
  }
  const rendered = motion && oldRows.size > 0 ? rowIds(markup) : { ids: new Set<string>(), first: 0, last: -1 };
  const newIds = rendered.ids;
  let oldFirst = Number.POSITIVE_INFINITY;
  let oldLast = Number.NEGATIVE_INFINITY;
  const vanished: Array<{ row: HTMLElement; height: number; after: string | null }> = [];
  if (motion) {
    let lastSurvivor: string | null = null;
    for (const [id, row] of oldRows) {
      const index = Number(row.getAttribute('aria-rowindex') ?? Number.NaN);
      if (!Number.isNaN(index)) {
        oldFirst = Math.min(oldFirst, index);
        oldLast = Math.max(oldLast, index);
      }
      if (newIds.has(id)) lastSurvivor = id;
      // Scrolled out of a virtualised list: no leave motion.
      else if (!outside(row, rendered.first, rendered.last)) vanished.push({ row, height: row.getBoundingClientRect().height, after: lastSurvivor });
    }
  }
  const compose = held('data-form="compose"') ? container.querySelector('form[data-form="compose"]:not([data-motion])') : null;
  const composeBox = motion && compose instanceof HTMLElement ? compose.getBoundingClientRect() : null;
  // A form flying off is no part of what is drawn: the morph must not take it for the form it
  // draws next (a composer opened while the last one leaves), so it waits outside meanwhile.
  const sending = [...container.children].filter((el) => el.getAttribute('data-motion') === 'send');
  for (const el of sending) el.remove();
  const LIST = '[data-role="messages-pane-scroll"]';
  const FOLDERS = '[data-role="inbox-screen-folders"]';
  const mark = (selector: string): string => selector.slice(1, -1);
  const listScroll = held(mark(LIST)) ? container.querySelector(LIST) : null;
  const foldersScroll = held(mark(FOLDERS)) ? container.querySelector(FOLDERS) : null;
  const offsets = [listScroll?.scrollTop ?? 0, foldersScroll?.scrollTop ?? 0];
  const stays = STAYS.map(([selector, key]) => {
    const el = held(mark(selector)) ? container.querySelector(selector) : null;
    return el ? (key ? el.getAttribute(key) : '') : undefined;
  });
  const focus = recordComposeFocus(container);

  morphMarkup(container, previous, markup);
  // Spacers standing for rows not rendered take their height before the scroll offset is restored.
  if (drawn('data-inline-style')) applyInlineStyles(container);

  STAYS.forEach(([selector, key], i) => {
    const el = stays[i] !== undefined && drawn(mark(selector)) ? container.querySelector(selector) : null;
    if (el && stays[i] !== undefined && (key ? el.getAttribute(key) : '') === stays[i]) el.setAttribute('data-motion', 'stay');
  });
  const survivors = [...oldRows.values()].filter((row) => row.isConnected);
  const list = offsets[0] && survivors.length > 0 ? container.querySelector(LIST) : null;
  if (list) list.scrollTop = offsets[0]!;
  const folders = offsets[1] ? container.querySelector(FOLDERS) : null;
  if (folders) folders.scrollTop = offsets[1]!;
  for (const el of sending) container.appendChild(el);
  if (focus) restoreComposeFocus(container, focus);
  if (!motion) return;

  if (compose instanceof HTMLElement && composeBox && !compose.isConnected && !container.querySelector('form[data-form="compose"]')) {
    compose.style.position = 'fixed';
    compose.style.left = `${composeBox.left}px`;
    compose.style.top = `${composeBox.top}px`;
    compose.style.width = `${composeBox.width}px`;
    container.appendChild(compose);
    ghost(compose, 'send', view);
  }
  if (survivors.length === 0) return;
  const fresh = (drawn(ROW_MARK) ? [...container.querySelectorAll(ROW)] : []).filter((row) => !oldRows.has(row.getAttribute('data-message-id') ?? '') && !outside(row, oldFirst, oldLast));
  if (fresh.length <= 3) for (const row of fresh) row.setAttribute('data-motion', 'enter');
  for (const { row, height, after } of vanished) {
    row.removeAttribute('data-message-id');
    row.style.setProperty('--ql-row-h', `${height}px`);
    const anchor = after === null ? null : [...container.querySelectorAll(ROW)].find((r) => r.getAttribute('data-message-id') === after);
    const first = container.querySelector(ROW);
    if (anchor) anchor.after(row);
    else if (first) first.before(row);
    else continue;
    ghost(row, 'leave', view);
  }
}
