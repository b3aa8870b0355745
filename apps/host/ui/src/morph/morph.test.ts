// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { morphInnerHtml } from './morph';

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

  it('replaces an unfocused field so that it shows the model value', () => {
    root.innerHTML = '<form><input name="q" value="a"></form>';
    const input = root.querySelector('input')!;
    input.value = 'typed';
    morphInnerHtml(root, '<form><input name="q" value="a"></form>');
    expect(root.querySelector('input')).not.toBe(input);
    expect(root.querySelector('input')!.value).toBe('a');
  });

  it('keeps a focused field whose model value equals what was typed', () => {
    root.innerHTML = '<form><input name="q" value=""></form>';
    const input = root.querySelector('input')!;
    input.focus();
    input.value = 'abc';
    morphInnerHtml(root, '<form><input name="q" value="abc" class="dirty"></form>');
    expect(root.querySelector('input')).toBe(input);
    expect(input.className).toBe('dirty');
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
