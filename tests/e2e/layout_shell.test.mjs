// The window chrome's layout rules in the real quillane-desktop, where the window has a real
// width and the style sheet a real root font size: narrow mode, the sidebar toggle by keyboard,
// the floating sidebar closed by Escape, and the text zoom narrowing a wide window.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithoutAgent } from './harness.mjs';
import { pressHandled } from './keyboard.mjs';

const BINARY = process.env.QUILLANE_DESKTOP;

describe('window layout', () => {
  let desktop;
  let session;

  const state = () =>
    session.execute(`
      const root = document.documentElement;
      return {
        width: window.innerWidth,
        narrow: root.hasAttribute('data-ql-narrow'),
        sidebar: root.getAttribute('data-ql-sidebar'),
        overlay: root.hasAttribute('data-ql-sidebar-overlay'),
        stored: localStorage.getItem('quillane.layout'),
        pressed: document.querySelector('[data-action="app.layout.toggleSidebar"]')?.getAttribute('aria-pressed'),
      };`);

  async function resize(width) {
    const r = await session.executeAsync('return await window.__QUILLANE__.window.setSize(arguments[0], 700);', width);
    assert.ok(!('err' in r), r.err);
    await session.waitFor(`return window.innerWidth === ${width};`, `a window ${width} px wide`);
  }

  // Real key presses through WebDriver, so the page sees what a user's keyboard makes; each
  // chord is handled by the page before what it did is read.
  const press = (...keys) => pressHandled(session, keys);
  const CTRL = '\uE009';
  const ESCAPE = '\uE00C';

  before(async () => {
    desktop = await startDesktop();
    session = await startWithoutAgent(desktop, BINARY);
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('Ctrl+B toggles the sidebar of a wide window and stores it; not from a text field', async () => {
    await resize(1200);
    assert.deepEqual(await state(), { width: 1200, narrow: false, sidebar: null, overlay: false, stored: null, pressed: 'true' });
    await press(CTRL, 'b');
    assert.deepEqual(await state(), { width: 1200, narrow: false, sidebar: 'hidden', overlay: false, stored: '{"sidebar":false}', pressed: 'false' });
    await session.execute(`
      const field = document.createElement('input');
      field.id = 'champ-essai';
      document.getElementById('app').appendChild(field);
      field.focus();
      return 1;`);
    await press(CTRL, 'b');
    assert.equal((await state()).sidebar, 'hidden');
    await session.execute('document.getElementById("champ-essai").remove(); document.activeElement.blur(); return 1;');
    await press(CTRL, 'b');
    assert.deepEqual(await state(), { width: 1200, narrow: false, sidebar: null, overlay: false, stored: '{"sidebar":true}', pressed: 'true' });
  });

  test('800 px is narrow: the sidebar floats on request, Escape closes it, the preference stays', async () => {
    await resize(800);
    await session.waitFor('return document.documentElement.hasAttribute("data-ql-narrow");', 'narrow mode');
    assert.deepEqual(await state(), { width: 800, narrow: true, sidebar: 'hidden', overlay: false, stored: '{"sidebar":true}', pressed: 'false' });
    await press(CTRL, 'b');
    assert.deepEqual(await state(), { width: 800, narrow: true, sidebar: 'hidden', overlay: true, stored: '{"sidebar":true}', pressed: 'true' });
    await press(ESCAPE);
    assert.equal((await state()).overlay, false);
    await press(CTRL, 'b');
    assert.equal((await state()).overlay, true);
  });

  test('832 px is wide again with the stored preference; a larger text zoom makes it narrow', async () => {
    await resize(832);
    await session.waitFor('return !document.documentElement.hasAttribute("data-ql-narrow");', 'wide mode');
    assert.deepEqual(await state(), { width: 832, narrow: false, sidebar: null, overlay: false, stored: '{"sidebar":true}', pressed: 'true' });
    await session.execute('document.documentElement.setAttribute("data-text-zoom", "125"); return 1;');
    await session.waitFor('return document.documentElement.hasAttribute("data-ql-narrow");', 'narrow at 125 %');
    const rem = await session.execute('return parseFloat(getComputedStyle(document.documentElement).fontSize);');
    assert.equal(rem, 20);
    await session.execute('document.documentElement.setAttribute("data-text-zoom", "100"); return 1;');
    await session.waitFor('return !document.documentElement.hasAttribute("data-ql-narrow");', 'wide at 100 %');
  });
});
