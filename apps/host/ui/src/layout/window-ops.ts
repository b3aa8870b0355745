// The current window's operations through the page bridge, absent outside the shell.
import type { WindowRect } from '../socle/resize-edges';

export interface BridgeWindow {
  minimize(): Promise<unknown>;
  toggleMaximize(): Promise<unknown>;
  close(): Promise<unknown>;
  startDragging(): Promise<unknown>;
  setSize(width: number, height: number): Promise<unknown>;
  setPosition(x: number, y: number): Promise<unknown>;
  outerSize(): Promise<unknown>;
  outerPosition(): Promise<unknown>;
  scaleFactor(): Promise<unknown>;
}

export interface BridgeWebview {
  setBackgroundColor(rgba: [number, number, number, number]): Promise<unknown>;
}

const WINDOW_OPS = ['minimize', 'toggleMaximize', 'close', 'startDragging', 'setSize', 'setPosition', 'outerSize', 'outerPosition', 'scaleFactor'] as const;

function bridgeOf(scope: object): Record<string, unknown> | undefined {
  const b = (scope as Record<string, unknown>)['__QUILLANE__'];
  return typeof b === 'object' && b !== null ? (b as Record<string, unknown>) : undefined;
}

/** The window interface, or undefined when the bridge or one of its operations is missing. */
export function bridgeWindow(scope: object): BridgeWindow | undefined {
  const w = bridgeOf(scope)?.['window'];
  if (typeof w !== 'object' || w === null) return undefined;
  const ops = w as Record<string, unknown>;
  return WINDOW_OPS.every((op) => typeof ops[op] === 'function') ? (w as BridgeWindow) : undefined;
}

export function bridgeWebview(scope: object): BridgeWebview | undefined {
  const v = bridgeOf(scope)?.['webview'];
  if (typeof v !== 'object' || v === null) return undefined;
  return typeof (v as Record<string, unknown>)['setBackgroundColor'] === 'function' ? (v as BridgeWebview) : undefined;
}

function pair(value: unknown, a: string, b: string): [number, number] {
  if (Array.isArray(value)) return [Number(value[0]) || 0, Number(value[1]) || 0];
  if (typeof value === 'object' && value !== null) {
    const v = value as Record<string, unknown>;
    return [Number(v[a]) || 0, Number(v[b]) || 0];
  }
  return [0, 0];
}

/**
 * Reading and setting the window rectangle in logical pixels. The position is only set when it
 * changed since the last read or set, so a resize from the south-east edge never moves the window.
 */
export function windowRectOps(win: BridgeWindow): { getRect: () => Promise<WindowRect>; setRect: (rect: WindowRect) => void } {
  let last: { x: number; y: number } | null = null;
  return {
    async getRect() {
      const [position, size, factor] = await Promise.all([win.outerPosition(), win.outerSize(), win.scaleFactor()]);
      const f = typeof factor === 'number' && factor > 0 ? factor : 1;
      const [x, y] = pair(position, 'x', 'y');
      const [width, height] = pair(size, 'width', 'height');
      const rect = { x: x / f, y: y / f, width: width / f, height: height / f };
      last = { x: rect.x, y: rect.y };
      return rect;
    },
    setRect(rect) {
      if (!last || last.x !== rect.x || last.y !== rect.y) void win.setPosition(rect.x, rect.y).catch(() => undefined);
      last = { x: rect.x, y: rect.y };
      void win.setSize(rect.width, rect.height).catch(() => undefined);
    },
  };
}
