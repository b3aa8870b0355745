// The glue around message body frames (sandboxed, same origin, no scripts inside): the width
// fitted to the frame, the saved scroll restored, and link clicks inside turned into the reading
// pane's `message.link.inBody` action. Only a URL among the message's own marked links is acted
// on: a click's link is looked up, a followed marker address is checked against the links.
// Main thread only.

const FRAME = 'iframe[data-role="message-html-body"]';
const MARKER = 'about:blank#quillane-link=';
const MARKED = 'a[data-quillane-link], area[data-quillane-link]';
const MAX_URL = 8_192;
const MAX_SCROLL = 9_999_999;
const MIN_ZOOM = 0.6;

const clampScroll = (y: number): number => Math.min(MAX_SCROLL, Math.max(0, Math.round(Number.isFinite(y) ? y : 0)));

/** The message's link URLs, as marked in the frame's document source. */
export function markedLinks(doc: Document, source: string): Set<string> {
  const View = doc.defaultView?.DOMParser;
  if (!View) return new Set();
  const parsed = new View().parseFromString(source, 'text/html');
  return new Set([...parsed.querySelectorAll(MARKED)].map((a) => a.getAttribute('title') ?? '').filter((u) => u !== ''));
}

/** Reports a link click as the reading pane's action; false when the frame is not in one. */
export function reportLinkClick(frame: HTMLIFrameElement, url: string, scrollY: number): boolean {
  const pane = frame.closest('[data-component="reading-pane"][data-message-id]');
  const messageId = pane?.getAttribute('data-message-id') ?? '';
  if (!pane || messageId === '' || url === '' || url.length > MAX_URL) return false;
  const button = frame.ownerDocument.createElement('button');
  button.type = 'button';
  button.hidden = true;
  button.setAttribute('data-action', 'message.link.inBody');
  button.setAttribute('data-message-id', messageId);
  button.setAttribute('data-url', url);
  button.setAttribute('data-scroll-y', String(clampScroll(scrollY)));
  pane.append(button);
  button.click();
  button.remove();
  return true;
}

function fitWidth(frame: HTMLIFrameElement): void {
  const inner = frame.contentDocument;
  const root = inner?.documentElement;
  if (!root) return;
  root.style.removeProperty('zoom');
  const width = frame.clientWidth;
  const content = root.scrollWidth;
  if (width > 0 && content > width + 1) root.style.setProperty('zoom', String(Math.max(MIN_ZOOM, width / content)));
}

function decodeMarker(address: string): string | null {
  try {
    return decodeURIComponent(address.slice(MARKER.length));
  } catch {
    return null;
  }
}

// Wires one frame's document after each load; answers its detach.
function followFrame(frame: HTMLIFrameElement): () => void {
  let resize: ResizeObserver | null = null;
  let detachInner: (() => void) | null = null;
  const clickable = (): boolean => frame.hasAttribute('data-links-clickable');
  const onLoad = (): void => {
    detachInner?.();
    detachInner = null;
    const win = frame.contentWindow;
    const inner = frame.contentDocument;
    let address = '';
    try {
      address = win?.location.href ?? '';
    } catch {
      address = '';
    }
    if (address.startsWith(MARKER)) {
      // A link was followed inside: the message comes back, and the link counts only if it is one of its own.
      const source = frame.getAttribute('srcdoc') ?? '';
      frame.setAttribute('srcdoc', source);
      const url = decodeMarker(address);
      if (url !== null && clickable() && markedLinks(frame.ownerDocument, source).has(url)) reportLinkClick(frame, url, 0);
      return;
    }
    if (!inner || !win) return;
    fitWidth(frame);
    const refit = (): void => fitWidth(frame);
    // Where the engine runs listeners in a frame without scripts; the shell's engine does not,
    // and there the followed marker address above carries the link.
    const onClick = (event: Event): void => {
      if (!clickable()) return;
      const target = event.target as Element | null;
      const link = target && typeof target.closest === 'function' ? target.closest(MARKED) : null;
      if (!link) return;
      // Keyboard activation of a focused link arrives here as a click too.
      event.preventDefault();
      const url = link.getAttribute('title') ?? '';
      reportLinkClick(frame, url, win.scrollY);
    };
    inner.addEventListener('click', onClick);
    // Images and fonts that arrive later change the width.
    inner.addEventListener('load', refit, true);
    const wanted = Number(frame.getAttribute('data-scroll-y'));
    if (Number.isFinite(wanted) && wanted > 0) win.scrollTo(0, Math.min(wanted, MAX_SCROLL));
    detachInner = () => {
      inner.removeEventListener('click', onClick);
      inner.removeEventListener('load', refit, true);
    };
  };
  frame.addEventListener('load', onLoad);
  const Observer = frame.ownerDocument.defaultView?.ResizeObserver;
  if (Observer) {
    resize = new Observer(() => fitWidth(frame));
    resize.observe(frame);
  }
  // A frame already loaded when it was found.
  if (frame.contentDocument?.readyState === 'complete' && frame.contentDocument.body) onLoad();
  return () => {
    frame.removeEventListener('load', onLoad);
    resize?.disconnect();
    detachInner?.();
  };
}

/** Follows every body frame under `root`, those added later included; answers the stop. */
export function startBodyFrames(root: Element): () => void {
  const followed = new Map<HTMLIFrameElement, () => void>();
  const scan = (): void => {
    const present = new Set(root.querySelectorAll<HTMLIFrameElement>(FRAME));
    for (const [frame, stop] of followed) {
      if (!present.has(frame)) {
        stop();
        followed.delete(frame);
      }
    }
    for (const frame of present) if (!followed.has(frame)) followed.set(frame, followFrame(frame));
  };
  const Observer = root.ownerDocument.defaultView?.MutationObserver;
  const observer = Observer ? new Observer(scan) : null;
  observer?.observe(root, { childList: true, subtree: true });
  scan();
  return () => {
    observer?.disconnect();
    for (const stop of followed.values()) stop();
    followed.clear();
  };
}
