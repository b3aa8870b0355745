import { describe, expect, it } from 'vitest';
import { attrs, decodeEscaped, escapeHtml, html, inlineStyle, isAllowedStyleValue, parseInlineStyle } from './index';

describe('escaping', () => {
  it('escapes the four characters, ampersand first, and leaves the single quote', () => {
    expect(escapeHtml(`&lt; <a href="x">'</a>`)).toBe(`&amp;lt; &lt;a href=&quot;x&quot;&gt;'&lt;/a&gt;`);
    expect(decodeEscaped('&amp;lt; &quot;&#39;&gt;')).toBe(`&lt; "'>`);
  });

  it('escapes every interpolation except safe HTML', () => {
    const subject = '<img src=x onerror="alert(1)">';
    const inner = html`<b>${subject}</b>`;
    const out = html`<li title="${subject}">${inner}${[html`<i>1</i>`, '<2>']}${null}${false}${0}</li>`;
    expect(out.html).toBe(
      '<li title="&lt;img src=x onerror=&quot;alert(1)&quot;&gt;"><b>&lt;img src=x onerror=&quot;alert(1)&quot;&gt;</b><i>1</i>&lt;2&gt;0</li>',
    );
  });

  it('refuses a look-alike object as safe HTML', () => {
    const fake = { html: '<script>x</script>', toString: () => '<script>x</script>' } as unknown as string;
    expect(html`${fake}`.html).toBe('&lt;script&gt;x&lt;/script&gt;');
  });

  it('writes attributes quoted and drops style and event handlers', () => {
    expect(attrs({ 'data-id': 'a"b', disabled: true, hidden: false, style: 'color:red', onclick: 'x', 'bad name': 'y' }).html).toBe(
      ' data-id="a&quot;b" disabled',
    );
  });
});

describe('inline style allow-list', () => {
  it.each([
    ['calc(var(--x) + 2px)', true],
    ['CALC(1px)', true],
    ['rgb(1, 2, 3)', true],
    ['12px', true],
    ['url(https://x)', false],
    ['(1px)', false],
    ['calc(1px + expression(2))', false],
    ['', false],
  ])('%s → %s', (value, ok) => {
    expect(isAllowedStyleValue(value)).toBe(ok);
  });

  it('drops refused entries and writes nothing when none is left', () => {
    const out = inlineStyle({ left: 'calc(var(--a) * 2)', color: 'red', top: 'url(x)' });
    expect(out.html).toBe(' data-inline-style="{&quot;left&quot;:&quot;calc(var(--a) * 2)&quot;}"');
    expect(inlineStyle({ color: 'red' }).html).toBe('');
    expect(inlineStyle({ 'background-color': 5 as unknown as string }).html).toBe('');
  });

  it('parses only plain objects', () => {
    expect(parseInlineStyle('{"--agenda-top":"12px","color":"red"}')).toEqual([['--agenda-top', '12px']]);
    expect(parseInlineStyle('["left","1px"]')).toEqual([]);
    expect(parseInlineStyle('not json')).toEqual([]);
  });
});
