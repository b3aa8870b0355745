// The blanks of the rich body, which is edited keeping them: markup going in is collapsed as a
// reader's view collapses it, and what was typed comes back with its breaks and runs of blanks.
import { describe, expect, it } from 'vitest';
import { collapseBlanks, keepTypedSpacing } from './spacing';

describe('blanks of the rich body', () => {
  it.each([
    ['source lines between blocks', '<div>\n  <p>Un</p>\n  <p>Deux</p>\n</div>\n', '<div><p>Un</p><p>Deux</p></div>'],
    ['runs inside a line', '<p>un  \n\t deux</p>', '<p>un deux</p>'],
    ['blanks opening a line, one ending it kept', '<p>  un <br>\n deux  </p>', '<p>un <br>deux </p>'],
    ['a blank across inline elements', '<p>un <b> deux</b> <i>trois </i> quatre</p>', '<p>un <b>deux</b> <i>trois</i> quatre</p>'],
    ['a blank before a link stays outside it', 'Cliquez <a href="https://x.invalid/a b">ici</a>.', 'Cliquez <a href="https://x.invalid/a b">ici</a>.'],
    ['preformatted text and styled blanks are kept', '<pre>  a\n   b</pre> x <span style="white-space: pre">  c  </span>', '<pre>  a\n   b</pre>x <span style="white-space: pre">  c  </span>'],
    ['blanks around an image', 'a <img src="data:image/png;base64,AA" alt=""> b', 'a <img src="data:image/png;base64,AA" alt=""> b'],
    ['no-break spaces are text', '<p>&nbsp; a&nbsp;</p>', '<p>&nbsp; a&nbsp;</p>'],
    ['a table of source lines', '<table>\n<tr>\n <td> a </td>\n</tr>\n</table>', '<table><tr><td>a </td></tr></table>'],
  ])('collapses %s', (_, input, out) => expect(collapseBlanks(input)).toBe(out));

  it.each([
    ['a typed line feed', '<p>un\ndeux</p>', '<p>un<br>deux</p>'],
    ['a run of blanks', '<p>un   deux</p>', '<p>un &nbsp;&nbsp;deux</p>'],
    ['a blank opening a line', '<div> un</div>un\n deux', '<div>&nbsp;un</div>un<br>&nbsp;deux'],
    ['preformatted text', '<pre>a\n  b</pre>', '<pre>a\n  b</pre>'],
    ['nothing to keep', '<p class="a  b">un deux</p>', '<p class="a  b">un deux</p>'],
  ])('keeps %s', (_, input, out) => expect(keepTypedSpacing(input)).toBe(out));

  it('changes nothing in markup that went through both', () => {
    const body = '<p>Bonjour,</p>\n<blockquote>\n  <p>Le texte <b>cité</b>\n  ici.</p>\n</blockquote><pre> x  y</pre>';
    const once = keepTypedSpacing(collapseBlanks(body));
    expect(keepTypedSpacing(collapseBlanks(once))).toBe(once);
    expect(once).toBe('<p>Bonjour,</p><blockquote><p>Le texte <b>cité</b> ici.</p></blockquote><pre> x  y</pre>');
  });
});
