// The eight invisible resize edges of the undecorated window.
import { warnOutsideApp } from './warn';

export interface WindowRect {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

export interface ResizeOptions {
  readonly getRect: () => Promise<WindowRect>;
  readonly setRect: (rect: WindowRect) => void;
  readonly minWidth?: number;
  readonly minHeight?: number;
}

const EDGES = ['n', 's', 'e', 'w', 'ne', 'nw', 'se', 'sw'] as const;

/** The rectangle after dragging `edge` by (dx, dy) from `start`. */
export function resizedRect(edge: string, start: WindowRect, dx: number, dy: number, minWidth = 800, minHeight = 600): WindowRect {
  let { x, y, width, height } = start;
  if (edge.includes('e')) width = Math.max(minWidth, start.width + dx);
  if (edge.includes('s')) height = Math.max(minHeight, start.height + dy);
  if (edge.includes('w')) {
    width = Math.max(minWidth, start.width - dx);
    x = start.x + start.width - width;
  }
  if (edge.includes('n')) {
    height = Math.max(minHeight, start.height - dy);
    y = start.y + start.height - height;
  }
  return { x: Math.round(x), y: Math.round(y), width: Math.round(width), height: Math.round(height) };
}

export function startResizeEdges(root: HTMLElement, options: ResizeOptions): () => void {
  warnOutsideApp(root);
  const doc = root.ownerDocument;
  const view = doc.defaultView!;
  const elements = EDGES.map((edge) => {
    const el = doc.createElement('div');
    el.setAttribute('data-ql-resize', edge);
    el.setAttribute('aria-hidden', 'true');
    root.appendChild(el);
    return el;
  });
  let drag: { edge: string; pointer: number; sx: number; sy: number; start: WindowRect | null } | null = null;
  let pending: WindowRect | null = null;
  let frame: number | null = null;

  const applyPending = (): void => {
    frame = null;
    if (pending) options.setRect(pending);
    pending = null;
  };
  const onDown = (event: PointerEvent): void => {
    const el = event.currentTarget as HTMLElement;
    if (event.button !== 0) return;
    try {
      el.setPointerCapture(event.pointerId);
    } catch {
      // A pointer the engine does not track cannot be captured.
    }
    const current = { edge: el.getAttribute('data-ql-resize')!, pointer: event.pointerId, sx: event.screenX, sy: event.screenY, start: null as WindowRect | null };
    drag = current;
    void options.getRect().then((rect) => {
      if (drag === current) current.start = rect;
    }, () => undefined);
  };
  const onMove = (event: PointerEvent): void => {
    if (!drag || event.pointerId !== drag.pointer || !drag.start) return;
    pending = resizedRect(drag.edge, drag.start, event.screenX - drag.sx, event.screenY - drag.sy, options.minWidth, options.minHeight);
    if (frame === null) frame = view.requestAnimationFrame(applyPending);
  };
  const onUp = (event: PointerEvent): void => {
    if (!drag || event.pointerId !== drag.pointer) return;
    if (frame !== null) view.cancelAnimationFrame(frame);
    applyPending();
    drag = null;
  };
  for (const el of elements) {
    el.addEventListener('pointerdown', onDown);
    el.addEventListener('pointermove', onMove);
    el.addEventListener('pointerup', onUp);
    el.addEventListener('pointercancel', onUp);
  }
  return () => {
    if (frame !== null) view.cancelAnimationFrame(frame);
    for (const el of elements) el.remove();
  };
}
