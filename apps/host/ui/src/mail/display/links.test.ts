import { describe, expect, it } from 'vitest';
import { cleanLinks, LINK_MARKER, markLinksForFrame, removeTrackingParameters } from './links';
import { decodeReferences, normaliseUrl } from './url';

describe('URL normalisation', () => {
  it.each([
    ['  java&#x09;script&colon;x  ', 'javascript:x'],
    ['http:\\\\evil.test/a', 'http://evil.test/a'],
    ['HTTPS:/evil.test', 'HTTPS://evil.test'],
    ['\\\\evil.test/a', '//evil.test/a'],
    ['h\nt\ttp://a.test/&amp;b', 'http://a.test/&b'],
    ['&#x110000;x&#0;', 'x\ufffd'],
  ])('%j → %j', (raw, url) => {
    expect(normaliseUrl(raw)).toBe(url);
  });

  it('keeps unknown named references as written', () => {
    expect(decodeReferences('&eacute;&lt;&#233;')).toBe('&eacute;<é');
  });
});

describe('link cleaning', () => {
  it.each([
    ['https://s.test/p?utm_source=x&amp;id=3&amp;fbclid=y#top', 'https://s.test/p?id=3#top'],
    ['https://s.test/p?a=1&UTM_Medium=m&b=2', 'https://s.test/p?a=1&b=2'],
    ['https://s.test/p?gclid=1&mc_eid=2#f', 'https://s.test/p#f'],
    ['https://s.test/p?utmost=1', 'https://s.test/p?utmost=1'],
    ['mailto:a@b.test?utm_source=x', 'mailto:a@b.test?utm_source=x'],
  ])('%s', (url, cleaned) => {
    expect(removeTrackingParameters(url)).toBe(cleaned);
  });

  it('rewrites only the tags that change, and neutralises an absolute ping', () => {
    expect(cleanLinks('<a href="https://s.test/?id=1">a</a>')).toBe('<a href="https://s.test/?id=1">a</a>');
    expect(cleanLinks('<a href="https://s.test/?utm_x=1&amp;id=1" ping="https://p.test/">a</a><area href="https://s.test/?fbclid=2">'))
      .toBe('<a href="https://s.test/?id=1" data-quillane-blocked-ping="https://p.test/">a</a><area href="https://s.test/">');
  });
});

describe('links marked for the frame', () => {
  const body = '<a href="https://bank.test/a b" target="_blank" download title="x">Banque</a><svg><a xlink:href="http://s.test/">s</a></svg>';

  it('without clicks: the address goes, the title shows it', () => {
    expect(markLinksForFrame(body, false)).toBe('<a  target="_blank" download  data-quillane-link title="https://bank.test/a b">Banque</a><svg><a  data-quillane-link title="http://s.test/">s</a></svg>');
  });

  it('with clicks: the frame marker in place of the address, in the frame itself', () => {
    const marked = markLinksForFrame(body, true);
    expect(marked).toContain(`href="${LINK_MARKER}https%3A%2F%2Fbank.test%2Fa%20b" target="_self"`);
    expect(marked).not.toMatch(/target="_blank"|download/);
    expect(marked.match(/data-quillane-link/g)).toHaveLength(2);
  });
});
