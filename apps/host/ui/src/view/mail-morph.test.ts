// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { mailMorph } from './mail-morph';

let app: HTMLElement;
beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>';
  app = document.getElementById('app')!;
});

const rows = (ids: string[]) => `<ul data-role="messages-pane-scroll">${ids.map((id) => `<li data-component="message-row" data-message-id="${id}">${id}</li>`).join('')}</ul>`;

describe('mail morph', () => {
  it('keeps rows, lets vanished ones leave as ghosts and marks a few new ones entering', () => {
    vi.useFakeTimers();
    const before = rows(['a', 'b&c', 'd']);
    mailMorph(app, null, before, true);
    const a = app.querySelector('[data-message-id="a"]');
    mailMorph(app, before, rows(['n', 'a', 'd']), true);
    expect(app.querySelector('[data-message-id="a"]')).toBe(a);
    const items = [...app.querySelectorAll('li')];
    expect(items.map((li) => [li.getAttribute('data-message-id'), li.getAttribute('data-motion')])).toEqual([
      ['n', 'enter'], ['a', null], [null, 'leave'], ['d', null],
    ]);
    const leaving = items[2]!;
    expect(leaving.getAttribute('aria-hidden')).toBe('true');
    expect(leaving.textContent).toBe('b&c');
    vi.advanceTimersByTime(400);
    expect(leaving.isConnected).toBe(false);
    vi.useRealTimers();
  });

  it('gives rows scrolled out of or into a virtualised list no motion; a removed row still leaves', () => {
    const slice = (from: number, to: number, skip = -1) => `<ul data-role="messages-pane-scroll">${Array.from({ length: to - from + 1 }, (_, k) => from + k)
      .filter((i) => i !== skip).map((i) => `<li data-component="message-row" data-message-id="r${i}" aria-rowindex="${i}">${i}</li>`).join('')}</ul>`;
    const first = slice(1, 10);
    mailMorph(app, null, first, true);
    const scrolled = slice(3, 12);
    mailMorph(app, first, scrolled, true);
    expect([...app.querySelectorAll('li')].map((li) => li.getAttribute('data-motion')).filter(Boolean)).toEqual([]);
    mailMorph(app, scrolled, slice(3, 12, 6), true);
    expect([...app.querySelectorAll('[data-motion="leave"]')].map((li) => li.textContent)).toEqual(['6']);
  });

  // A composer opened while the last one still flies off: the ghost is no part of the new drawing,
  // and going at its time it takes nothing of the new form with it.
  it('draws a form opened while the last one leaves as a ghost anew, and keeps it once the ghost goes', () => {
    vi.useFakeTimers();
    const form = (mode: string) => `<form data-form="compose" data-mode="${mode}"><input name="to"><div contenteditable="true" data-name="bodyHtml"></div></form>`;
    mailMorph(app, null, form('new'), true);
    const first = app.querySelector('form')!;
    mailMorph(app, form('new'), '', true);
    expect(first.getAttribute('data-motion')).toBe('send');
    mailMorph(app, '', form('reply'), true);
    const reply = app.querySelector('form[data-mode="reply"]:not([data-motion])');
    expect(reply).not.toBeNull();
    expect(reply).not.toBe(first);
    vi.advanceTimersByTime(400);
    expect(first.isConnected).toBe(false);
    expect(reply!.isConnected).toBe(true);
    expect([...app.children]).toEqual([reply]);
    vi.useRealTimers();
  });

  it('adds no ghost and no mark without motion', () => {
    const before = rows(['a', 'b']);
    mailMorph(app, null, before, false);
    mailMorph(app, before, rows(['c', 'a']), false);
    expect([...app.querySelectorAll('li')].map((li) => li.outerHTML)).toEqual([
      '<li data-component="message-row" data-message-id="c">c</li>',
      '<li data-component="message-row" data-message-id="a">a</li>',
    ]);
  });

  it('keeps a selection in the compose body across a write of the form', () => {
    const form = (spell: string) => `<form data-form="compose"><p>${spell}</p><div contenteditable="true" data-name="bodyHtml" spellcheck="${spell}"><div>ligne</div></div></form>`;
    mailMorph(app, null, form('true'), false);
    const body = app.querySelector<HTMLElement>('[data-name=bodyHtml]')!;
    body.focus();
    const word = document.createRange();
    word.selectNodeContents(body.querySelector('div')!);
    getSelection()!.removeAllRanges();
    getSelection()!.addRange(word);
    mailMorph(app, form('true'), form('false'), false);
    expect(app.querySelector('[data-name=bodyHtml]')).toBe(body);
    expect(getSelection()!.toString()).toBe('ligne');
  });

  it('puts the caret back in a compose field whose value the write rewrote', () => {
    const form = (value: string) => `<form data-form="compose"><input name="subject" value="${value}"></form>`;
    mailMorph(app, null, form('Bonjour'), false);
    const input = app.querySelector('input')!;
    input.focus();
    input.value = 'Bonjour à tous';
    input.setSelectionRange(4, 4);
    mailMorph(app, form('Bonjour'), form('Bonjour à vous'), false);
    const now = app.querySelector('input')!;
    expect([now, now.value, document.activeElement, now.selectionStart]).toEqual([input, 'Bonjour à vous', input, 4]);
  });
});
