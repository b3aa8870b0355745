// @vitest-environment happy-dom
// The modal guard: everything beside an open dialog inert, left alone while the dialog changes
// (so the engine does not restyle the page at each change), given back when it closes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CLOSED, guardModal } from './modal-guard';

beforeEach(() => {
  // happy-dom lays nothing out: every connected element counts as having a box.
  vi.spyOn(HTMLElement.prototype, 'getClientRects').mockImplementation(function (this: HTMLElement) {
    return (this.isConnected ? [{}] : []) as unknown as DOMRectList;
  });
  document.body.innerHTML = '<div id="app"><nav id="rail"><button id="opener">Ouvrir</button></nav><main id="mail"></main><div id="layer"><div id="box"></div><div id="other"></div></div></div>';
});
afterEach(() => vi.restoreAllMocks());

const inert = () => [...document.querySelectorAll('[inert]')].map((e) => e.id);

describe('modal guard', () => {
  it('marks what is beside the dialog once, keeps the marks while the dialog changes, and gives them back', async () => {
    const app = document.getElementById('app')!;
    const opener = document.getElementById('opener')!;
    opener.focus();
    document.getElementById('box')!.innerHTML = '<section role="dialog" aria-modal="true"><button id="first">Un</button></section>';
    let state = guardModal(app, CLOSED);
    expect(inert()).toEqual(['rail', 'mail', 'other']);
    expect(document.activeElement?.id).toBe('first');

    // The dialog's content changes: not one attribute is touched outside it.
    const touched: string[] = [];
    const observer = new MutationObserver((records) => touched.push(...records.map((r) => `${(r.target as Element).id}:${r.attributeName}`)));
    observer.observe(app, { attributes: true, subtree: true });
    document.querySelector('[role=dialog]')!.insertAdjacentHTML('beforeend', '<ul>' + '<li>ligne</li>'.repeat(150) + '</ul>');
    state = guardModal(app, state);
    await Promise.resolve();
    expect(touched).toEqual([]);
    observer.disconnect();

    // An element made inert by someone else is left as it is.
    document.getElementById('mail')!.removeAttribute('data-ql-inert');
    document.getElementById('box')!.innerHTML = '';
    state = guardModal(app, state);
    expect(state.open).toBe(false);
    expect(inert()).toEqual(['mail']);
    expect(document.activeElement).toBe(opener);
  });
});
