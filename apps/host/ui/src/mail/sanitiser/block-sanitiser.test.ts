// @vitest-environment happy-dom
// Where a body is cut, and the block sanitiser against the whole pass over a series of edits; the
// same comparison runs on the engine's own parser with generated bodies in
// apps/host/ui/test/sanitiser-engine.test.ts.
import { describe, expect, it } from 'vitest';
import { createBlockSanitiser, sanitiseRichText, topLevelBlocks } from './index';

describe('top-level blocks', () => {
  it.each([
    ['paragraphs and a quote', '<p>a <b>b</b></p><div>c<br></div><blockquote><p>d</p>e<br>f</blockquote>', ['<p>a <b>b</b></p>', '<div>c<br></div>', '<blockquote><p>d</p>e<br>f</blockquote>']],
    ['text and inline before a block go with it, the tail stays', 'x<b>y</b><br><p>z</p>t<i>u</i>', ['x<b>y</b><br><p>z</p>', 't<i>u</i>']],
    ['lists, headings, rules and attributes', '<ul><li><span style="color: red">a</span><ol><li>b</li></ol></li></ul><h2>t</h2><hr><a href="https://x.test/?a=1&amp;b=&quot;2&quot;">l</a>',
      ['<ul><li><span style="color: red">a</span><ol><li>b</li></ol></li></ul>', '<h2>t</h2>', '<hr><a href="https://x.test/?a=1&amp;b=&quot;2&quot;">l</a>']],
    ['one block is one piece', '<p>a</p>', ['<p>a</p>']],
    ['no markup at all', 'a &lt; b', ['a &lt; b']],
  ])('cuts %s', (_name, input, pieces) => {
    expect(topLevelBlocks(input)).toEqual(pieces);
  });

  it.each([
    ['a block in a paragraph', '<p>a<div>b</div></p>'],
    ['a block in an inline element', '<b><p>a</p></b>'],
    ['a rule in a heading', '<h1>a<hr></h1>'],
    ['a link in a link', '<a href="https://a.test">a<b><a>b</a></b></a>'],
    ['a list item outside a list', '<div><li>a</li></div>'],
    ['a table', '<table><tbody><tr><td>a</td></tr></tbody></table>'],
    ['an element outside the list', '<p><font color="red">a</font></p>'],
    ['a comment', '<p>a</p><!-- b --><p>c</p>'],
    ['tags closed out of order', '<p><b><i>a</b></i></p>'],
    ['an element left open', '<p>a</p><div>b'],
    ['an end tag with nothing open', '<p>a</p></div>'],
    ['an end tag of a void element', '<p>a<br></br></p>'],
    ['a single-quoted or unquoted attribute', "<p title='a'>b</p>"],
    ['a self-closing slash', '<p>a<br/></p>'],
    ['a blank that the parser does not read as one', '<p\u00a0title="a">b</p>'],
    ['a stray angle bracket', '<p>a < b</p>'],
    ['a raw text element', '<p>a</p><style>p{}</style>'],
  ])('cleans whole a body with %s', (_name, input) => {
    expect(topLevelBlocks(input)).toBeNull();
  });
});

describe('block sanitiser', () => {
  const body = (blocks: string[]): string => blocks.join('');
  const long = Array.from({ length: 40 }, (_, i) => `<p>Paragraphe ${i} avec <b>gras</b> &amp; <a href="https://x.test/${i}" onclick="x()">lien</a></p>`);
  const quote = `<blockquote>${Array.from({ length: 50 }, (_, i) => `Ligne ${i}<br>`).join('')}</blockquote>`;

  it('gives the whole pass over a series of edits, never a stale block', () => {
    const clean = createBlockSanitiser();
    const edits: string[][] = [
      [...long, quote],
      // A letter added to one block, then another; a block removed, duplicated, moved.
      [...long.slice(0, 3), long[3]!.replace('avec', 'avecx'), ...long.slice(4), quote],
      [...long.slice(0, 3), long[3]!.replace('avec', 'avecxy'), ...long.slice(4), quote],
      [...long.slice(1), quote],
      [long[5]!, ...long, long[5]!, quote],
      [quote, ...long],
      // A piece the body cannot be cut into: cleaned whole, and the blocks known before are not kept.
      [...long, '<table><tr><td>t</td></tr></table>', quote],
      [...long, quote.replace('Ligne 7', '<script>x()</script>Ligne 7')],
      [...long, quote],
      // The character that joins one pass's blocks, written in the body or decoded from it.
      [...long, '<p>\uE000</p>', quote],
      [...long, '<p>&#xE000;</p>', quote],
      [...long, `<p><img alt="&#xE000;" src="data:image/png;base64,iVBORw0KGgo="></p>`, quote],
      [...long, quote],
    ];
    for (const blocks of edits) {
      const input = body(blocks);
      expect(clean(input).html).toBe(sanitiseRichText(input).html);
    }
  });

  it('cleans only the blocks it does not know', () => {
    const clean = createBlockSanitiser();
    const first = body([...long, quote]);
    clean(first);
    // The same blocks with a dangerous one added: the new one alone changes the output.
    const added = '<p onclick="x()">nouveau<script>x()</script></p>';
    const out = clean(body([...long.slice(0, 10), added, ...long.slice(10), quote])).html;
    expect(out).toBe(sanitiseRichText(body([...long.slice(0, 10), added, ...long.slice(10), quote])).html);
    expect(out).toContain('<p>nouveau</p>');
    expect(out).not.toMatch(/onclick|script/);
  });
});
