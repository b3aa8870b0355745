import { describe, expect, test } from 'vitest';
import { backgroundRgba, backgroundSender } from './background';
import { LAYOUT_KEY, readLayout, writeLayout } from './layout-store';
import { isNarrow, reevaluatedSidebar, sidebarAttributes, toggledSidebar, type SidebarState } from './sidebar';
import { windowRectOps, type BridgeWindow } from './window-ops';

const memory = (initial: Record<string, string> = {}) => {
  const data = new Map(Object.entries(initial));
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
};
const failing = {
  getItem: (): string | null => {
    throw new Error('SecurityError');
  },
  setItem: (): void => {
    throw new Error('QuotaExceededError');
  },
};

describe('layout preference', () => {
  test.each([
    ['absent', undefined, true],
    ['false', '{"sidebar":false}', false],
    ['true', '{"sidebar":true}', true],
    ['unreadable', '{sidebar', true],
    ['not an object', '"false"', true],
  ])('%s reads as shown=%s', (_, stored, shown) => {
    expect(readLayout(memory(stored === undefined ? {} : { [LAYOUT_KEY]: stored }))).toEqual({ sidebar: shown });
  });

  test('a failing storage reads as shown and ignores writes', () => {
    expect(readLayout(failing)).toEqual({ sidebar: true });
    expect(() => writeLayout(failing, { sidebar: false })).not.toThrow();
    expect(readLayout(null)).toEqual({ sidebar: true });
  });

  test('a write is read back', () => {
    const s = memory();
    writeLayout(s, { sidebar: false });
    expect(s.data.get(LAYOUT_KEY)).toBe('{"sidebar":false}');
  });
});

describe('sidebar and narrow mode', () => {
  test('800 px at 16 px is narrow, 832 px is wide, a larger root font narrows', () => {
    expect(isNarrow(800, 16)).toBe(true);
    expect(isNarrow(832, 16)).toBe(false);
    expect(isNarrow(832, 20)).toBe(true);
  });

  test('a toggle in narrow mode keeps the stored preference; leaving narrow mode restores it', () => {
    let s: SidebarState = { narrow: true, forced: false, stored: true, temporary: null };
    expect(sidebarAttributes(s)).toEqual({ hidden: true, overlay: false, narrow: true });
    s = toggledSidebar(s);
    expect(s.stored).toBe(true);
    expect(sidebarAttributes(s)).toEqual({ hidden: true, overlay: true, narrow: true });
    const wide = reevaluatedSidebar(s, false, false);
    expect(wide.changed).toBe(true);
    expect(wide.state.temporary).toBeNull();
    expect(sidebarAttributes(wide.state)).toEqual({ hidden: false, overlay: false, narrow: false });
    expect(toggledSidebar(wide.state).stored).toBe(false);
  });

  test('a forced sidebar stays in the flow in narrow mode', () => {
    expect(sidebarAttributes({ narrow: true, forced: true, stored: false, temporary: null })).toEqual({ hidden: false, overlay: false, narrow: true });
  });
});

describe('background colour', () => {
  test.each([
    ['#F4F2EE', [244, 242, 238, 255]],
    [' #0d1016 ', [13, 16, 22, 255]],
    ['rgb(1, 2, 3)', null],
    ['white', null],
    ['#fff', null],
  ])('%s', (value, rgba) => {
    expect(backgroundRgba(value)).toEqual(rgba);
  });

  test('only a new valid colour is sent; a failing send is ignored', async () => {
    const sent: unknown[] = [];
    const send = backgroundSender(async (rgba) => {
      sent.push(rgba);
      throw new Error('no window');
    });
    expect(send('#000000')).toBe(true);
    expect(send('#000000')).toBe(false);
    expect(send('red')).toBe(false);
    expect(send('#FFFFFF')).toBe(true);
    await Promise.resolve();
    expect(sent).toEqual([[0, 0, 0, 255], [255, 255, 255, 255]]);
  });
});

test('the window rectangle is read in logical pixels and the position is set only when it moved', async () => {
  const calls: string[] = [];
  const win: BridgeWindow = {
    minimize: async () => undefined,
    toggleMaximize: async () => undefined,
    close: async () => undefined,
    startDragging: async () => undefined,
    setSize: async (w, h) => void calls.push(`size ${w}x${h}`),
    setPosition: async (x, y) => void calls.push(`pos ${x},${y}`),
    outerSize: async () => ({ width: 2000, height: 1600 }),
    outerPosition: async () => ({ x: 200, y: 100 }),
    scaleFactor: async () => 2,
  };
  const ops = windowRectOps(win);
  expect(await ops.getRect()).toEqual({ x: 100, y: 50, width: 1000, height: 800 });
  ops.setRect({ x: 100, y: 50, width: 1100, height: 800 });
  ops.setRect({ x: 90, y: 50, width: 1110, height: 800 });
  expect(calls).toEqual(['size 1100x800', 'pos 90,50', 'size 1110x800']);
  const zero = windowRectOps({ ...win, scaleFactor: async () => 0 });
  expect((await zero.getRect()).width).toBe(2000);
});
