// The peers of the composing benchmarks, bundled and run inside the shell's page: a bare editable
// region, ProseMirror's bare editor (the basic schema, no plugins) and DOMPurify sanitising and
// inserting a message; and the keystroke recorder all three are measured with.
import DOMPurify from 'dompurify';
import { DOMParser as SchemaParser } from 'prosemirror-model';
import { schema } from 'prosemirror-schema-basic';
import { EditorState } from 'prosemirror-state';
import { EditorView } from 'prosemirror-view';

// What a reply may keep: the strict sanitiser's elements, attributes and addresses.
const PURIFY_CONFIG = {
  ALLOWED_TAGS: ['a', 'b', 'blockquote', 'br', 'code', 'div', 'em', 'h1', 'h2', 'h3', 'h4', 'hr', 'i', 'img', 'li', 'ol', 'p', 'pre', 's', 'span', 'strike', 'strong', 'sub', 'sup', 'table', 'tbody', 'td', 'tfoot', 'th', 'thead', 'tr', 'u', 'ul'],
  ALLOWED_ATTR: ['href', 'src', 'alt', 'colspan', 'rowspan', 'style'],
  ALLOWED_URI_REGEXP: /^(?:https?:\/\/|mailto:|data:image\/(?:png|jpeg|jpg|gif|webp);base64,)/i,
  FORBID_CONTENTS: ['script', 'style', 'iframe', 'object', 'embed', 'noscript', 'noembed', 'noframes', 'template', 'textarea', 'title', 'xmp', 'svg', 'math', 'select', 'head'],
  KEEP_CONTENT: true,
};

let stage: HTMLElement | null = null;
let teardown: (() => void) | null = null;

// A sheet over the whole window that holds one peer at a time, as wide as the compose body.
function freshStage(width: number): HTMLElement {
  teardown?.();
  teardown = null;
  stage?.remove();
  stage = document.createElement('div');
  Object.assign(stage.style, { position: 'fixed', inset: '0', zIndex: '100000', overflow: 'auto', background: '#fff', padding: '1rem' });
  document.body.append(stage);
  const holder = document.createElement('div');
  holder.style.width = `${width}px`;
  stage.append(holder);
  return holder;
}

// The same typeface and line spacing as the compose body, so that lines break alike.
function lookLike(el: HTMLElement, model: Element): void {
  const style = getComputedStyle(model);
  Object.assign(el.style, { fontFamily: style.fontFamily, fontSize: style.fontSize, lineHeight: style.lineHeight, padding: style.padding, outline: 'none' });
}

/** Puts the caret at the start of the middle block of `root` and brings it into view. */
function caretInMiddle(root: HTMLElement): void {
  const blocks = root.children;
  const middle = blocks[Math.floor(blocks.length / 2)] as HTMLElement;
  middle.scrollIntoView({ block: 'center' });
  const walker = document.createTreeWalker(middle, NodeFilter.SHOW_TEXT);
  const text = walker.nextNode() ?? middle;
  const range = document.createRange();
  range.setStart(text, 0);
  range.collapse(true);
  getSelection()!.removeAllRanges();
  getSelection()!.addRange(range);
}

const samples: number[] = [];
let listening = false;

// From the key's event to the task after the frame that follows it (painted by then).
function onKey(event: KeyboardEvent): void {
  const now = performance.now();
  const start = event.timeStamp > 0 && event.timeStamp <= now && now - event.timeStamp < 1000 ? event.timeStamp : now;
  requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => samples.push(performance.now() - start);
    channel.port2.postMessage(0);
  });
}

const peers = {
  /** Starts a fresh recording of keystrokes. */
  record(): void {
    samples.length = 0;
    if (!listening) window.addEventListener('keydown', onKey, true);
    listening = true;
  },
  /** The keystrokes recorded since `record`, once `count` of them are in. */
  samples: (count: number): number[] | null => (samples.length >= count ? [...samples] : null),
  /** The compose body ready to type into: its caret in the middle. */
  ours(): void {
    peers.close();
    const body = document.querySelector<HTMLElement>('[data-role=body-html]')!;
    body.focus();
    caretInMiddle(body);
  },
  /** A bare editable region holding `html`, focused with its caret in the middle. */
  bare(html: string): void {
    const model = document.querySelector('[data-role=body-html]')!;
    const region = freshStage(model.getBoundingClientRect().width);
    region.contentEditable = 'true';
    lookLike(region, model);
    region.innerHTML = html;
    region.focus();
    caretInMiddle(region);
  },
  /** ProseMirror's bare editor over `html`, focused with its caret in the middle. */
  prosemirror(html: string): void {
    const model = document.querySelector('[data-role=body-html]')!;
    const holder = freshStage(model.getBoundingClientRect().width);
    const source = document.createElement('div');
    source.innerHTML = html;
    const view = new EditorView(holder, { state: EditorState.create({ doc: SchemaParser.fromSchema(schema).parse(source) }) });
    Object.assign(view.dom.style, { whiteSpace: 'pre-wrap', wordWrap: 'break-word' });
    lookLike(view.dom as HTMLElement, model);
    view.focus();
    caretInMiddle(view.dom as HTMLElement);
    teardown = () => view.destroy();
  },
  /** DOMPurify cleaning `html` and the result inserted into an editable region. */
  purifyAndInsert(html: string): number {
    const model = document.querySelector('[data-role=body-html]') ?? document.body;
    const region = freshStage(Math.max(400, model.getBoundingClientRect().width));
    region.contentEditable = 'true';
    region.innerHTML = DOMPurify.sanitize(html, PURIFY_CONFIG) as string;
    return region.childElementCount;
  },
  close(): void {
    teardown?.();
    teardown = null;
    stage?.remove();
    stage = null;
  },
};

(window as unknown as { __peers: typeof peers }).__peers = peers;
