// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { morphInnerHtml } from './morph';
import { morphChangedRows } from './range';
import { balanced, commonPrefix, commonSuffix } from './strings';

let root: HTMLElement;
beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>';
  root = document.getElementById('app')!;
});

const list = (rows: Array<[string, string]>, head = 'Liste') =>
  `<h2>${head}</h2><ul>${rows.map(([k, t]) => `<li data-key="${k}"><b>${t}</b></li>`).join('')}</ul><p>fin</p>`;

const base: Array<[string, string]> = [['a', '1'], ['b', '2'], ['c', '3'], ['d', '4'], ['e', '5']];

describe('strings', () => {
  it('finds the common ends across chunk borders', () => {
    const a = 'x'.repeat(9000) + 'A' + 'y'.repeat(5000);
    const b = 'x'.repeat(9000) + 'BB' + 'y'.repeat(5000);
    expect(commonPrefix(a, b)).toBe(9000);
    expect(commonSuffix(a, b, 9000)).toBe(5000);
    expect(commonSuffix('aaa', 'aaaa', 3)).toBe(0);
  });
  it.each([
    ['<li><b>x</b><br><img src="y"></li>', true],
    ['<li><b>x</li>', false],
    ['<li>x', false],
    ['<li><!-- c --></li>', false],
  ])('balanced(%s) is %s', (markup, ok) => expect(balanced(markup)).toBe(ok));
});

describe('changed rows only', () => {
  const many = Array.from({ length: 40 }, (_, i): [string, string] => [`r${i}`, `${i}`]);
  it.each([
    ['one row changed', base, base.map(([k, t]): [string, string] => [k, k === 'c' ? 'trois' : t]), 'e'],
    ['one row inserted', base, [...base.slice(0, 2), ['x', 'neuf'], ...base.slice(2)] as Array<[string, string]>, 'e'],
    ['one row removed', base, base.filter(([k]) => k !== 'c'), 'e'],
    ['two rows swapped', base, [base[0]!, base[2]!, base[1]!, base[3]!, base[4]!], 'e'],
    ['the first row changed', base, [['a', 'un'], ...base.slice(1)] as Array<[string, string]>, 'e'],
    ['rows changed here and there over most of a long list', many, many.map(([k, t], i): [string, string] => [k, i % 8 === 0 || i === 37 ? `${t} lu` : t]), 'r4'],
  ])('%s: same result as a full morph, rows outside untouched', (_name, old, rows, outside) => {
    const before = list(old);
    root.innerHTML = before;
    const [first, last] = [root.querySelector('li')!, root.querySelector('li:last-child')!];
    const untouched = root.querySelector(`[data-key="${outside}"]`)!;
    untouched.setAttribute('data-outside', '');
    expect(morphChangedRows(root, before, list(rows))).toBe(true);
    expect([root.querySelector('li'), root.querySelector('li:last-child')]).toEqual([first, last]);
    expect(untouched.hasAttribute('data-outside')).toBe(true);
    untouched.removeAttribute('data-outside');
    const reference = document.createElement('div');
    reference.innerHTML = before;
    morphInnerHtml(reference, list(rows));
    expect(root.innerHTML).toBe(reference.innerHTML);
  });

  it.each([
    ['a change outside the rows', list(base, 'Autre')],
    ['a change in the last row', list([...base.slice(0, 4), ['e', 'cinq']])],
    ['an unbalanced row', list(base).replace('<b>3</b>', '<b>3')],
  ])('declines %s and touches nothing', (_name, next) => {
    const before = list(base);
    root.innerHTML = before;
    const snapshot = root.innerHTML;
    const declined = !morphChangedRows(root, before, next);
    expect(declined).toBe(true);
    expect(root.innerHTML).toBe(snapshot);
  });

  it.each([
    ['rows moved far apart', (rows: Array<[string, string]>) => [rows[39]!, ...rows.slice(1, 39), rows[0]!]],
    ['most rows changed', (rows: Array<[string, string]>) => rows.map(([k, t]): [string, string] => [k, `${t} lu`])],
  ])('declines a long stretch with %s and touches nothing', (_name, change) => {
    const before = list(many);
    root.innerHTML = before;
    const snapshot = root.innerHTML;
    expect(morphChangedRows(root, before, list(change(many)))).toBe(false);
    expect(root.innerHTML).toBe(snapshot);
  });

  it('declines when the rows around the change are not unique in the document', () => {
    const before = list(base).replace('data-key="a"', 'data-key="c"');
    root.innerHTML = before;
    expect(morphChangedRows(root, before, before.replace('<b>3</b>', '<b>trois</b>'))).toBe(false);
  });

  it('finds rows whose keys need escaping', () => {
    const keyed = (t: string) => `<ul><li data-key="a&quot;]x">1</li><li data-key="b\\&amp;">${t}</li><li data-key="c d">3</li></ul>`;
    root.innerHTML = keyed('2');
    const middle = root.querySelectorAll('li')[1];
    expect(morphChangedRows(root, keyed('2'), keyed('deux'))).toBe(true);
    expect(root.querySelectorAll('li')[1]).toBe(middle);
    expect(middle!.textContent).toBe('deux');
  });
});
