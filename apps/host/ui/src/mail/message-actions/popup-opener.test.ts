// @vitest-environment happy-dom
import { afterEach, describe, expect, test } from 'vitest';
import { createAppLocaleStore } from '../../i18n';
import { buildRows, clearRowCaches } from '../list';
import type { MessageListModel } from '../list-view/model';
import { contextMenuView } from '../list-view/view';
import { startPopupOpener } from './popup-opener';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: locale.t, plural: locale.plural };

const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined)));
// The pop-up is revealed two frames after it shows.
const settled = async () => {
  for (let i = 0; i < 3; i++) await frame();
};

const toolbar = (rowId: string) => `<div data-component="reading-pane-toolbar">
  <details data-role="move-copy"><summary>Déplacer vers</summary><form data-form="message.moveTo" data-message-id="${rowId}"><select name="destFolder"><option value="Projets">Projets</option></select></form></details>
  <details data-role="message-tags-menu"><summary>Étiquettes</summary><div role="menu"><button data-action="message.toggleTag" data-tag="$label1" data-message-id="${rowId}">Important</button></div></details>
</div>`;

let stop: (() => void) | null = null;
afterEach(() => {
  stop?.();
  stop = null;
  document.body.innerHTML = '';
});

function mount(html: string): HTMLElement {
  document.body.innerHTML = `<div id="mail">${html}</div>`;
  const root = document.getElementById('mail')!;
  stop = startPopupOpener(root);
  return root;
}

const key = (target: Element, k: string, extra: KeyboardEventInit = {}) => target.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...extra }));

describe('the "v" key', () => {
  test('opens the open message’s move form on its folder list, unless typed in a field or with a modifier', () => {
    const root = mount(`<input id="field">${toolbar('m1')}<ul><li tabindex="0" id="row">Ligne</li></ul>`);
    const move = root.querySelector<HTMLDetailsElement>('[data-role="move-copy"]')!;
    key(root.querySelector('#field')!, 'v');
    key(root.querySelector('#row')!, 'v', { ctrlKey: true });
    expect(move.open).toBe(false);
    expect(key(root.querySelector('#row')!, 'v')).toBe(false);
    expect(move.open).toBe(true);
    expect(document.activeElement).toBe(move.querySelector('select'));
  });

  test('with rows checked, focuses the bulk bar’s move', () => {
    const root = mount(`${toolbar('m1')}<div data-component="message-list-bulk"><select name="destFolder"></select></div><p tabindex="0" id="row"></p>`);
    key(root.querySelector('#row')!, 'v');
    expect(document.activeElement).toBe(root.querySelector('[data-component="message-list-bulk"] select'));
    expect(root.querySelector<HTMLDetailsElement>('[data-role="move-copy"]')!.open).toBe(false);
  });
});

describe('a context menu item that opens a pop-up', () => {
  test('waits for the row’s message to open, then opens its pop-up on the first entry', async () => {
    const root = mount('<button data-open-popup="tags" data-message-id="m2">Étiqueter…</button><div id="pane"></div>');
    root.querySelector('button')!.click();
    await frame();
    // The message open before (another row) is not the one.
    root.querySelector('#pane')!.innerHTML = toolbar('m1');
    await settled();
    expect(root.querySelector<HTMLDetailsElement>('[data-role="message-tags-menu"]')!.open).toBe(false);
    root.querySelector('#pane')!.innerHTML = toolbar('m2');
    await settled();
    expect(root.querySelector<HTMLDetailsElement>('[data-role="message-tags-menu"]')!.open).toBe(true);
    expect(document.activeElement?.getAttribute('data-tag')).toBe('$label1');
  });

  test.each([['before the pop-up shows', false], ['once it shows, before it is revealed', true]])('gives up when the user presses a key %s', async (_, shown) => {
    const root = mount('<button data-open-popup="move-copy" data-message-id="m2">Déplacer ou copier…</button><div id="pane"></div>');
    if (shown) root.querySelector('#pane')!.innerHTML = toolbar('m2');
    root.querySelector('button')!.click();
    key(root.querySelector('button')!, 'ArrowDown');
    if (!shown) root.querySelector('#pane')!.innerHTML = toolbar('m2');
    await settled();
    expect(root.querySelector<HTMLDetailsElement>('[data-role="move-copy"]')!.open).toBe(false);
  });
});

describe('the list’s context menu', () => {
  clearRowCaches();
  const items = buildRows([{ id: 'm1', subject: 'A', from: 'a@x.fr', to: [], date: '2026-03-30T08:00:00Z' }, { id: 'm2', subject: 'B', from: 'b@x.fr', to: [], date: '2026-03-30T07:00:00Z' }], {
    groupThreads: false, classify: false, senderCategories: {}, mutedMessageIds: [], vipSenders: [], pinnedMessages: [], isOutgoing: () => false,
    junkModel: null, screenerDecisions: null, ownAddresses: [], contactAddresses: null,
  });
  const model = (checkedIds: string[], moveTargets: { path: string; name: string }[], canTag: boolean): MessageListModel => ({
    items,
    sort: { field: 'date', direction: 'desc' },
    options: { selection: { checkedIds, moveTargets, recentMoveFolders: [], canArchive: false, junk: null, canTag, quickSteps: [], pending: false, pendingOperation: null, error: false }, showAccount: false } as unknown as MessageListModel['options'],
  });
  const entries = (m: MessageListModel, rowId: string, composing = false) => {
    document.body.innerHTML = contextMenuView(texts, m, { rowId, x: 0, y: 0 }, composing).html;
    return [...document.querySelectorAll('[data-open-popup]')].map((b) => [b.getAttribute('data-open-popup'), b.getAttribute('data-action'), b.textContent]);
  };
  const projets = [{ path: 'Projets', name: 'Projets' }];

  test.each<[string, MessageListModel, string, boolean, Array<[string, string, string]>]>([
    ['a row opens its message, then its pop-up', model([], projets, true), 'm1', false, [['move-copy', 'message.select', 'Déplacer ou copier…'], ['tags', 'message.select', 'Étiqueter…']]],
    ['checked rows go to the bulk bar', model(['m1', 'm2'], projets, true), 'm2', false, [['bulk-move', 'messageList.closeContextMenu', 'Déplacer vers…'], ['bulk-tags', 'messageList.closeContextMenu', 'Étiqueter…']]],
    ['no folder to move to, no tags allowed', model([], [], false), 'm1', false, []],
    ['while composing, a row offers none', model([], projets, true), 'm1', true, []],
  ])('%s', (_, m, rowId, composing, expected) => {
    expect(entries(m, rowId, composing)).toEqual(expected);
  });
});
