// @vitest-environment happy-dom
// The rules on happy-dom's parser; the engine's own parser runs the same rules and generated
// hostile inputs in apps/host/ui/test/sanitiser-engine.test.ts.
import { describe, expect, it } from 'vitest';
import { readColour, reduceStyle, sanitiseRichText } from './index';

const clean = (input: string): string => sanitiseRichText(input).html;
const PNG = 'data:image/png;base64,iVBORw0KGgo=';

describe('strict sanitiser', () => {
  it.each([
    ['a signature with a script and an onclick keeps its text and formatting',
      '<p onclick="steal()"><b>Dr Martin</b><script>steal()</script> — <i>Cabinet</i></p>', '<p><b>Dr Martin</b> — <i>Cabinet</i></p>'],
    ['dangerous subtrees go whole', '<svg><a href="https://x.test">s</a></svg><select><option>o</option></select><style>p{}</style>t', 't'],
    ['other elements are unwrapped', '<font color="red"><center>x</center></font><button>y</button>', 'xy'],
    ['links keep only http(s) and mailto', '<a href=" java\tscript:alert(1)">a</a><a href="HTTPS://ok.test/?a=1&b=2" target="_blank" title="t">b</a><a href="mailto:a@b.test">c</a>',
      '<a>a</a><a href="HTTPS://ok.test/?a=1&amp;b=2">b</a><a href="mailto:a@b.test">c</a>'],
    ['images only as Base64 data, with their alt', `<img src="https://x.test/a.png" alt="a"><img src="${PNG}" alt="logo" onerror="x" width="9"><img src="data:image/svg+xml;base64,PHN2Zz4=">`,
      `<img src="${PNG}" alt="logo">`],
    ['cells keep short spans', '<table><tr><td colspan="2" rowspan="1234">a</td></tr></table>', '<table><tbody><tr><td colspan="2">a</td></tr></tbody></table>'],
    ['comments and declarations are dropped', '<!-- x --><?php y ?><p>z</p>', '<p>z</p>'],
    ['text is escaped', '<p>1 &lt; 2 &amp; "3"</p>', '<p>1 &lt; 2 &amp; &quot;3&quot;</p>'],
    ['a block inside a paragraph makes it a div', '<p><button><div>x</div></button></p>', '<div><div>x</div></div>'],
    ['table parts outside their places', '<table><caption>cap</caption><tr><td>a</td></tr></table>', 'cap<table><tbody><tr><td>a</td></tr></tbody></table>'],
  ])('%s', (_name, input, output) => {
    expect(clean(input)).toBe(output);
    expect(clean(output)).toBe(output);
  });

  it('survives deep nesting without exhausting the stack', () => {
    const deep = '<div>'.repeat(20000) + 'x' + '</div>'.repeat(20000);
    expect(clean(deep)).toContain('x');
  });
});

describe('style allow-list', () => {
  it.each([
    ['p', 'color: #333; background-color: #fff; font-size: large', 'color: #333; background-color: #fff; font-size: large'],
    ['p', 'color: #fafafa', null],
    ['p', 'background-color: rgb(10, 10, 10)', null],
    ['p', 'background-color: rgba(0,0,0,0)', 'background-color: rgba(0, 0, 0, 0)'],
    ['p', 'color: white', null],
    ['p', 'color: rebeccapurple', 'color: rebeccapurple'],
    ['p', 'color: red; color: blue', 'color: red'],
    ['span', 'font-family: "Times New Roman", serif', "font-family: 'times new roman', serif"],
    ['span', 'font-family: Comic Sans MS', null],
    ['span', 'text-align: center', null],
    ['td', 'text-align: center; border: 1px solid #000; padding: 2px 4px', 'text-align: center; border: 1px solid #000; padding: 2px 4px'],
    ['blockquote', 'margin-left: 80px', 'margin-left: 80px'],
    ['li', 'margin-left: 40px', null],
    ['div', 'margin-left: 50px', null],
    ['table', 'border-collapse: collapse', 'border-collapse: collapse'],
    ['p', 'background-color: red !important', null],
    ['p', 'color: red; background: url(https://x.test/a)', 'color: red'],
    ['p', 'color: expression(alert(1))', null],
    ['p', 'col\\6fr: red', null],
    ['p', 'position: fixed; top: 0', null],
  ])('%s { %s }', (element, style, kept) => {
    expect(reduceStyle(element, style)).toBe(kept);
  });

  it('knows the luminance of hex, rgb with alpha, black and white only', () => {
    expect(readColour('#000')?.luminance).toBe(0);
    expect(readColour('#ffffff')?.luminance).toBeCloseTo(1);
    expect(readColour('#ffffff00')?.luminance).toBeNull();
    expect(readColour('navy')?.luminance).toBeNull();
    expect(readColour('rgb(300, 0, 0)')).toBeNull();
  });
});
