import { describe, expect, it } from 'vitest';
import { divertedReplyTo, lookalikeDomain, misleadingName, unverifiedSender } from './sender';

describe('sender checks', () => {
  it.each([
    [{ dmarc: 'fail', spf: 'pass', dkim: 'pass' }, 'dmarc'],
    [{ dmarc: 'none', spf: 'fail', dkim: 'none' }, 'spf'],
    [{ spf: 'fail', dkim: 'pass' }, null],
    [{ dmarc: 'pass', spf: 'fail' }, null],
    [{}, null],
  ])('authentication %j → %s', (results, method) => {
    expect(unverifiedSender({ server: 'mx.test', results })?.method ?? null).toBe(method);
  });

  it('finds an address of another domain in the display name', () => {
    expect(misleadingName('"chef@banque.fr" <x@evil.test>')).toBe('chef@banque.fr');
    expect(misleadingName('"Service <service@evil.test>" <service@evil.test>')).toBeNull();
    expect(misleadingName('x@evil.test')).toBeNull();
  });

  it.each([
    ['a@pаypal.com', [1]],
    ['a@paypal\u200b.com', [6]],
    ['a@аррӏе.com', [0, 1, 2, 3, 4]],
    ['a@xn--80ak6aa92e.com', [0, 1, 2, 3, 4]],
    ['a@пример.рф', null],
    ['a@exemple.fr', null],
  ])('lookalike %s', (address, suspicious) => {
    expect(lookalikeDomain(address)?.suspicious ?? null).toEqual(suspicious);
  });

  it('names a reply-to of an unrelated domain, not a parent or subdomain, and not with header signals', () => {
    expect(divertedReplyTo('a@news.shop.test', ['b@shop.test', 'c@evil.test'], false)).toBe('c@evil.test');
    expect(divertedReplyTo('a@shop.test', ['Support <b@help.shop.test>'], false)).toBeNull();
    expect(divertedReplyTo('a@shop.test', ['c@evil.test'], true)).toBeNull();
  });
});
