import { describe, expect, it } from 'vitest';
import { extractFromHtml, extractFromText, linkForBodyClick, linkOpening } from './extract';

describe('link extraction', () => {
  it('reads anchors in order with their text, cleaned, http(s) only, each URL once', () => {
    const { links, emailLinks } = extractFromHtml(
      '<a href="https://www.banque.test/login?utm_source=m">Votre <b>banque</b>&nbsp;en ligne</a>'
      + '<a href="javascript:alert(1)">x</a><a href="https://evil.test/">www.banque.test</a><a href="https://evil.test/">evil.test</a>'
      + '<a href="https://user:pw@evil.test/">ok</a><a href="http://xn--bcher-kva.test/">b</a>'
      + '<a href="mailto:%20chef@banque.test?subject=Re%3A%0D%0Ahello&cc=x">patron@banque.test</a>',
    );
    expect(links.map((l) => [l.url, l.text, l.shownHost ?? null])).toEqual([
      ['https://www.banque.test/login', 'Votre banque en ligne', null],
      ['https://evil.test/', 'www.banque.test', 'www.banque.test'],
      ['https://user:pw@evil.test/', 'ok', null],
      ['http://xn--bcher-kva.test/', 'b', null],
    ]);
    expect(links[2]).toMatchObject({ host: 'evil.test', credentials: true, secure: true });
    expect(links[3]).toMatchObject({ host: 'xn--bcher-kva.test', international: true, secure: false });
    expect(emailLinks).toEqual([{ address: 'chef@banque.test', subject: 'Re: hello', text: 'patron@banque.test', shownAddress: 'patron@banque.test' }]);
  });

  it('does not warn for the same domain or a subdomain', () => {
    const { links } = extractFromHtml('<a href="https://secure.banque.test/">banque.test</a><a href="https://banque.test/">https://www.banque.test/compte</a>');
    expect(links.map((l) => l.shownHost)).toEqual([undefined, undefined]);
  });

  it('reads a text body: URLs without trailing punctuation, and addresses', () => {
    const { links, emailLinks } = extractFromText('Voir https://a.test/x?utm_id=1, puis http://b.test/. Écrire à marie@cabinet.test.');
    expect(links.map((l) => l.url)).toEqual(['https://a.test/x', 'http://b.test/']);
    expect(emailLinks.map((l) => l.address)).toEqual(['marie@cabinet.test']);
  });
});

describe('opening a link', () => {
  const [plain, deceptive, credentials, insecure] = extractFromHtml(
    '<a href="https://a.test/">a</a><a href="https://evil.test/">banque.test</a><a href="https://u@evil.test/">c</a><a href="http://a.test/">d</a>',
  ).links;

  it('opens a plain https link, asks for a deceptive or insecure one, refuses credentials', () => {
    expect(linkOpening(plain!)).toEqual({ kind: 'open', url: 'https://a.test/' });
    expect(linkOpening(deceptive!)).toEqual({ kind: 'confirm' });
    expect(linkOpening(insecure!)).toEqual({ kind: 'confirm' });
    expect(linkOpening(credentials!)).toEqual({ kind: 'refuse' });
  });

  it('takes a click in the body only for one of the message links, without credentials, when clickable', () => {
    const links = [plain!, deceptive!, credentials!];
    expect(linkForBodyClick(links, 'https://evil.test/', true)).toBe(1);
    expect(linkForBodyClick(links, 'https://evil.test/', false)).toBeNull();
    expect(linkForBodyClick(links, 'https://other.test/', true)).toBeNull();
    expect(linkForBodyClick(links, 'https://u@evil.test/', true)).toBeNull();
  });
});
