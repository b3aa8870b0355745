// Real key presses through WebDriver for the shell tests: a string types its characters, an array
// presses its keys together (modifiers first); Tab moves focus as a person would.
export const KEY = { TAB: '\uE004', ENTER: '\uE007', SHIFT: '\uE008', CTRL: '\uE009', ESCAPE: '\uE00C', END: '\uE010', HOME: '\uE011', RIGHT: '\uE014', DOWN: '\uE015' };

export async function pressKeys(session, ...sequence) {
  const actions = [];
  for (const k of sequence) {
    if (Array.isArray(k)) {
      for (const v of k) actions.push({ type: 'keyDown', value: v });
      for (const v of [...k].reverse()) actions.push({ type: 'keyUp', value: v });
    } else for (const ch of k) actions.push({ type: 'keyDown', value: ch }, { type: 'keyUp', value: ch });
  }
  await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions }] });
  await session.command('DELETE', '/actions');
}

// Where the focus is, and how many key releases the page has seen (counted from the first call).
const COUNT_KEY_UPS = `if (window.__quillaneKeyUps === undefined) {
    window.__quillaneKeyUps = 0;
    window.addEventListener('keyup', () => { window.__quillaneKeyUps += 1; }, true);
  }`;
const HERE = `${COUNT_KEY_UPS}
  window.__quillaneTabFrom = { element: document.activeElement, keyUps: window.__quillaneKeyUps };
  return document.activeElement?.matches(arguments[0]) === true;`;
/**
 * Presses the sequence (as pressKeys) and waits until the page has seen its last key release: the
 * engine may handle keys after WebDriver has answered, and what a key does comes before its
 * release. Only for keys whose release reaches the top document (not inside a frame).
 */
export async function pressHandled(session, ...sequence) {
  const releases = sequence.reduce((n, k) => n + (Array.isArray(k) ? k.length : [...k].length), 0);
  const before = await session.execute(`${COUNT_KEY_UPS} return window.__quillaneKeyUps;`);
  await pressKeys(session, ...sequence);
  await session.waitFor(`return window.__quillaneKeyUps >= ${before + releases};`, `the page handling ${releases} key(s)`);
}

// After a Tab: null until the page has handled it, then whether the focus is on the control looked
// for (the place of the next Tab taken as HERE does). A Tab is handled once all its releases (the
// Shift's too, arguments[1]) reached the page, its focus move coming before; or, when the focus
// went into a frame, which hears them, once it is there. The focus alone having moved is not
// enough: a release still on its way would be taken for the next Tab's.
const TAB_STEP = `const from = window.__quillaneTabFrom;
  const intoFrame = document.activeElement !== from.element && document.activeElement?.tagName === 'IFRAME';
  if (window.__quillaneKeyUps < from.keyUps + arguments[1] && !intoFrame) return null;
  ${HERE}`;

/**
 * Presses Tab (or Shift+Tab) until the focused element matches the selector. After each press it
 * waits until the page has handled it: the engine moves the focus after WebDriver has answered,
 * and a next press sent before would skip the control looked for.
 */
export async function tabTo(session, selector, backwards = false, limit = 120) {
  const keys = backwards ? [KEY.SHIFT, KEY.TAB] : [KEY.TAB];
  if (await session.execute(HERE, selector)) return;
  for (let i = 0; i < limit; i++) {
    await pressKeys(session, keys);
    if (await session.waitForValue(TAB_STEP, `Tab on the way to ${selector}`, undefined, undefined, selector, keys.length)) return;
  }
  throw new Error(`focus never reached ${selector}`);
}
