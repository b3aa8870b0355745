// @vitest-environment happy-dom
// The modal guard: everything beside an open dialog inert, left alone while the dialog changes
// (so the engine does not restyle the page at each change), given back when it closes; the
// keyboard goes back to the control that opened the dialog, or to what stands in its place.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CLOSED, guardModal, startModalGuard } from './modal-guard';

beforeEach(() => {
  // happy-dom lays nothing out: every connected element outside a hidden one counts as having a box.
  vi.spyOn(HTMLElement.prototype, 'getClientRects').mockImplementation(function (this: HTMLElement) {
    return (this.isConnected && !this.closest('[hidden]') ? [{}] : []) as unknown as DOMRectList;
  });
  document.body.innerHTML = '<div id="app"><nav id="rail"><button id="opener">Ouvrir</button></nav><main id="mail"></main><div id="layer"><div id="box"></div><div id="other"></div></div></div>';
});
afterEach(() => vi.restoreAllMocks());

const inert = () => [...document.querySelectorAll('[inert]')].map((e) => e.id);
const settle = async () => {
  for (let i = 0; i < 3; i++) await Promise.resolve();
};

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

// A panel with its main region, a second hidden panel, and a layer for dialogs. Each dialog draws
// its first field focused, as the views' data-autofocus does, before the guard sees it.
const PAGE = `<div id="app"><nav><button data-action="app.panel" data-panel="contacts" aria-label="Contacts">Contacts</button></nav>
<main id="panel"><button data-action="contacts.new" aria-label="Nouveau">Nouveau</button>
<ul><li><button data-action="agenda.edit" data-event-id="e1" aria-label="Réunion">Réunion</button></li></ul></main>
<main id="elsewhere" hidden><button data-action="tasks.new">Tâche</button></main><div id="layer"></div></div>`;
const DIALOG = '<div role="dialog" aria-modal="true" data-role="editor"><input name="summary"><button data-action="cancel">Annuler</button></div>';
const CONFIRM = '<div role="alertdialog" aria-modal="true" data-role="confirm"><button data-action="keep">Garder</button></div>';
const q = (css: string) => document.querySelector<HTMLElement>(css)!;
const openDialog = (markup: string, where = '#layer') => {
  q(where).insertAdjacentHTML('beforeend', markup);
  q(where).lastElementChild!.querySelector<HTMLElement>('input, button')!.focus();
};
const closeDialog = (css: string) => q(css).remove();
const focused = () => {
  const a = document.activeElement;
  return a === document.body ? 'body' : a?.id ? `#${a.id}` : (a?.getAttribute('data-action') ?? a?.tagName.toLowerCase() ?? 'none');
};

/** The page with the guard running and the editor opened from `opener` (none: the body). */
async function editorOpenedFrom(opener: string | null): Promise<() => void> {
  document.body.innerHTML = PAGE;
  const stop = startModalGuard(q('#app'));
  if (opener) q(opener).focus();
  openDialog(DIALOG);
  await settle();
  return stop;
}

interface Case {
  readonly kind: string;
  readonly opener: string;
  /** What the page does while the dialog is open. */
  readonly meanwhile?: () => void;
  /** How the dialog closes (default: removed from the page). */
  readonly close?: () => void;
  readonly lands: string;
}

const CASES: readonly Case[] = [
  { kind: 'the opener is still there', opener: '[data-action="contacts.new"]', lands: 'contacts.new' },
  {
    kind: 'the opener was redrawn (same selector)',
    opener: '[data-action="contacts.new"]',
    meanwhile: () => q('[data-action="contacts.new"]').replaceWith(q('[data-action="contacts.new"]').cloneNode(true)),
    lands: 'contacts.new',
  },
  {
    kind: 'a row redrawn under the same selector',
    opener: '[data-event-id="e1"]',
    meanwhile: () => (q('ul').innerHTML = '<li><button data-action="agenda.edit" data-event-id="e1" aria-label="Réunion">Réunion</button></li>'),
    lands: 'agenda.edit',
  },
  {
    kind: 'a row redrawn with another label (same action and identifier)',
    opener: '[data-event-id="e1"]',
    meanwhile: () => (q('ul').innerHTML = '<li><button data-action="agenda.edit" data-event-id="e1" aria-label="Réunion déplacée">Réunion déplacée</button></li>'),
    lands: 'agenda.edit',
  },
  { kind: 'the opener was removed', opener: '[data-event-id="e1"]', meanwhile: () => q('ul').replaceChildren(), lands: '#panel' },
  {
    kind: 'the opener removed with its row: the next row’s control',
    opener: '[data-event-id="e1"]',
    meanwhile: () => {
      q('ul').insertAdjacentHTML('beforeend', '<li><button id="e2" data-action="agenda.edit" data-event-id="e2" aria-label="Garde">Garde</button></li>');
      q('ul > li').remove();
    },
    lands: '#e2',
  },
  {
    kind: 'the opener is disabled',
    opener: '[data-action="contacts.new"]',
    meanwhile: () => q('[data-action="contacts.new"]').setAttribute('disabled', ''),
    lands: '#panel',
  },
  {
    kind: 'the opener’s panel was hidden (another panel shown)',
    opener: '[data-action="contacts.new"]',
    meanwhile: () => {
      q('#panel').hidden = true;
      q('#elsewhere').hidden = false;
    },
    lands: '#elsewhere',
  },
  {
    kind: 'the dialog hidden rather than removed',
    opener: '[data-action="contacts.new"]',
    close: () => (q('[data-role="editor"]').hidden = true),
    lands: 'contacts.new',
  },
];

describe('focus given back by the guard', () => {
  it.each(CASES)('$kind', async ({ opener, meanwhile, close, lands }) => {
    const stop = await editorOpenedFrom(opener);
    expect(q('[data-role="editor"]').contains(document.activeElement)).toBe(true);
    expect(q('#panel').inert).toBe(true);
    meanwhile?.();
    await settle();
    (close ?? (() => closeDialog('[data-role="editor"]')))();
    await settle();
    expect(focused()).toBe(lands);
    expect(document.querySelectorAll('[inert]').length).toBe(0);
    stop();
  });

  it('a dialog opened from another returns to it, and the first returns to the page', async () => {
    const stop = await editorOpenedFrom('[data-action="contacts.new"]');
    q('[data-role="editor"] [data-action="cancel"]').focus();
    openDialog(CONFIRM, '[data-role="editor"]');
    await settle();
    expect(focused()).toBe('keep');
    expect(q('[data-role="editor"] input').inert).toBe(true);
    closeDialog('[data-role="confirm"]');
    await settle();
    expect(focused()).toBe('cancel');
    expect(q('[data-role="editor"] input').inert).toBe(false);

    // Asked again by a key, the redraw that draws the question moving the focus to the editor's
    // field; the editor redrawn as the question goes: the button's stand-in takes the keyboard.
    q('[data-role="editor"] [data-action="cancel"]').focus();
    q('[data-role="editor"] [data-action="cancel"]').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    q('[data-role="editor"]').insertAdjacentHTML('beforeend', CONFIRM);
    q('[data-role="editor"] input').focus();
    await settle();
    expect(focused()).toBe('keep');
    closeDialog('[data-role="confirm"]');
    q('[data-role="editor"]').innerHTML = '<input name="summary"><button data-action="cancel">Annuler</button>';
    await settle();
    expect(focused()).toBe('cancel');

    // The redraw that asks makes the button into the question's own (a morph reuses elements).
    const button = q('[data-role="editor"] [data-action="cancel"]');
    button.focus();
    button.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    q('[data-role="editor"]').insertAdjacentHTML('beforeend', '<div role="alertdialog" aria-modal="true" data-role="confirm"></div>');
    button.setAttribute('data-action', 'keep');
    q('[data-role="confirm"]').append(button);
    q('[data-role="editor"]').insertAdjacentHTML('afterbegin', '<button data-action="cancel">Annuler</button>');
    await settle();
    expect(focused()).toBe('keep');
    closeDialog('[data-role="confirm"]');
    await settle();
    expect(focused()).toBe('cancel');

    closeDialog('[data-role="editor"]');
    await settle();
    expect(focused()).toBe('contacts.new');
    stop();
  });

  it('a dialog that replaces another in one redraw keeps the first one’s opener', async () => {
    const stop = await editorOpenedFrom('[data-action="contacts.new"]');
    q('#layer').innerHTML = CONFIRM;
    q('[data-action="keep"]').focus();
    await settle();
    closeDialog('[data-role="confirm"]');
    await settle();
    expect(focused()).toBe('contacts.new');
    stop();
  });

  it('a dialog opened with the focus on the body gives the keyboard to the main region, never the body', async () => {
    const stop = await editorOpenedFrom(null);
    closeDialog('[data-role="editor"]');
    await settle();
    expect(focused()).toBe('#panel');
    expect(q('#panel').getAttribute('tabindex')).toBe('-1');
    stop();
  });
});
