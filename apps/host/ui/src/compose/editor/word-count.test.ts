// @vitest-environment happy-dom
// The word count of a rich body, block by block, against the whole text counted at once, while
// the body is edited in the ways typing, commands and redraws do.
import { describe, expect, it } from 'vitest';
import { countBody, textModel } from './behaviours';
import { countText, type LineCounts } from './rules';

describe('word count of a rich body', () => {
  it('keeps the counts of the whole text through edits anywhere in the body', async () => {
    const editor = document.createElement('div');
    document.body.append(editor);
    editor.innerHTML = 'Bon<b>jour</b> à tous<br>ligne deux<p>Un <i>par</i>agraphe.</p><blockquote><div>cité</div><div>encore <b>cité</b></div></blockquote><ul><li>un</li><li>deux</li></ul>fin';
    const lines: LineCounts = new Map();
    const bodies = new WeakMap();
    const check = (): void => expect(countBody(editor, lines, bodies)).toEqual(countText(textModel(editor).text));
    check();
    const edits: Array<() => void> = [
      () => void (editor.querySelector('i')!.firstChild as Text).appendData('x y'),
      () => void editor.querySelector('blockquote div')!.append(document.createElement('br'), 'nouvelle ligne'),
      () => void editor.insertBefore(Object.assign(document.createElement('p'), { textContent: 'inséré au milieu' }), editor.querySelector('ul')),
      () => void editor.querySelector('li')!.remove(),
      () => void (editor.firstChild as Text).replaceData(0, 3, 'Salut '),
      () => void editor.querySelector('br')!.remove(),
      () => void editor.append(Object.assign(document.createElement('b'), { textContent: 'collé' })),
      () => void (editor.innerHTML = '<div>tout</div><div>réécrit</div>'),
    ];
    for (const edit of edits) {
      edit();
      check();
      // Also once the observer has seen the change on its own.
      await Promise.resolve();
      check();
    }
    editor.remove();
  });
});
