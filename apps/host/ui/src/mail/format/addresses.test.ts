import { describe, expect, it } from 'vitest';
import {
  decodeDomain,
  displayForm,
  externalRecipients,
  isInternationalDomain,
  isValidAddress,
  ownAddresses,
  parseAddressList,
  parseAliasText,
  parseMailto,
  parseRecipientField,
  readAuthenticationResults,
  receivingAlias,
  replyReferences,
  senderToShow,
  splitAddress,
  visibleRecipientWarning,
} from './index.js';
import { pythonJson } from './testing/python.js';

describe('address lists', () => {
  it.each([
    ['"Martin, Émile" <emile@example.org>, bob@example.org', ['"Martin, Émile" <emile@example.org>', 'bob@example.org']],
    ['Équipe: a@example.org, b@example.org;', ['a@example.org', 'b@example.org']],
    ['Carole (bureau (2)) <carole@example.net>', ['Carole <carole@example.net>']],
    ['=?utf-8?q?J=C3=A9r=C3=B4me?= <jerome@example.fr>', ['Jérôme <jerome@example.fr>']],
    ['pas une adresse, <>, x y@z', []],
    ['"a\\"b" <q@example.org>', ['"a\\"b" <q@example.org>']],
  ])('%s', (input, expected) => {
    expect(parseAddressList(input)).toEqual(expected);
  });

  it.each([
    ['a@example.org', true],
    ['a.b+c@sub.example.org', true],
    ['a@localhost', false],
    ['a@example.', false],
    ['a@example..org', false],
    ['a b@example.org', false],
    ['a@exa[mple.org', false],
  ])('valid %s → %s', (a, ok) => {
    expect(isValidAddress(a)).toBe(ok);
  });

  it('writes display forms and splits them back', () => {
    expect(displayForm('Dr. Martin', 'm@example.org')).toBe('"Dr. Martin" <m@example.org>');
    expect(displayForm('  ', 'm@example.org')).toBe('m@example.org');
    expect(displayForm('Ligne\nsuite', 'm@example.org')).toBe('Ligne suite <m@example.org>');
    expect(splitAddress('"Dr. Martin" <M@Example.org>')).toEqual({ address: 'M@Example.org', name: 'Dr. Martin' });
    expect(senderToShow('secretariat@example.org', ['Dr <DR@example.org>'])).toBe('secretariat@example.org');
    expect(senderToShow('dr@EXAMPLE.org', ['Dr <DR@example.org>'])).toBeNull();
  });

  it('knows the account’s own addresses and receiving alias', () => {
    const own = ownAddresses({
      address: 'moi@example.org',
      displayName: 'Compte',
      identity: { senderName: 'Dr Moi', aliases: [{ address: 'alias@example.org' }, { address: 'autre@example.org', name: 'Autre' }] },
    });
    expect(own).toEqual([
      { address: 'moi@example.org', name: 'Dr Moi' },
      { address: 'alias@example.org', name: 'Dr Moi' },
      { address: 'autre@example.org', name: 'Autre' },
    ]);
    expect(receivingAlias(['x@example.org'], ['Autre <AUTRE@example.org>'], own.slice(1))).toEqual(own[2]);
  });

  it('finds external recipients with Punycode domains and counts visible ones', () => {
    expect(
      externalRecipients(['a@example.org', 'b@soins.example.org', 'C@xn--hpital-ixa.fr', 'd@autre.fr'], ['example.org', 'hôpital.fr']),
    ).toEqual(['d@autre.fr']);
    const many = Array.from({ length: 15 }, (_, i) => `p${i}@example.org`);
    expect(visibleRecipientWarning(many.slice(0, 10), [...many.slice(10), 'P0@example.org'])).toBe(15);
    expect(visibleRecipientWarning(many.slice(0, 14), [])).toBe(0);
  });

  it('reads alias and recipient texts', () => {
    expect(parseAliasText('a@example.org\nMOI@example.org\nfaux\nA@example.org\n', 'moi@example.org')).toEqual({
      valid: ['a@example.org'],
      invalid: ['faux'],
    });
    expect(parseRecipientField('a@example.org; b@example.org,\nA@EXAMPLE.org, ?')).toEqual({
      valid: ['a@example.org', 'b@example.org'],
      invalid: ['?'],
    });
  });
});

describe('Punycode', () => {
  const labels = ['bücher', 'hôpital-privé', 'münchen', '例え', 'ドメイン名例', 'a'];
  it('decodes what Python encodes', () => {
    const encoded = pythonJson<string[]>(
      `import json,sys; print(json.dumps(['xn--' + l.encode('punycode').decode() for l in json.load(sys.stdin)]))`,
      JSON.stringify(labels),
    );
    expect(encoded.map((l) => decodeDomain(`${l}.Fr`))).toEqual(labels.map((l) => `${l}.Fr`));
    expect(decodeDomain('XN--zzz-9999999999.example')).toBe('XN--zzz-9999999999.example');
    expect(isInternationalDomain('xn--bcher-kva.example')).toBe(true);
    expect(isInternationalDomain('example.org')).toBe(false);
  });
});

describe('Authentication-Results', () => {
  it('merges the first server’s headers, first value winning, pass replacing within a header', () => {
    const block = [
      'Authentication-Results: mx.example.org (comment (nested; x)); spf=fail smtp.mailfrom=a; dkim=fail; dkim=pass header.d=x',
      'Authentication-Results: other.example; dmarc=fail',
      'Authentication-Results: MX.example.org; spf=pass; dmarc/1=pass',
      'Authentication-Results: none-here',
    ].join('\r\n');
    expect(readAuthenticationResults(block)).toEqual({ server: 'mx.example.org', spf: 'fail', dkim: 'pass', dmarc: 'pass' });
    expect(readAuthenticationResults('Subject: x')).toBeNull();
  });
});

describe('mailto links', () => {
  it('reads addresses, fields and hidden recipients', () => {
    expect(
      parseMailto('MAILTO:a@example.org,b@example.org?cc=A@example.org,c@example.org&BCC=c@example.org%2Cd@example.org&subject=R%C3%A9union%0D%0Ademain&body=l1%0Al2%0D%0Al3%07&In-Reply-To=%3Cx@y%3E&bad=%E9'),
    ).toEqual({
      to: ['a@example.org', 'b@example.org'],
      cc: ['c@example.org'],
      bcc: ['d@example.org'],
      subject: 'Réunion demain',
      body: 'l1\nl2\nl3',
      inReplyTo: '<x@y>',
      hiddenRecipients: true,
    });
  });

  it.each([['mailto:'], ['http://example.org'], ['mailto:pas-une-adresse'], [`mailto:a@example.org?body=${'x'.repeat(200_001)}`]])(
    'gives nothing for %.40s',
    (url) => {
      expect(parseMailto(url)).toBeNull();
    },
  );

  it('skips an undecodable subject and cuts long lists', () => {
    const many = Array.from({ length: 60 }, (_, i) => `p${i}@example.org`).join(',');
    const r = parseMailto(`mailto:${many}?subject=%E9`)!;
    expect(r.to.length).toBe(50);
    expect(r.subject).toBe('');
  });
});

describe('reply references', () => {
  it.each([
    [['<m@x>', '<a@x> bad <b@x> <a@x> <m@x>', null], { inReplyTo: '<m@x>', references: ['<a@x>', '<b@x>', '<m@x>'] }],
    [['<m@x>', '', '<p@x>'], { inReplyTo: '<m@x>', references: ['<p@x>', '<m@x>'] }],
    [['m@x', '<a@x>', null], null],
    [['<m x>', null, null], null],
  ] as const)('%j', ([id, refs, irt], expected) => {
    expect(replyReferences(id, refs, irt)).toEqual(expected);
  });
});
