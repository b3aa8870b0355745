// Hostile HTML for the sanitiser's engine test and its benchmark: classic mutation-XSS inputs and
// a generator of tag soup made of dangerous pieces.
import fc from 'fast-check';

// Inputs known to turn into markup on a second parse, or to hide markup from a first one.
export const CLASSIC = [
  '<img src=x onerror=alert(1)>',
  '<svg><p><style><img src=x onerror=alert(1)></style></p></svg>',
  '<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>',
  '<math><mtext><h1><a><h6></a></h6><mglyph><svg><mtext><style><a title="</style><img src onerror=alert(1)>">',
  '<form><math><mtext></form><form><mglyph><style></math><img src onerror=alert(1)>',
  '<noscript><p title="</noscript><img src=x onerror=alert(1)>">',
  '<svg></p><style><a id="</style><img src=1 onerror=alert(1)>">',
  '<a href="jav&#x09;ascript:alert(1)">x</a><a href="&#106;avascript:alert(1)">y</a><a href=" javascript:alert(1)">z</a>',
  '<a href="data:text/html,<script>alert(1)</script>">d</a><img src="data:image/svg+xml;base64,PHN2ZyBvbmxvYWQ9YWxlcnQoMSk+">',
  '<table><td><style><img src=x onerror=alert(1)></style></td></table>',
  '<!--<img src="--><img src=x onerror=alert(1)//">',
  '<![CDATA[><img src=x onerror=alert(1)>]]>',
  '<xmp><p title="</xmp><img src=x onerror=alert(1)>"></xmp>',
  '<textarea><img src=x onerror=alert(1)></textarea>',
  '<template><img src=x onerror=alert(1)></template><p>ok</p>',
  '<select><option><img src=x onerror=alert(1)></select>',
  '<p style="background:url(javascript:alert(1));color:red;behavior:url(x.htc)">s</p>',
  '<div style="color: red; position: fixed; width: expression(alert(1))">s</div>',
  '<p><button><div>block in a paragraph</div></button></p>',
  '<a href="https://a.test"><button><a href="https://b.test">nested</a></button></a>',
  '<h1><button><h2>heading in heading</h2></button></h1><ul><li><button><li>item in item</li></button></li></ul>',
  '<table><caption>c</caption><colgroup><col></colgroup><tr><form><td>a</td></form></tr>text<br></table>',
  '<pre>\n\nleading</pre><pre>\nx</pre>',
  '<iframe srcdoc="<img src=x onerror=alert(1)>"></iframe><object data="x"></object><embed src="x">',
  '<base href="javascript:alert(1)//"><a href="/x">rel</a>',
  '<div>'.repeat(600) + 'deep' + '</div>'.repeat(600),
];

// Pieces for generated inputs: tags of every kind, hostile attributes, quotes left open.
const TAGS = ['a', 'b', 'p', 'div', 'table', 'tr', 'td', 'th', 'tbody', 'li', 'ul', 'ol', 'h1', 'h2', 'pre', 'img', 'span', 'svg', 'math', 'mtext', 'mglyph',
  'style', 'script', 'noscript', 'title', 'textarea', 'xmp', 'template', 'select', 'option', 'form', 'button', 'caption', 'font', 'iframe', 'object', 'foreignObject', 'desc', 'annotation-xml', 'br', 'hr', 'blockquote', 'code', 'image', 'frameset', 'plaintext'];
const ATTRIBUTES = ['onerror=alert(1)', 'onclick="x()"', 'href="javascript:alert(1)"', 'href="https://a.test/?a=1&b=2"', 'href=mailto:a@b.test', 'src="x"',
  'src="data:image/png;base64,iVBORw0KGgo="', 'src="data:image/svg+xml;base64,PHN2Zz4="', 'style="color:red;background:url(x)"', 'style="text-align:center;margin-left:40px"',
  'style="color:#fff;background-color:#000"', 'title="</style><img src=x onerror=alert(1)>"', "alt='<b>'", 'colspan=2', 'encoding="text/html"', 'xlink:href="javascript:alert(1)"', 'id="x"', 'class="gmail_quote"'];
const TEXTS = ['x', ' ', '\n', '&lt;', '&amp;', '&#x3c;img src=x onerror=alert(1)&#x3e;', '<', '>', '"', "'", '<!--', '-->', '<![CDATA[', ']]>', '</', '/>', '&', 'é'];

const piece = fc.oneof(
  fc.tuple(fc.constantFrom(...TAGS), fc.array(fc.constantFrom(...ATTRIBUTES), { maxLength: 3 }), fc.boolean()).map(([t, a, self]) => `<${t}${a.map((x) => ` ${x}`).join('')}${self ? '/' : ''}>`),
  fc.constantFrom(...TAGS).map((t) => `</${t}>`),
  fc.constantFrom(...TEXTS),
);
export const hostileInput = fc.array(piece, { minLength: 1, maxLength: 40 }).map((parts) => parts.join(''));


// Bodies as an editor's serialisation writes them: top-level blocks of elements nested at random
// (mostly as the block sanitiser cuts them, sometimes not: a block in a paragraph, a link in a
// link, a table, an element it does not know), attributes in double quotes, text with references.
const EDITOR_TEXTS = ['mot', ' ', '  ', '\n', '\r\n', '&amp;', '&lt;b&gt;', '&nbsp;', '&#xE000;', 'é', '"', "'", '>', '1234 5678'];
const EDITOR_ATTRIBUTES = ['style="color: red"', 'style="margin-left: 40px; position: fixed"', 'href="https://a.test/?a=1&amp;b=2"', 'href="javascript:x()"',
  'onclick="x()"', 'title="&quot;&lt;/p&gt;"', 'src="data:image/png;base64,iVBORw0KGgo="', 'alt="a&amp;b"', 'colspan="2"', 'class="q"'];
const INLINE_TAGS = ['a', 'b', 'i', 'u', 's', 'em', 'strong', 'span', 'code', 'sub', 'sup', 'strike', 'font'];
const BLOCK_TAGS = ['p', 'div', 'blockquote', 'h1', 'h2', 'h4', 'pre', 'ul', 'ol', 'li', 'table', 'td'];
const VOID_TAGS = ['br', 'img', 'hr'];

const editorTag = (name: string, attributes: string[], inner: string): string =>
  `<${name}${attributes.map((a) => ` ${a}`).join('')}>${VOID_TAGS.includes(name) ? '' : `${inner}</${name}>`}`;

const { node: editorNode } = fc.letrec<{ node: string; children: string }>((tie) => ({
  node: fc.oneof(
    { weight: 3, arbitrary: fc.constantFrom(...EDITOR_TEXTS) },
    { weight: 2, arbitrary: fc.tuple(fc.constantFrom(...INLINE_TAGS, ...INLINE_TAGS, ...VOID_TAGS), fc.array(fc.constantFrom(...EDITOR_ATTRIBUTES), { maxLength: 2 }), tie('children')).map(([n, a, c]) => editorTag(n, a, c)) },
    { weight: 1, arbitrary: fc.tuple(fc.constantFrom(...BLOCK_TAGS), fc.array(fc.constantFrom(...EDITOR_ATTRIBUTES), { maxLength: 2 }), tie('children')).map(([n, a, c]) => editorTag(n, a, c)) },
  ),
  children: fc.array(tie('node'), { maxLength: 4, depthIdentifier: 'editor' }).map((parts) => parts.join('')),
}));

// A top-level block: a paragraph, a line, a quote or a list around generated content.
const editorBlock = fc.tuple(fc.constantFrom('p', 'div', 'blockquote', 'ul', 'h2', 'pre'), fc.array(fc.constantFrom(...EDITOR_ATTRIBUTES), { maxLength: 1 }), fc.array(editorNode, { maxLength: 4 }))
  .map(([name, a, c]) => (name === 'ul' ? editorTag('ul', a, c.map((x) => `<li>${x}</li>`).join('')) : editorTag(name, a, c.join(''))));
export const editorBody = fc.array(fc.oneof({ weight: 4, arbitrary: editorBlock }, { weight: 1, arbitrary: editorNode }), { minLength: 2, maxLength: 12 }).map((parts) => parts.join(''));
