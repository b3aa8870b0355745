// @vitest-environment happy-dom
// Escape cancels the folder editor or the delete question, and the focus goes back to the tool
// that opened the form once the form is gone; a focus the user moved meanwhile is left alone.
import { describe, expect, it } from 'vitest';
import { attachFolderKeys } from './keys';

const TOOLS = '<button data-action="folder.new">Nouveau dossier</button><button data-action="folder.rename">Renommer</button><button data-action="folder.delete">Supprimer</button><button data-role="elsewhere">ailleurs</button>';
const EDITOR = '<form data-role="folder-editor"><input name="name"><button type="submit">Créer</button><button type="button" data-action="folder.cancel">Annuler</button></form>';

function setup(): { view: HTMLElement; q: (s: string) => HTMLElement } {
  document.body.innerHTML = '';
  const view = document.createElement('div');
  document.body.append(view);
  view.innerHTML = TOOLS;
  // The screen's own actions: the tools open the editor, its cancel closes it.
  view.addEventListener('click', (e) => {
    const action = (e.target as Element).closest('[data-action]')?.getAttribute('data-action');
    if (action === 'folder.new' || action === 'folder.rename') {
      view.insertAdjacentHTML('beforeend', EDITOR);
      view.querySelector<HTMLElement>('input[name=name]')!.focus();
    }
    if (action === 'folder.cancel') view.querySelector('[data-role=folder-editor]')!.remove();
  });
  attachFolderKeys(view);
  return { view, q: (s) => view.querySelector<HTMLElement>(s)! };
}
const settle = (): Promise<void> => new Promise((r) => setTimeout(r, 120));
const escape = (target: Element): KeyboardEvent => {
  const e = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
  target.dispatchEvent(e);
  return e;
};

describe('folder editor keys', () => {
  it.each(['folder.new', 'folder.rename'])('Escape in the editor opened by %s cancels it and focuses that tool again', async (tool) => {
    const { view, q } = setup();
    q(`[data-action="${tool}"]`).click();
    expect(escape(q('input[name=name]')).defaultPrevented).toBe(true);
    expect(view.querySelector('[data-role=folder-editor]')).toBeNull();
    await settle();
    expect(document.activeElement).toBe(q(`[data-action="${tool}"]`));
  });

  it.each([
    ['the page alone moved it', false, 'folder.rename'],
    ['the user pressed a key since', true, 'elsewhere'],
  ])('a focus put on another control after the form went: %s', async (_name, userKey, expected) => {
    const { q } = setup();
    q('[data-action="folder.rename"]').click();
    escape(q('input[name=name]'));
    // The page's rescue of the lost focus acts before the form's own follow-up.
    q('[data-role=elsewhere]').focus();
    if (userKey) q('[data-role=elsewhere]').dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true }));
    await settle();
    const active = document.activeElement;
    expect(active?.getAttribute('data-action') ?? active?.getAttribute('data-role')).toBe(expected);
  });

  it('leaves a focus the user moved, and Escape outside the editor alone', async () => {
    const { view, q } = setup();
    q('[data-action="folder.new"]').click();
    q('[data-role=elsewhere]').focus();
    q('[data-action="folder.cancel"]').click();
    await settle();
    expect(document.activeElement).toBe(q('[data-role=elsewhere]'));
    q('[data-action="folder.new"]').click();
    expect(escape(q('[data-role=elsewhere]')).defaultPrevented).toBe(false);
    expect(view.querySelector('[data-role=folder-editor]')).not.toBeNull();
  });
});
