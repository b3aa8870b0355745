// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { runPython } from '../mail/format/testing/python';
import { buildEditAsNew, buildForward, buildForwardAsAttachment, buildReply, messageFileName, replyRecipients, replySubject, forwardSubject, storedVotingOptions, withoutBcc, type SourceMessage } from './build';
import { htmlToText, plainToRich, richToPlain } from './convert';
import type { ComposeAccount } from './fields';

const me: ComposeAccount = {
  id: 'account_1',
  email: 'moi@cabinet.fr',
  displayName: 'Cabinet',
  aliases: [{ address: 'accueil@cabinet.fr' }],
  autoCc: ['secretariat@cabinet.fr'],
  autoBcc: [],
};
const t = (key: string, p: Readonly<Record<string, string | number>> = {}): string =>
  ({
    'compose.quote.wroteOn': `Le ${p['date']}, ${p['from']} a écrit :`,
    'compose.forward.divider': '---------- Message transféré ----------',
    'compose.forward.from': `De : ${p['from']}`,
    'compose.forward.date': `Date : ${p['date']}`,
    'compose.forward.subject': `Objet : ${p['subject']}`,
    'compose.forward.to': `À : ${p['to']}`,
  })[key] ?? key;

const source = (over: Partial<SourceMessage> = {}): SourceMessage => ({
  id: 'm1',
  messageId: '<m1@ext.fr>',
  subject: 'Résultats',
  from: 'Dr Paul <paul@ext.fr>',
  to: ['moi@cabinet.fr'],
  date: '2027-01-05T09:30:00Z',
  text: 'Ligne 1\nLigne 2',
  ...over,
});

describe('reply recipients', () => {
  // [source fields, options, expected To, expected Cc]
  it.each([
    ['plain reply', {}, {}, ['Dr Paul <paul@ext.fr>'], []],
    ['Reply-To wins, repeats in other cases once', { replyTo: ['r@ext.fr', 'R@EXT.fr'] }, {}, ['r@ext.fr'], []],
    ['own message goes to its To', { from: 'moi@cabinet.fr', to: ['a@ext.fr', 'Accueil@cabinet.fr'] }, {}, ['a@ext.fr'], []],
    [
      'reply to all: To then Cc, no own, no repeat',
      { to: ['moi@cabinet.fr', 'b@ext.fr', 'paul@ext.fr'], cc: ['c@ext.fr', 'accueil@cabinet.fr', 'B@ext.fr'] },
      { all: true },
      ['Dr Paul <paul@ext.fr>'],
      ['b@ext.fr', 'c@ext.fr'],
    ],
    ['reply to all of own message does not reuse To in Cc', { from: 'moi@cabinet.fr', to: ['a@ext.fr'], cc: ['c@ext.fr'] }, { all: true }, ['a@ext.fr'], ['c@ext.fr']],
    ['reply to the list', { listPost: 'liste@ext.fr', cc: ['c@ext.fr'] }, { list: true, all: false }, ['liste@ext.fr'], []],
    ['list reply without a list address', { cc: ['c@ext.fr'] }, { list: true }, ['Dr Paul <paul@ext.fr>'], []],
  ] as const)('%s', (_, over, options, to, cc) => {
    expect(replyRecipients(source(over as Partial<SourceMessage>), me, options)).toEqual({ to, cc });
  });
});

describe('subjects and file names', () => {
  it.each([
    ['Bilan', 'Re: Bilan', 'Fwd: Bilan'],
    ['RE:  Bilan', 'RE:  Bilan', 'Fwd: RE:  Bilan'],
    ['Fw: Bilan', 'Re: Fw: Bilan', 'Fw: Bilan'],
    ['FWD:Bilan', 'Re: FWD:Bilan', 'FWD:Bilan'],
  ])('%s', (s, re, fwd) => {
    expect([replySubject(s), forwardSubject(s)]).toEqual([re, fwd]);
  });
  it.each([
    ['Compte-rendu 12/01 "urgent"', 'Compte-rendu 12 01 urgent.eml'],
    ['  ..a:b..  ', 'a b.eml'],
    ['/\\?*', 'message.eml'],
    ['x'.repeat(90), `${'x'.repeat(80)}.eml`],
  ])('%s', (s, name) => {
    expect(messageFileName(s)).toBe(name);
  });
});

describe('replies and forwards', () => {
  it('quotes, threads and picks the receiving alias', () => {
    const f = buildReply(
      source({ to: ['Accueil <ACCUEIL@cabinet.fr>'], references: ['<a@x>', 'bad id', '<m1@ext.fr>'], html: '<p>Bonjour</p>' }),
      me,
      t,
      'fr',
    );
    expect(f.mode).toBe('reply');
    expect(f.fromAddress).toBe('accueil@cabinet.fr');
    expect(f.inReplyTo).toBe('<m1@ext.fr>');
    expect(f.references).toEqual(['<a@x>', '<m1@ext.fr>']);
    expect(f.cc).toEqual(['secretariat@cabinet.fr']);
    expect(f.bodyText).toMatch(/^\n\nLe .+, Dr Paul <paul@ext\.fr> a écrit :\n> Ligne 1\n> Ligne 2$/);
    expect(f.bodyHtml).toMatch(/^<br><br><p>Le .+, Dr Paul &lt;paul@ext\.fr&gt; a écrit :<\/p><blockquote style="margin:0 0 0 0\.8ex;border-left:2px solid #ccc;padding-left:1ex;">/);
    const noId = buildReply(source({ messageId: 'pas-un-id' }), me, t, 'fr', { all: true, selection: 'extrait <b>' });
    expect(noId).toMatchObject({ mode: 'reply-all', references: [] });
    expect('inReplyTo' in noId).toBe(false);
    expect(noId.bodyHtml).toContain('extrait &lt;b&gt;</blockquote>');
  });

  it('forwards with header lines and attachments, without forwardOf when there is no id', () => {
    const data = new Uint8Array([1, 2, 3]);
    const f = buildForward(source({ to: ['a@x.fr', 'b@x.fr'] }), me, t, 'fr', [{ filename: 'a.pdf', mimeType: 'application/pdf', data }, { filename: 'A.pdf', mimeType: 'application/pdf', data }]);
    expect(f).toMatchObject({ mode: 'forward', subject: 'Fwd: Résultats', forwardOf: '<m1@ext.fr>', to: [], references: [] });
    expect(f.attachments.map((a) => a.filename)).toEqual(['a.pdf', 'A (2).pdf']);
    expect(f.bodyText).toContain('---------- Message transféré ----------\nDe : Dr Paul <paul@ext.fr>\nDate : ');
    expect(f.bodyText).toContain('Objet : Résultats\nÀ : a@x.fr, b@x.fr\n\nLigne 1');
    expect('forwardOf' in buildForward(source({ messageId: undefined }), me, t, 'fr')).toBe(false);
  });

  it('edits as new and reopens drafts with their thread and votes', () => {
    const stored = source({ to: ['a@x.fr'], cc: ['c@x.fr'], bcc: ['h@x.fr'], inReplyTo: '<p@x>', votingOptions: ['Oui', 'oui', 'Non'], votingResponse: 'Oui' });
    const copy = buildEditAsNew(stored, me, []);
    expect(copy).toMatchObject({ mode: 'new', to: ['a@x.fr'], cc: ['c@x.fr'], bcc: ['h@x.fr'], subject: 'Résultats', bodyText: 'Ligne 1\nLigne 2', bodyHtml: 'Ligne 1<br>Ligne 2' });
    expect('votingOptions' in copy).toBe(false);
    expect(buildEditAsNew(stored, me, [], true)).toMatchObject({ mode: 'reply', inReplyTo: '<p@x>', references: ['<p@x>'], votingOptions: ['Oui', 'Non'], votingResponse: 'Oui' });
    expect(storedVotingOptions(['a', 'b\u202e'])).toBeUndefined();
    expect(storedVotingOptions(Array.from({ length: 33 }, (_, i) => `o${i}`))).toBeUndefined();
  });
});

describe('forward as attachment', () => {
  const latin1 = (s: string): Uint8Array => Uint8Array.from(s, (c) => c.charCodeAt(0));
  const raw = latin1(
    'From: Paul <paul@ext.fr>\r\nBcc: cache@ext.fr,\r\n\tautre@ext.fr\r\nTo: moi@cabinet.fr\r\nBCC: x@y.fr\r\nSubject: =?utf-8?q?R=C3=A9sultats?=\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\nCompte rendu d\xe9taill\xe9\r\nBcc: dans le corps\r\n',
  );

  it('removes every Bcc line of the header block and keeps all other bytes', () => {
    const f = buildForwardAsAttachment(me, [{ subject: 'Résultats / bilan', raw, messageId: '<m1@ext.fr>' }]);
    const [a] = f.attachments;
    expect(a).toMatchObject({ filename: 'Résultats bilan.eml', mimeType: 'message/rfc822' });
    expect(f).toMatchObject({ mode: 'forward', forwardOf: '<m1@ext.fr>', subject: 'Fwd: Résultats / bilan', cc: ['secretariat@cabinet.fr'] });
    // Python's email parser: same headers but Bcc, body bytes identical.
    const script = [
      'import sys, email, email.policy, json',
      'a, b = sys.stdin.buffer.read().split(b"\\0")',
      'ma = email.message_from_bytes(a, policy=email.policy.compat32)',
      'mb = email.message_from_bytes(b, policy=email.policy.compat32)',
      'ha = [(k, v) for k, v in ma.items() if k.strip().lower() != "bcc"]',
      'hb = list(mb.items())',
      'print(json.dumps([ha == hb, [k for k, _ in hb], ma.get_payload(decode=True) == mb.get_payload(decode=True), a.split(b"\\r\\n\\r\\n", 1)[1] == b.split(b"\\r\\n\\r\\n", 1)[1]]))',
    ].join('\n');
    const input = new Uint8Array([...raw, 0, ...a!.data]);
    const [sameHeaders, names, samePayload, sameBody] = JSON.parse(runPython(script, input).toString()) as [boolean, string[], boolean, boolean];
    expect(sameHeaders).toBe(true);
    expect(names).toEqual(['From', 'To', 'Subject', 'Content-Type', 'Content-Transfer-Encoding']);
    expect(samePayload && sameBody).toBe(true);
  });

  it('joins several messages without forwardOf and leaves a message without Bcc untouched', () => {
    const plain = latin1('Subject: a\r\n\r\nbody');
    expect(withoutBcc(plain)).toBe(plain);
    // Blanks before the colon (which Python's parser does not take as a header) and bare LF.
    const text = (b: Uint8Array): string => String.fromCharCode(...b);
    expect(text(withoutBcc(latin1('bcc :a\n b\nTo: c\n\nBcc: d')))).toBe('To: c\n\nBcc: d');
    const f = buildForwardAsAttachment(me, [
      { subject: 'A', raw: plain, messageId: '<1@x>' },
      { subject: 'a', raw: plain, messageId: '<2@x>' },
    ]);
    expect(f.attachments.map((x) => x.filename)).toEqual(['A.eml', 'a (2).eml']);
    expect('forwardOf' in f).toBe(false);
  });
});

describe('format conversions', () => {
  it.each([
    ['<p>Un <b>gras</b> et <em>it</em></p><ol><li>a</li><li>b</li></ol><ul><li>c</li></ul>', 'Un **gras** et *it*\n1. a\n2. b\n\n- c'],
    ['<h2>Titre</h2><hr><div>x&nbsp;&amp;&lt;y&gt;&quot;</div><script>alert(1)</script><style>p{}</style>', '## Titre\n\n---\nx &<y>"'],
    ['a<br><br><br><br>b<code>c</code>', 'a\n\nb`c`'],
  ])('rich to plain %#', (rich, plain) => {
    expect(richToPlain(rich)).toBe(plain);
  });

  it.each([
    ['Bonjour\nsuite\n\nFin', '<p>Bonjour<br>suite</p><p>Fin</p>'],
    ['- un\n* deux\n1. trois\n2) quatre', '<ul><li>un</li><li>deux</li></ul><ol><li>trois</li><li>quatre</li></ol>'],
    ['## **Titre**\n---\n`x` **g** *i* _j_ <b>', '<h4>Titre</h4><hr><p><code>x</code> <strong>g</strong> <em>i</em> <em>j</em> &lt;b&gt;</p>'],
    ['a\r\nb\rc', '<p>a<br>b<br>c</p>'],
  ])('plain to rich %#', (plain, rich) => {
    expect(plainToRich(plain)).toBe(rich);
  });

  it('reads the text of HTML without marks', () => {
    expect(htmlToText('<p><b>A</b></p><p>B</p>')).toBe('A\nB');
    // Scripts and styles go whatever the case of their tags; a script closed by a style tag runs on.
    expect(htmlToText('<p>A</p><SCRIPT type="x">x()</Script ><style>p{}</STYLE>B')).toBe('A\nB');
    expect(htmlToText('A<script>x</style>B</script>C')).toBe('AC');
  });
});
