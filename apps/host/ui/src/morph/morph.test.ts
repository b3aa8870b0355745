// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { morphInnerHtml } from './morph';
import { noteSecretRead } from './quirks';

let root: HTMLElement;
beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>';
  root = document.getElementById('app')!;
});

const rows = (keys: string[], extra = '') => `<ul>${keys.map((k) => `<li data-key="${k}"${extra}>${k}</li>`).join('')}</ul>`;

describe('morph', () => {
  it('keeps live elements, syncs attributes and texts, removes the surplus', () => {
    root.innerHTML = '<p class="a" title="t">one</p><span>two</span><i>three</i>';
    const p = root.firstElementChild!;
    morphInnerHtml(root, '<p class="b">uno</p><span>two</span>');
    expect(root.firstElementChild).toBe(p);
    expect(root.innerHTML).toBe('<p class="b">uno</p><span>two</span>');
  });

  it.each([
    ['reversed', ['a', 'b', 'c', 'd'], ['d', 'c', 'b', 'a']],
    ['one removed', ['a', 'b', 'c', 'd'], ['a', 'c', 'd']],
    ['one inserted', ['a', 'b', 'c'], ['a', 'x', 'b', 'c']],
    ['first moved last', ['a', 'b', 'c', 'd'], ['b', 'c', 'd', 'a']],
    ['last moved first', ['a', 'b', 'c', 'd'], ['d', 'a', 'b', 'c']],
    ['all replaced', ['a', 'b'], ['y', 'z']],
  ])('keeps keyed rows by identity: %s', (_name, before, after) => {
    root.innerHTML = rows(before);
    const old = new Map([...root.querySelectorAll('li')].map((li) => [li.dataset.key, li]));
    morphInnerHtml(root, rows(after));
    const now = [...root.querySelectorAll('li')];
    expect(now.map((li) => li.dataset.key)).toEqual(after);
    for (const li of now) if (old.has(li.dataset.key)) expect(li).toBe(old.get(li.dataset.key));
  });

  it('leaves an element marked data-morph-keep as the page left it while its view draws it the same', () => {
    const form = (status: string, label = 'Lien') => `<form><p>${status}</p><div data-morph-keep class="bar"><div data-role="panel" hidden><input data-role="url"></div><button aria-pressed="false">${label}</button></div></form>`;
    morphInnerHtml(root, form('brouillon'));
    const bar = root.querySelector('.bar')!;
    const panel = root.querySelector<HTMLElement>('[data-role=panel]')!;
    const url = root.querySelector<HTMLInputElement>('[data-role=url]')!;
    // What the page's behaviours do to it: a panel opened, an address typed, a button pressed.
    panel.hidden = false;
    url.focus();
    url.value = 'exemple.fr';
    root.querySelector('button')!.setAttribute('aria-pressed', 'true');
    morphInnerHtml(root, form('brouillon enregistré'));
    expect(root.querySelector('p')!.textContent).toBe('brouillon enregistré');
    expect(root.querySelector('.bar')).toBe(bar);
    expect([panel.hidden, url.isConnected, url.value, document.activeElement]).toEqual([false, true, 'exemple.fr', url]);
    expect(root.querySelector('button')!.getAttribute('aria-pressed')).toBe('true');
    // Drawn otherwise (another language), it follows its view again.
    morphInnerHtml(root, form('brouillon enregistré', 'Link'));
    expect(root.querySelector('button')!.outerHTML).toBe('<button aria-pressed="false">Link</button>');
    expect(root.querySelector<HTMLElement>('[data-role=panel]')!.hidden).toBe(true);
  });

  it('keys message rows by their message id', () => {
    const row = (id: string, t: string) => `<li data-component="message-row" data-message-id="${id}">${t}</li>`;
    root.innerHTML = `<ul>${row('m1', 'a')}${row('m2', 'b')}</ul>`;
    const m2 = root.querySelector('[data-message-id="m2"]');
    morphInnerHtml(root, `<ul>${row('m2', 'B')}${row('m1', 'a')}</ul>`);
    expect(root.querySelector('li')).toBe(m2);
    expect(m2!.textContent).toBe('B');
  });

  // Each case: the form as drawn, what the user (or a behaviour) does to it, the form drawn again,
  // and what the fields must show then. A drawing that is merely older than the typing never undoes
  // it; a drawing that moved a value (a model reset, a value a command set) shows it.
  type Case = [string, string, (root: HTMLElement) => void, string, (root: HTMLElement) => unknown, unknown];
  const field = <T extends Element = HTMLInputElement>(root: HTMLElement, selector = 'input') => root.querySelector(selector) as unknown as T;
  const type = (selector: string, value: string) => (root: HTMLElement) => {
    field<HTMLInputElement>(root, selector).value = value;
  };
  const checked = (root: HTMLElement) => [...root.querySelectorAll('input')].map((i) => i.checked);
  const cases: Case[] = [
    ['a field typed in, drawn as before', '<form><p>1</p><input name="q" value=""></form>', type('input', 'typed'), '<form><p>2</p><input name="q" value=""></form>', (r) => field(r).value, 'typed'],
    ['a field typed in, drawn with a changed attribute', '<form><input name="q" value="a"></form>', type('input', 'typed'), '<form><input name="q" value="a" aria-invalid="true"></form>', (r) => [field(r).value, field(r).getAttribute('aria-invalid')], ['typed', 'true']],
    ['a field whose value the model moved', '<form><input name="q" value="a"></form>', type('input', 'typed'), '<form><input name="q" value="b"></form>', (r) => field(r).value, 'b'],
    ['a field the model clears after a send', '<form><input name="q" value="envoyé"></form>', () => undefined, '<form><input name="q" value=""></form>', (r) => field(r).value, ''],
    ['a password shown as text', '<form><input type="password" name="p" value=""></form>', type('input', 'secret'), '<form><input type="text" name="p" value=""></form>', (r) => [field(r).type, field(r).value], ['text', 'secret']],
    ['another field at the same place', '<form><input name="email" value=""></form>', type('input', 'a@b.fr'), '<form><input name="password" value=""></form>', (r) => [field(r).name, field(r).value], ['password', '']],
    ['a text area typed in, drawn as before', '<form><p>1</p><textarea name="t">old</textarea></form>', type('textarea', 'typed'), '<form><p>2</p><textarea name="t">old</textarea></form>', (r) => field<HTMLTextAreaElement>(r, 'textarea').value, 'typed'],
    ['a text area the model rewrote', '<form><textarea name="t">old</textarea></form>', type('textarea', 'typed'), '<form><textarea name="t">new</textarea></form>', (r) => field<HTMLTextAreaElement>(r, 'textarea').value, 'new'],
    ['a box ticked, drawn as before', '<form><p>1</p><input type="checkbox" name="a"><input type="checkbox" name="b" checked></form>', (r) => r.querySelectorAll('input').forEach((i) => (i.checked = !i.checked)), '<form><p>2</p><input type="checkbox" name="a"><input type="checkbox" name="b" checked></form>', checked, [true, false]],
    ['a box the model ticked', '<form><input type="checkbox" name="a"><input type="checkbox" name="b"></form>', (r) => (field(r).checked = true), '<form><input type="checkbox" name="a"><input type="checkbox" name="b" checked></form>', checked, [true, true]],
    ['a radio chosen, drawn as before', '<form><input type="radio" name="r" value="a" checked><input type="radio" name="r" value="b"><input type="radio" name="r" value="c"></form>', (r) => (field(r, '[value=b]').checked = true), '<form><input type="radio" name="r" value="a" checked><input type="radio" name="r" value="b"><input type="radio" name="r" value="c"></form>', checked, [false, true, false]],
    ['a radio the model moved', '<form><input type="radio" name="r" value="a" checked><input type="radio" name="r" value="b"><input type="radio" name="r" value="c"></form>', (r) => (field(r, '[value=b]').checked = true), '<form><input type="radio" name="r" value="a"><input type="radio" name="r" value="b"><input type="radio" name="r" value="c" checked></form>', checked, [false, false, true]],
    ['a choice made, its options drawn anew', '<form><select name="s"><option value="a" selected>A</option><option value="b">B</option></select></form>', type('select', 'b'), '<form><select name="s"><option value="a" selected>Ah</option><option value="b">Bé</option><option value="c">C</option></select></form>', (r) => field<HTMLSelectElement>(r, 'select').value, 'b'],
    ['a choice the model moved', '<form><select name="s"><option value="a" selected>A</option><option value="b">B</option><option value="c">C</option></select></form>', type('select', 'b'), '<form><select name="s"><option value="a">A</option><option value="b">B</option><option value="c" selected>C</option></select></form>', (r) => field<HTMLSelectElement>(r, 'select').value, 'c'],
    ['a choice whose option is gone', '<form><select name="s"><option value="a" selected>A</option><option value="b">B</option></select></form>', type('select', 'b'), '<form><select name="s"><option value="a" selected>A</option><option value="c">C</option></select></form>', (r) => field<HTMLSelectElement>(r, 'select').value, 'a'],
    ['a hidden field a behaviour wrote, drawn as before', '<form><p>1</p><input type="hidden" name="h" value="drawn"></form>', type('input', 'written'), '<form><p>2</p><input type="hidden" name="h" value="drawn"></form>', (r) => field(r).value, 'written'],
    ['a hidden field the model moved', '<form><input type="hidden" name="h" value="drawn"></form>', type('input', 'written'), '<form><input type="hidden" name="h" value="moved"></form>', (r) => field(r).value, 'moved'],
    ['an editable region written in, drawn as before', '<form><p>1</p><div contenteditable="true" data-name="b"><p>drawn</p></div></form>', (r) => (r.querySelector('[data-name=b]')!.innerHTML = '<p>written</p>'), '<form><p>2</p><div contenteditable="true" data-name="b"><p>drawn</p></div></form>', (r) => r.querySelector('[data-name=b]')!.innerHTML, '<p>written</p>'],
    ['an editable region the model rewrote', '<form><div contenteditable="true" data-name="b"><p>drawn</p></div></form>', (r) => (r.querySelector('[data-name=b]')!.innerHTML = '<p>written</p>'), '<form><div contenteditable="true" data-name="b"><p>new</p></div></form>', (r) => r.querySelector('[data-name=b]')!.innerHTML, '<p>new</p>'],
    ['a form whose model rewrote its fields, drawn as before with a new revision', '<form data-revision="1"><label><input name="q" value=""></label><input type="checkbox" name="c"><select name="s"><option value="a">A</option><option value="b">B</option></select><div contenteditable="true" data-name="b"></div></form>',
      (r) => {
        field(r).value = 'typed';
        field(r, '[type=checkbox]').checked = true;
        field<HTMLSelectElement>(r, 'select').value = 'b';
        r.querySelector('[data-name=b]')!.textContent = 'written';
      },
      '<form data-revision="2"><label><input name="q" value=""></label><input type="checkbox" name="c"><select name="s"><option value="a">A</option><option value="b">B</option></select><div contenteditable="true" data-name="b"></div></form>',
      (r) => [field(r).value, field(r, '[type=checkbox]').checked, field<HTMLSelectElement>(r, 'select').value, r.querySelector('[data-name=b]')!.textContent], ['', false, 'a', '']],
    ['a password a handler read, drawn as before', '<form><p>1</p><label><input type="password" name="p" value=""></label></form>', (r) => { field(r).value = 'secret'; noteSecretRead(field(r)); }, '<form><p>2</p><label><input type="password" name="p" value=""></label></form>', (r) => field(r).value, ''],
    ['a password a handler read, typed again before the drawing', '<form><p>1</p><input type="password" name="p" value=""></form>', (r) => { field(r).value = 'wrong'; noteSecretRead(field(r)); field(r).value = 'right'; }, '<form><p>2</p><input type="password" name="p" value=""></form>', (r) => field(r).value, 'right'],
    ['a field drawn with a new revision of its own', '<form><input name="q" value="" data-revision="1"><input name="r" value=""></form>', (r) => r.querySelectorAll('input').forEach((i) => (i.value = 'typed')), '<form><input name="q" value="" data-revision="2"><input name="r" value=""></form>', (r) => [...r.querySelectorAll('input')].map((i) => i.value), ['', 'typed']],
    ['a form drawn with a new key', '<form data-key="add:1"><input name="tag" value=""></form>', type('input', 'urgent'), '<form data-key="add:2"><input name="tag" value=""></form>', (r) => field(r).value, ''],
  ];

  it.each(cases)('form controls after a redraw: %s', (_name, before, act, after, read, expected) => {
    morphInnerHtml(root, before);
    const controls = [...root.querySelectorAll('input,textarea,select,[contenteditable]')];
    act(root);
    morphInnerHtml(root, after);
    expect(read(root)).toEqual(expected);
    // The same field keeps its node (and the caret and input method state with it).
    const same = !/another field|new key/.test(_name);
    const now = [...root.querySelectorAll('input,textarea,select,[contenteditable]')];
    expect(now.every((el, i) => (el === controls[i]) === same)).toBe(true);
  });

  it('keeps the focus and the caret in a field typed in while the form is drawn again', () => {
    morphInnerHtml(root, '<form><output>Brouillon</output><input name="q" value=""></form>');
    const input = field(root);
    input.focus();
    input.value = 'Bonjour';
    input.setSelectionRange(3, 3);
    morphInnerHtml(root, '<form><output>Enregistré</output><input name="q" value=""></form>');
    expect([field(root), document.activeElement, input.value, input.selectionStart]).toEqual([input, input, 'Bonjour', 3]);
  });

  it('keeps a focused editable region untouched', () => {
    root.innerHTML = '<div contenteditable="true" data-name="body"><p id="x">draft</p></div>';
    const p = document.getElementById('x')!;
    (root.firstElementChild as HTMLElement).focus();
    morphInnerHtml(root, '<div contenteditable="true" data-name="body"><p>other</p></div>');
    expect(root.querySelector('p')).toBe(p);
  });

  it('keeps the live content of an element drawn with data-keep-content, and follows its attributes', () => {
    root.innerHTML = '<form><div contenteditable="true" data-role="b"><p id="x">typed</p></div><textarea name="t">old</textarea><i>a</i></form>';
    const p = document.getElementById('x')!;
    const area = root.querySelector('textarea')!;
    area.value = 'typed too';
    morphInnerHtml(root, '<form><div contenteditable="true" data-role="b" data-keep-content aria-label="Corps"></div><textarea name="t" data-keep-content></textarea><i>b</i></form>');
    expect(root.querySelector('p')).toBe(p);
    expect(root.querySelector('[data-role=b]')!.getAttribute('aria-label')).toBe('Corps');
    expect(root.querySelector('textarea')).toBe(area);
    expect(area.value).toBe('typed too');
    expect(root.querySelector('i')!.textContent).toBe('b');
    // Drawn with its content again, the element shows it.
    morphInnerHtml(root, '<form><div contenteditable="true" data-role="b"><p>new</p></div><textarea name="t">new</textarea><i>b</i></form>');
    expect(root.querySelector('[data-role=b]')!.innerHTML).toBe('<p>new</p>');
    expect(root.querySelector('[data-role=b]')!.hasAttribute('data-keep-content')).toBe(false);
    expect(root.querySelector('textarea')!.value).toBe('new');
  });

  it('keeps an open menu only when the new markup asks for it', () => {
    root.innerHTML = '<details data-keep-open><summary>m</summary></details><details><summary>n</summary></details>';
    root.querySelectorAll('details').forEach((d) => d.setAttribute('open', ''));
    morphInnerHtml(root, '<details data-keep-open><summary>m</summary></details><details><summary>n</summary></details>');
    const [kept, closed] = [...root.querySelectorAll('details')];
    expect(kept!.hasAttribute('open')).toBe(true);
    expect(closed!.hasAttribute('open')).toBe(false);
  });

  it.each(['data-keep-open', 'data-persist-key="options"'])('a details drawn with %s follows its markup until the user toggles it', (mark) => {
    const draw = (open: boolean, label = 'Options') => morphInnerHtml(root, `<details ${mark}${open ? ' open' : ''}><summary>${label}</summary></details><details><summary>n</summary></details>`);
    draw(false);
    const [details, plain] = [...root.querySelectorAll('details')];
    draw(true);
    expect(details!.open).toBe(true);
    draw(false);
    expect(details!.open).toBe(false);
    // Opened by the user: no redraw closes it, nor opens a plain details the markup draws closed.
    details!.open = true;
    plain!.open = true;
    draw(false, 'Réglages');
    expect([details!.open, plain!.open]).toEqual([true, false]);
    // Closed again by the user while the markup asks for it open: closed it stays.
    draw(true);
    details!.open = false;
    draw(true);
    expect(details!.open).toBe(false);
    expect(root.querySelector('details')).toBe(details);
  });

  it('shows a hostile subject as text', () => {
    root.innerHTML = '<p>x</p>';
    morphInnerHtml(root, '<p>&lt;img src=x onerror=&quot;alert(1)&quot;&gt;</p>');
    expect(root.querySelector('img')).toBeNull();
    expect(root.textContent).toBe('<img src=x onerror="alert(1)">');
  });
});
