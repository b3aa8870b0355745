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

/**
 * Presses Tab (or Shift+Tab) until the focused element matches the selector. After each press it
 * waits for the focus to leave where it was: the engine moves it after WebDriver has answered,
 * and a next press sent before would skip the control looked for.
 */
export async function tabTo(session, selector, backwards = false, limit = 120) {
  for (let i = 0; i < limit; i++) {
    const here = 'window.__quillaneTabFrom = document.activeElement; return document.activeElement?.matches(arguments[0]) === true;';
    if (await session.execute(here, selector)) return;
    await pressKeys(session, backwards ? [KEY.SHIFT, KEY.TAB] : [KEY.TAB]);
    await session.waitFor('return document.activeElement !== window.__quillaneTabFrom;', `Tab on the way to ${selector}`, 20000);
  }
  throw new Error(`focus never reached ${selector}`);
}
