// Remote blocking against an independent reading: generated tag soup full of remote references
// is blocked, then read back by parse5 (the HTML parsing algorithm, foreign content included);
// no element of that tree may keep an absolute address in a resource attribute, and no style
// may keep a remote url().
import fc from 'fast-check';
import { parse } from 'parse5';
import { describe, expect, it } from 'vitest';
import { blockRemoteContent } from './remote';
import { isAbsoluteUrl, isDocumentDataUrl, normaliseUrl, srcsetUrls } from './url';

const URLS = ['https://t.test/a.png', '//t.test/b', 'HTTP:\\\\t.test/c', 'ht&#x09;tp://t.test/d', 'data:image/png;base64,AA', 'cid:x', 'data:text/html,x'];
const TAGS = ['img', 'image', 'source', 'video', 'audio', 'iframe', 'embed', 'object', 'input', 'link', 'use', 'feImage', 'svg', 'math', 'style', 'title',
  'textarea', 'noscript', 'table', 'td', 'p', 'a', 'base', 'meta', 'template', 'xmp', 'plaintext', 'select', 'foreignObject', 'desc'];
const ATTRS = ['src', 'srcset', 'href', 'xlink:href', 'data', 'poster', 'background', 'style', 'title', 'alt', 'imagesrcset'];

const attribute = fc.tuple(fc.constantFrom(...ATTRS), fc.constantFrom(...URLS), fc.constantFrom('"', "'", '')).map(([name, url, q]) =>
  name === 'style' ? `style=${q}background:url(${url})${q}` : `${name}=${q}${url}${q}`);
const piece = fc.oneof(
  fc.tuple(fc.constantFrom(...TAGS), fc.array(attribute, { maxLength: 3 }), fc.constantFrom('>', '/>', ' >')).map(([t, a, end]) => `<${t} ${a.join(' ')}${end}`),
  fc.constantFrom(...TAGS).map((t) => `</${t}>`),
  fc.constantFrom('<!--', '-->', '"', "'", 'x', ' ', '<', '@import "https://t.test/s.css";', 'p{background:url(//t.test/e)}', '<![CDATA[', ']]>'),
);
const soup = fc.array(piece, { minLength: 1, maxLength: 30 }).map((parts) => parts.join(''));

const RESOURCE: Readonly<Record<string, readonly string[]>> = {
  img: ['src', 'srcset'], source: ['src', 'srcset'], video: ['src', 'poster'], audio: ['src'], iframe: ['src'], frame: ['src'], embed: ['src'],
  input: ['src'], track: ['src'], object: ['data'], image: ['src', 'srcset', 'href', 'xlink:href'], use: ['href', 'xlink:href'],
  feimage: ['href', 'xlink:href'], link: ['href', 'imagesrcset'], base: ['href'],
};

interface Node { nodeName: string; tagName?: string; attrs?: Array<{ name: string; prefix?: string; value: string }>; childNodes?: Node[]; value?: string; content?: Node }

/** What parse5 still finds remote in a blocked document. */
function remoteLeft(html: string): string[] {
  const left: string[] = [];
  const stack: Node[] = [parse(`<!doctype html><html><head></head><body>${html}</body></html>`) as unknown as Node];
  while (stack.length > 0) {
    const node = stack.pop()!;
    const name = node.tagName?.toLowerCase();
    if (name !== undefined) {
      for (const a of node.attrs ?? []) {
        const attr = (a.prefix ? `${a.prefix}:${a.name}` : a.name).toLowerCase();
        const urls = (attr.endsWith('srcset') ? srcsetUrls(a.value) : [a.value]).map(normaliseUrl);
        if ((RESOURCE[name] ?? []).includes(attr) && urls.some((u) => isAbsoluteUrl(u) || (['iframe', 'object', 'embed'].includes(name) && isDocumentDataUrl(u)))) left.push(`${name} ${attr}=${a.value}`);
        if (attr === 'background' && isAbsoluteUrl(normaliseUrl(a.value))) left.push(`${name} background`);
        if (attr === 'style' && /url\(\s*['"]?\s*(?:https?:|\/\/|[\\/]{2})/i.test(a.value)) left.push(`${name} style=${a.value}`);
      }
      if (name === 'style') {
        const text = (node.childNodes ?? []).map((c) => c.value ?? '').join('');
        if (/url\(\s*['"]?\s*(?:https?:|\/\/|[\\/]{2})|@import\s*['"]\s*(?:https?:|\/\/)/i.test(text)) left.push(`style ${text}`);
      }
    }
    stack.push(...(node.childNodes ?? []));
    if (node.content) stack.push(node.content);
  }
  return left;
}

describe('remote blocking read back by parse5', () => {
  it('the reading finds what an unblocked body would fetch', () => {
    expect(remoteLeft('<img src="https://t.test/a.png"><svg><image xlink:href="//t.test/i"/><style>p{background:url(//t.test/x)}</style></svg><td background=//t.test/b>')).toHaveLength(3);
  });

  it('leaves no remote reference in generated soup, and blocks nothing more on a second pass', () => {
    fc.assert(fc.property(soup, (html) => {
      const once = blockRemoteContent(html);
      expect(remoteLeft(once.html)).toEqual([]);
      expect(blockRemoteContent(once.html)).toEqual({ html: once.html, blockedCount: 0 });
    }), { numRuns: 600, seed: 4242 });
  });
});
