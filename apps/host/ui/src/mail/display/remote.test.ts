import { describe, expect, it } from 'vitest';
import { blockRemoteContent, blockTrackers, MAX_SRCDOC_DEPTH } from './remote';

// Each vector: the body, the count of neutralised elements, and a fragment that must remain
// (or must be gone) in the blocked body.
const VECTORS: ReadonlyArray<[string, string, number, RegExp, RegExp?]> = [
  ['image', '<img src="http://t.test/a.png">', 1, /data-quillane-blocked-src="http:\/\/t\.test\/a\.png"/],
  ['protocol-relative image', '<img src="//t.test/a.png">', 1, /data-quillane-blocked-src/],
  ['data image kept', '<img src="data:image/png;base64,AAAA">', 0, /<img src="data:image\/png;base64,AAAA">/],
  ['relative image kept', '<img src="cid:part1">', 0, /<img src="cid:part1">/],
  ['backslashes and references', '<img src="ht&#x09;tp:\\\\t.test/a">', 1, /data-quillane-blocked-src/],
  ['upper-case name, slash separator', '<IMG/SRC=HTTPS://t.test/a>', 1, /data-quillane-blocked-SRC=HTTPS:\/\/t\.test\/a/],
  ['every duplicate attribute', '<img src="http://a.test/1" src="http://b.test/2">', 1, /^(?!.*\ssrc=).*$/s],
  ['srcset candidate', '<img srcset="a.png 1x, https://t.test/b.png 2x">', 1, /data-quillane-blocked-srcset/],
  ['picture source', '<picture><source srcset="https://t.test/a.webp"><img src="a.png"></picture>', 1, /data-quillane-blocked-srcset/],
  ['video poster and source', '<video poster="https://t.test/p.jpg"><source src="https://t.test/v.mp4"></video>', 2, /data-quillane-blocked-poster/],
  ['audio', '<audio src="https://t.test/a.mp3"></audio>', 1, /data-quillane-blocked-src/],
  ['iframe', '<iframe src="https://t.test/"></iframe>', 1, /data-quillane-blocked-src/],
  ['frame data document', '<iframe src="data:text/html;base64,PHNjcmlwdD4="></iframe>', 1, /data-quillane-blocked-src/],
  ['object svg data', '<object data="data:image/svg+xml,<svg/>"></object>', 1, /data-quillane-blocked-data/],
  ['embed', '<embed src="https://t.test/x.swf">', 1, /data-quillane-blocked-src/],
  ['input image', '<input type="image" src="https://t.test/b.png">', 1, /data-quillane-blocked-src/],
  ['track', '<video><track src="https://t.test/s.vtt"></video>', 1, /data-quillane-blocked-src/],
  ['svg image href', '<svg><image href="https://t.test/i.png" xlink:href="https://t.test/j.png"/></svg>', 1, /data-quillane-blocked-xlink:href/],
  ['svg use', '<svg><use href="https://t.test/s.svg#a"/></svg>', 1, /data-quillane-blocked-href/],
  ['svg feImage', '<svg><filter><feImage xlink:href="https://t.test/f.png"/></filter></svg>', 1, /data-quillane-blocked-xlink:href/],
  ['svg animation of an address', '<svg><image><set attributeName="href" to="https://t.test/i.png"/><animate attributeName="href" values="a.png;//t.test/b.png"/></image></svg>', 2, /data-quillane-blocked-to.*data-quillane-blocked-values/s],
  ['style sheet link', '<link rel="stylesheet" href="https://t.test/s.css">', 1, /data-quillane-blocked-href/],
  ['preload image set', '<link rel="preload" as="image" imagesrcset="https://t.test/a.png 1x">', 1, /data-quillane-blocked-imagesrcset/],
  ['background attribute', '<table background="https://t.test/bg.png"><tr><td>x</td></tr></table>', 1, /data-quillane-blocked-background/],
  ['base', '<base href="https://t.test/">', 1, /data-quillane-blocked-href/],
  ['meta refresh', '<meta http-equiv="refresh" content="0; url=https://t.test/">', 1, /data-quillane-blocked-http-equiv="refresh" data-quillane-blocked-content/],
  ['meta refresh, relative target kept', '<meta http-equiv="refresh" content="5">', 0, /<meta http-equiv="refresh" content="5">/],
  ['referrer meta and attribute, not counted', '<meta name="referrer" content="unsafe-url"><a referrerpolicy="unsafe-url">x</a>', 0, /data-quillane-blocked-name="referrer".*data-quillane-blocked-referrerpolicy/s],
  ['style attribute url', '<div style="background:url(https://t.test/a.png)">x</div>', 1, /url\(\) \/\* bloqué par QUILLANE : https:\/\/t\.test\/a\.png \*\//],
  ['style attribute with references', '<div style="background:u&#114;l(&quot;https://t.test/a.png&quot;)">x</div>', 1, /bloqué par QUILLANE : https:\/\/t\.test\/a\.png/],
  ['escaped url keyword in a style sheet', '<style>p{background:\\75 rl(https://t.test/a.png)}</style>', 1, /url\(\) \/\* bloqué/],
  ['escapes inside the address', '<style>p{background:url("\\68 ttps://t.test/a.png")}</style>', 1, /bloqué par QUILLANE : https:\/\/t\.test/],
  ['import with a comment before the quote', '<style>@import/* x */"https://t.test/s.css";</style>', 1, /@import\/\* x \*\/url\(\) \/\* bloqué/],
  ['import of a relative sheet kept', '<style>@import "local.css";</style>', 0, /@import "local\.css"/],
  ['image-set', '<style>p{background:image-set("https://t.test/a.png" 1x, "b.png" 2x)}</style>', 1, /image-set\(url\(\) \/\* bloqué par QUILLANE : https:\/\/t\.test\/a\.png \*\/ 1x, "b\.png" 2x\)/],
  ['-webkit-image-set', '<style>p{background:-webkit-image-set("//t.test/a.png" 1x)}</style>', 1, /-webkit-image-set\(url\(\)/],
  ['comment end inside the address', '<style>p{background:url("https://t.test/a*/b")}</style>', 1, /https:\/\/t\.test\/a\*\u2215b \*\//],
  ['address that would end the style sheet', '<style>p{background:url("https://t.test/\\3c/style\\3e")}</style>', 1, /%3C\/style%3E/],
  ['tag hidden from the raw-text reading (svg style)', '<svg><style><img src="https://t.test/a.png"></style></svg>', 1, /data-quillane-blocked-src/],
  ['tag hidden from the markup reading (title)', '<title><a title="</title><img src=https://t.test/a.png>">', 1, /<img data-quillane-blocked-src=https:\/\/t\.test\/a\.png>/],
  ['comment that ends early', '<!--><img src="https://t.test/a.png">-->', 1, /data-quillane-blocked-src/],
  ['unterminated tag at the end', '<p>x</p><img src="https://t.test/a.png" ', 0, /^<p>x<\/p>$/],
  ['blocked image with alt', '<img src="https://t.test/a.png" alt="Logo <b>">', 1, /<span data-quillane-blocked-alt>Logo &lt;b&gt;<\/span>/],
  ['text that looks like a tag stays', '<p>a &lt;img src="https://t.test/a.png"&gt;</p>', 0, /&lt;img src="https:\/\/t\.test\/a\.png"&gt;/],
];

describe('remote content blocking', () => {
  it.each(VECTORS)('%s', (_name, body, count, kept, gone) => {
    const result = blockRemoteContent(body);
    expect(result.blockedCount).toBe(count);
    expect(result.html).toMatch(kept);
    if (gone) expect(result.html).not.toMatch(gone);
    // Blocking what is blocked changes nothing.
    expect(blockRemoteContent(result.html)).toEqual({ html: result.html, blockedCount: 0 });
  });

  it('blocks nested srcdoc documents, and neutralises one past the depth whole', () => {
    let body = '<img src="https://t.test/deep.png">';
    for (let i = 0; i < MAX_SRCDOC_DEPTH + 1; i += 1) body = `<iframe srcdoc="${body.replace(/&/g, '&amp;').replace(/"/g, '&quot;')}"></iframe>`;
    const result = blockRemoteContent(body);
    expect(result.blockedCount).toBe(1);
    expect(result.html).toContain('data-quillane-blocked-srcdoc');
    const shallow = blockRemoteContent('<iframe srcdoc="&lt;img src=&quot;https://t.test/a.png&quot;&gt;"></iframe>');
    expect(shallow.blockedCount).toBe(1);
    expect(shallow.html).toBe('<iframe srcdoc="&lt;img data-quillane-blocked-src=&quot;https://t.test/a.png&quot;&gt;"></iframe>');
  });
});

describe('tracker blocking', () => {
  it('blocks a tiny image and lists its host; a normal image stays', () => {
    const result = blockTrackers('<img src="https://news.example/logo.png" width="300"><img src="https://pix.example/p.gif" width="1" height="1">');
    expect(result.trackers).toEqual(['pix.example']);
    expect(result.html).toContain('<img src="https://news.example/logo.png" width="300">');
    expect(result.html).toContain('data-quillane-blocked-src="https://pix.example/p.gif"');
  });

  it.each([
    ['tracking service subdomain', '<img src="https://eu1.list-manage.com/x.png">', ['eu1.list-manage.com']],
    ['open-pixel path', '<img src="https://mail.shop.test/track/open?id=3">', ['mail.shop.test']],
    ['open.php at the end', '<img src="https://shop.test/e/open.php">', ['shop.test']],
    ['hidden by style', '<img src="https://shop.test/a.png" style="display:none">', ['shop.test']],
    ['zero opacity', '<img src="https://shop.test/b.png" style="opacity: 0">', ['shop.test']],
    ['tiny by style', '<img src="https://shop.test/c.png" style="max-width:1px;max-height:1px">', ['shop.test']],
    ['meta refresh', '<meta http-equiv="refresh" content="0;URL=\'https://go.test/\'">', ['go.test']],
    ['tracking service in CSS', '<div style="background:url(https://x.sendgrid.net/o.png)">x</div>', ['x.sendgrid.net']],
    ['a word that only looks like the path', '<img src="https://shop.test/reopen.png">', []],
    ['distinct hosts in order', '<img src="https://b.mjt.lu/1"><img src="https://a.mjt.lu/2"><img src="https://b.mjt.lu/3">', ['b.mjt.lu', 'a.mjt.lu']],
  ])('%s', (_name, body, hosts) => {
    expect(blockTrackers(body).trackers).toEqual(hosts);
  });

  it('still neutralises document data URLs in frames, and keeps the base', () => {
    const result = blockTrackers('<base href="https://shop.test/"><iframe src="data:text/html,<p>x"></iframe>');
    expect(result.html).toBe('<base href="https://shop.test/"><iframe data-quillane-blocked-src="data:text/html,<p>x"></iframe>');
  });
});
