// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { NOTICE_SELECTOR, startInlineStyleApplier, startListArrowKeys, startLiveAnnouncements } from './index';

let app: HTMLElement;
beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>';
  app = document.getElementById('app')!;
});
const settle = async () => { for (let i = 0; i < 3; i += 1) await Promise.resolve(); await new Promise((r) => setTimeout(r, 0)); };

describe('inline style applier', () => {
  it('applies accepted values through the style object and drops the rest', async () => {
    app.innerHTML = '<div id="a" data-inline-style="{&quot;--agenda-top&quot;:&quot;calc(var(--x) * 2)&quot;,&quot;color&quot;:&quot;red&quot;,&quot;left&quot;:&quot;url(x)&quot;}"></div>';
    const stop = startInlineStyleApplier(document.documentElement);
    const a = document.getElementById('a')!;
    expect(a.style.getPropertyValue('--agenda-top')).toBe('calc(var(--x) * 2)');
    expect(a.style.getPropertyValue('color')).toBe('');
    expect(a.style.getPropertyValue('left')).toBe('');
    expect(a.hasAttribute('data-inline-style')).toBe(false);
    app.insertAdjacentHTML('beforeend', '<p id="b" data-inline-style="{&quot;top&quot;:&quot;12px&quot;}"></p>');
    a.setAttribute('data-inline-style', '["not", "an object"]');
    await settle();
    expect(document.getElementById('b')!.style.getPropertyValue('top')).toBe('12px');
    expect(a.hasAttribute('data-inline-style')).toBe(false);
    stop();
  });
});

describe('notices', () => {
  it.each([
    ['<p data-role="save-notice">x</p>', true],
    ['<p data-role="send-error" role="alert">x</p>', true],
    ['<p data-role="send-error">x</p>', false],
    ['<p data-role="import-rejection">x</p>', true],
    ['<p data-role="auth-error" role="alert">x</p>', false],
    ['<p data-role="ai-notice" data-ai-notice="1">x</p>', false],
  ])('%s is a bubble: %s', (markup, bubble) => {
    app.innerHTML = markup;
    expect(app.firstElementChild!.matches(NOTICE_SELECTOR)).toBe(bubble);
  });
});

describe('live announcements', () => {
  it('announces only new texts after the first pass, alerts assertively', async () => {
    const announce = vi.fn();
    app.innerHTML = '<p role="status">Prêt</p><p role="alert"></p>';
    startLiveAnnouncements(app, { announce });
    expect(app.querySelector('[role="status"]')!.getAttribute('aria-live')).toBe('off');
    app.querySelector('[role="alert"]')!.textContent = 'Envoi refusé';
    app.insertAdjacentHTML('beforeend', '<p role="status">Enregistré<button>x</button></p><p role="status" hidden>caché</p>');
    await settle();
    expect(announce.mock.calls).toEqual([['Envoi refusé', 'assertive'], ['Enregistré', 'polite']]);
  });
});

describe('list arrow keys', () => {
  it('opens the next contact and focuses it again after the redraw', async () => {
    app.innerHTML = ['c1', 'c2', 'c3'].map((id) => `<button data-action="contacts.select" data-contact-id="${id}">${id}</button>`).join('');
    startListArrowKeys(app);
    const opened: string[] = [];
    app.addEventListener('click', (e) => {
      const id = (e.target as Element).getAttribute('data-contact-id')!;
      opened.push(id);
      app.innerHTML = app.innerHTML; // the redraw replaces every button
    });
    const first = app.querySelector('button')!;
    first.focus();
    first.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', bubbles: true, cancelable: true }));
    await new Promise((r) => setTimeout(r, 50));
    expect(opened).toEqual(['c2']);
    expect(document.activeElement!.getAttribute('data-contact-id')).toBe('c2');
  });
});
