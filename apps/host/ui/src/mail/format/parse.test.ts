import { describe, expect, it } from 'vitest';
import { decodeEncodedWords, headerMap, inlineCidImages, parseContentType, parseMessage, splitHeaderBlock, splitMultipart } from './index.js';
import { pythonJson, runPython } from './testing/python.js';

// Messages made by Python's own email package, with Python's reading of them as the expectation.
const NESTED = String.raw`
import json, base64
from email import utils
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.mime.image import MIMEImage
from email.mime.application import MIMEApplication
from email.mime.message import MIMEMessage
m = MIMEMultipart('mixed')
m['From'] = 'Alice <alice@example.org>'
m['Subject'] = 'Compte rendu'
alt = MIMEMultipart('alternative')
alt.attach(MIMEText('Bonjour,\nle résultat est joint.\n', 'plain', 'utf-8'))
rel = MIMEMultipart('related')
rel.attach(MIMEText('<p>Bonjour <img src="cid:logo@x"></p>', 'html', 'iso-8859-1'))
img = MIMEImage(bytes(range(256)) * 3, 'png'); img['Content-ID'] = '<logo@x>'
rel.attach(img); alt.attach(rel); m.attach(alt)
# A long ISO-8859-1 name sent as RFC 2231 continuations, split by hand at escape boundaries.
name = 'Résultats échographie très détaillés du patient pour le médecin traitant.pdf'
enc = utils.encode_rfc2231(name, 'iso-8859-1', 'fr')
cuts = [0, 40, 81, len(enc)]
while enc[cuts[1] - 1] == '%' or enc[cuts[1] - 2] == '%': cuts[1] -= 1
while enc[cuts[2] - 1] == '%' or enc[cuts[2] - 2] == '%': cuts[2] -= 1
pdf = MIMEApplication(b'%PDF-1.4 fake' * 50, 'pdf')
pdf['Content-Disposition'] = 'attachment;' + ';'.join('\n filename*%d*=%s' % (i, enc[cuts[i]:cuts[i + 1]]) for i in range(3))
m.attach(pdf)
inner = MIMEText('inner body'); inner['Subject'] = 'inner'
m.attach(MIMEMessage(inner))
note = MIMEText('texte joint\n', 'plain', 'utf-8'); note.add_header('Content-Disposition', 'attachment', filename='a;b.txt')
m.attach(note)
raw = m.as_bytes()
leaves = [p for p in m.walk() if not p.is_multipart()]
inner_leaf = m.get_payload()[2]
leaves = [p for p in m.walk() if not p.is_multipart() or p is inner_leaf]
leaves = [p for p in leaves if p.get_content_type() != 'text/plain' or p is inner_leaf or p.get('Content-Disposition')]
leaves = [p for p in leaves if p.get_content_type() != 'text/html' and p.get_payload() != 'inner body']
text = alt.get_payload()[0].get_payload(decode=True).decode('utf-8')
html = rel.get_payload()[0].get_payload(decode=True).decode('iso-8859-1')
def data(p):
    if p.get_content_type() == 'message/rfc822': return None
    return base64.b64encode(p.get_payload(decode=True)).decode()
out = {'raw': base64.b64encode(raw).decode(), 'text': text, 'html': html,
       'attachments': [{'filename': p.get_filename(), 'mimeType': p.get_content_type(), 'contentBase64': data(p),
                        'contentId': (p['Content-ID'] or '').strip('<>') or None} for p in leaves]}
print(json.dumps(out))
`;

interface PyParsed {
  raw: string;
  text: string;
  html: string;
  attachments: { filename: string | null; mimeType: string; contentBase64: string | null; contentId: string | null }[];
}

describe('parseMessage against Python-made messages', () => {
  const py = pythonJson<PyParsed>(NESTED);
  const raw = Uint8Array.from(Buffer.from(py.raw, 'base64'));

  it('walks nested multiparts to the same texts and attachments', () => {
    const parsed = parseMessage(raw);
    expect(Buffer.from(raw).toString('latin1')).toContain("filename*0*=iso-8859-1'fr'");
    expect(py.attachments.map((a) => a.filename)).toContain('Résultats échographie très détaillés du patient pour le médecin traitant.pdf');
    expect(parsed.text).toBe(py.text);
    expect(parsed.html).toBe(py.html);
    expect(parsed.attachments.map((a) => [a.filename, a.mimeType, a.contentId])).toEqual(
      py.attachments.map((a) => [a.filename, a.mimeType, a.contentId]),
    );
    for (const [i, a] of parsed.attachments.entries()) {
      const expected = py.attachments[i]!.contentBase64;
      if (expected !== null) {
        expect(a.contentBase64).toBe(expected);
        expect(a.size).toBe(Buffer.from(expected, 'base64').length);
      }
    }
  });

  it('inlines the cid image of the HTML part', () => {
    const parsed = parseMessage(raw);
    const html = inlineCidImages(parsed.html!, parsed.attachments);
    const png = parsed.attachments.find((a) => a.mimeType === 'image/png')!;
    expect(html).toContain(`src="data:image/png;base64,${png.contentBase64}"`);
  });
});

describe('encoded words', () => {
  // Python's decode_header joins the bytes of adjacent same-charset words, as we must.
  const cases = [
    '=?UTF-8?Q?caf=C3?= =?UTF-8?Q?=A9?=',
    '=?utf-8?b?w6k=?=\r\n =?utf-8?b?w6g=?= fin',
    'Re: =?ISO-8859-1?Q?R=E9sultat?= du =?iso-8859-1?q?jour?=',
    '=?UTF-8?B?4oKs?=  =?ISO-8859-1?Q?=E9t=E9?=',
    'plain text only',
  ];
  const script = String.raw`
import sys, json
from email.header import decode_header, make_header
print(json.dumps([str(make_header(decode_header(v))) for v in json.load(sys.stdin)]))
`;
  it('decodes like Python, joining split characters at the byte level', () => {
    const expected = pythonJson<string[]>(script, JSON.stringify(cases.map((c) => c.replace(/\r\n/g, ''))));
    expect(cases.map((c) => decodeEncodedWords(c.replace(/\r\n/g, '')))).toEqual(expected);
    expect(decodeEncodedWords(cases[0]!)).toBe('café');
    expect(decodeEncodedWords('=?utf-8*fr?Q?d=C3=A9j=C3=A0_vu?=')).toBe('déjà vu');
  });

  it('decodes a long subject that Python split into several words as Python reads it', () => {
    const subject = 'Compte-rendu d’échographie abdominale — résultats définitifs, à transmettre au médecin ☺';
    const header0 = runPython(
      String.raw`
from email.message import EmailMessage
from email import policy
from email import message_from_bytes
import sys, json
m = EmailMessage(policy=policy.SMTP); m['Subject'] = ${JSON.stringify(subject)}; m.set_content('x')
b = m.as_bytes()
print(json.dumps([b.decode('latin1'), message_from_bytes(b, policy=policy.default)['Subject']]))
`,
    ).toString('utf8');
    const [header, pythonReading] = JSON.parse(header0) as [string, string];
    const value = headerMap(splitHeaderBlock(header).header).get('subject')!;
    expect(value.match(/=\?utf-8\?/gi)!.length).toBeGreaterThan(1);
    // Python drops the folding blank between two words, as RFC 2047 asks; so do we.
    expect(decodeEncodedWords(value)).toBe(pythonReading);
    expect(pythonReading.replace(/\s/g, '')).toBe(subject.replace(/\s/g, ''));
  });
});

describe('parts and their parameters', () => {
  it('keeps a quoted semicolon inside a parameter', () => {
    expect(parseContentType('attachment; filename="a;b.pdf"; size=3').parameters).toEqual({ filename: 'a;b.pdf', size: '3' });
  });

  it('keeps the first From of a message with two', () => {
    const map = headerMap('From: real@example.org\r\nSubject: a\r\nFrom: forged@example.org\r\nSubject: b');
    expect(map.get('from')).toBe('real@example.org');
    expect(map.get('subject')).toBe('b');
  });

  const m = (headers: string, body: string): string => `${headers}\r\n\r\n${body}`;
  it.each([
    ['text/plain attachment is not the text', m('Content-Type: text/plain\r\nContent-Disposition: attachment; filename=a.txt', 'x'), null, 1],
    ['windows-1252 euro sign', m('Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: quoted-printable', 'prix =80'), 'prix €', 0],
    ['unknown charset is lenient UTF-8', m('Content-Type: text/plain; charset=x-nowhere', 'd\xc3\xa9j\xe0'), 'déjà', 0],
    ['ISO-8859-15 through the platform', m('Content-Type: text/plain; charset=iso-8859-15', '\xa4'), '€', 0],
    ['flowed text with delsp', m('Content-Type: text/plain; format=flowed; delsp=yes', 'un \r\ndeux\r\n> a \r\n> b\r\n-- \r\nsig'), 'undeux\n> ab\n-- \nsig', 0],
    ['flowed text without delsp', m('Content-Type: text/plain; format=flowed', 'un \r\ndeux'), 'un deux', 0],
    ['no content type', 'Subject: x\r\n\r\nbonjour', 'bonjour', 0],
  ])('%s', (_name, raw, text, attachments) => {
    const parsed = parseMessage(raw);
    expect(parsed.text).toBe(text);
    expect(parsed.attachments.length).toBe(attachments);
  });

  it('reuses a valid Base64 body and re-encodes one with padding bits set', () => {
    const one = (b64: string): string =>
      `Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n${b64}`;
    const good = parseMessage(one('QUJD\r\nRA==')).attachments[0]!;
    expect([good.contentBase64, good.size]).toEqual(['QUJDRA==', 4]);
    const sloppy = parseMessage(one('QUJDRB==')).attachments[0]!;
    expect([sloppy.contentBase64, sloppy.size]).toEqual(['QUJDRA==', 4]);
  });

  it('skips multiparts nested beyond the depth limit', () => {
    let body = 'Content-Type: application/pdf\r\n\r\nx';
    for (let i = 0; i < 70; i++) body = `Content-Type: multipart/mixed; boundary=b${i}\r\n\r\n--b${i}\r\n${body}\r\n--b${i}--`;
    expect(parseMessage(body).attachments).toEqual([]);
    let shallow = 'Content-Type: application/pdf\r\n\r\nx';
    for (let i = 0; i < 10; i++) shallow = `Content-Type: multipart/mixed; boundary=b${i}\r\n\r\n--b${i}\r\n${shallow}\r\n--b${i}--`;
    expect(parseMessage(shallow).attachments.length).toBe(1);
  });

  it('stops inlining images past the budget and counts a repeated image once', () => {
    const img = (id: string, size: number) => ({ filename: null, mimeType: 'image/png', size, contentBase64: id, contentId: id });
    const html = '<img src="cid:a"><img src=\'cid:a\'><img src="cid:b"><img src="cid:%63">';
    const out = inlineCidImages(html, [img('a', 6 * 1024 * 1024), img('b', 5 * 1024 * 1024), img('c', 1)]);
    expect(out).toBe('<img src="data:image/png;base64,a"><img src=\'data:image/png;base64,a\'><img src="cid:b"><img src="data:image/png;base64,c">');
  });
});

describe('the walk over offsets', () => {
  type Expected = [name: string, raw: string, text: string | null, html: string | null, attachments: [string | null, string, number, string, string | null][]];
  const view = (p: ReturnType<typeof parseMessage>) =>
    [p.text, p.html, p.attachments.map((a) => [a.filename, a.mimeType, a.size, a.contentBase64, a.contentId])];
  // Readings recorded from the walker that copied each part out as a string.
  const latin1: Expected[] = [
    ['LF only, nested alternative, preamble and epilogue',
      'Content-Type: multipart/mixed; boundary="o"\n\npreamble\n--o\nContent-Type: multipart/alternative; boundary=i\n\n--i\nContent-Type: text/plain\n\nplain\n--i\nContent-Type: text/html\n\n<b>x</b>\n--i--\n--o\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n\nJVBE\nRg==\n--o--\nepilogue',
      'plain', '<b>x</b>', [[null, 'application/pdf', 4, 'JVBERg==', null]]],
    ['CR LF LF ends the header block; delimiter with trailing blanks',
      'Content-Type: multipart/mixed; boundary=b\r\n\n--b  \t\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nd\xc3\xa9j\xc3\xa0\r\n--b--  \r\n',
      'déjà', null, []],
    ['delimiter look-alikes inside a body and a missing closing delimiter',
      'Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nx --b\r\n--bb\r\n--b-x\r\n--b\r\nContent-Type: image/png\r\nContent-ID: <i@x>\r\nContent-Transfer-Encoding: base64\r\n\r\nAAEC\r\nAw',
      'x --b\r\n--bb\r\n--b-x', null, [[null, 'image/png', 4, 'AAECAw==', 'i@x']]],
    ['quoted-printable with soft breaks and a stray equals sign',
      'Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nr=E9sul= \r\ntat =ZZ =3D fin=',
      'résultat =ZZ = fin=', null, []],
    ['Base64 text part with line breaks and junk',
      'Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: BASE64\r\n\r\nPHA+w6k8\r\n L3A+ !!\r\n',
      null, '<p>é</p>', []],
    ['invalid Base64 attachment is re-encoded',
      'Content-Type: application/octet-stream; name="a b.bin"\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD\r\nRA=\r\n',
      null, null, [['a b.bin', 'application/octet-stream', 4, 'QUJDRA==', null]]],
    ['Base64 attachment with blanks inside its lines is reused',
      'Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\nQU JD\t\r\n\tRA==\r\n',
      null, null, [[null, 'application/octet-stream', 4, 'QUJDRA==', null]]],
    ['Base64 attachment with bytes above 0x7f and a BOM is re-encoded without them',
      'Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n\xef\xbb\xbfQU\xe9JD\r\nR\xc3\xa9A=\xff=\r\n',
      null, null, [[null, 'application/octet-stream', 4, 'QUJDRA==', null]]],
    ['8bit attachment bytes above 0x7f',
      'Content-Type: application/octet-stream\r\nContent-Disposition: attachment; filename*=utf-8\'\'%C3%A9t%C3%A9.bin\r\n\r\n\xff\xfe\x80\x00\x01',
      null, null, [['été.bin', 'application/octet-stream', 5, '//6AAAE=', null]]],
    ['header only, no body',
      'Subject: seul\r\nContent-Type: text/plain',
      '', null, []],
    ['body only after a leading blank line',
      '\r\nbonjour\r\n',
      'bonjour\r\n', null, []],
    ['bare LF leading blank line',
      '\nbonjour',
      'bonjour', null, []],
    ['empty input',
      '',
      '', null, []],
    ['multipart without boundary and one too deep',
      'Content-Type: multipart/mixed\r\n\r\n--x\r\nContent-Type: text/plain\r\n\r\nnothing',
      null, null, []],
    ['boundary at the very start of the body, empty parts',
      'Content-Type: multipart/mixed; boundary=z\r\n\r\n--z\r\n--z\r\n\r\n--z\r\nContent-Type: text/plain\r\n\r\n--z--',
      '', null, []],
    ['text attachment, two text parts, second ignored',
      'Content-Type: multipart/mixed; boundary=q\r\n\r\n--q\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=a.txt\r\n\r\nA\r\n--q\r\nContent-Type: text/plain\r\n\r\nB\r\n--q\r\nContent-Type: text/plain\r\n\r\nC\r\n--q--',
      'B', null, [['a.txt', 'text/plain', 1, 'QQ==', null]]],
  ];
  it.each(latin1)('%s', (_name, raw, text, html, attachments) => {
    expect(view(parseMessage(raw))).toEqual([text, html, attachments]);
    expect(view(parseMessage(Uint8Array.from(raw, (c) => c.charCodeAt(0))))).toEqual([text, html, attachments]);
  });

  // A decoded string handed in place of a Latin-1 view keeps its wide characters where it always did.
  const wide: Expected[] = [
    ['wide 7bit body and header',
      'Subject: Ł\xf3dź\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nŁ\xf3dź €',
      'Ł\xf3dź €', null, []],
    ['wide characters in Base64 and quoted-printable',
      'Content-Type: multipart/mixed; boundary=w\r\n\r\n--w\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n=Ł1 Ł\r\n--w\r\nContent-Type: application/x\r\nContent-Transfer-Encoding: base64\r\n\r\nQUŁJD\r\n--w\r\nContent-Type: application/y\r\nContent-Transfer-Encoding: 8bit\r\n\r\nŁé\r\n--w--',
      '=A1 A', null, [[null, 'application/x', 3, 'QUJD', null], [null, 'application/y', 4, 'xYHDqQ==', null]]],
  ];
  it.each(wide)('%s', (_name, raw, text, html, attachments) => {
    expect(view(parseMessage(raw))).toEqual([text, html, attachments]);
  });

  it('leaves the input bytes untouched and keeps the splitters on text', () => {
    const raw = latin1[0]![1];
    const bytes = Uint8Array.from(raw, (c) => c.charCodeAt(0));
    const copy = bytes.slice();
    parseMessage(bytes);
    expect(bytes).toEqual(copy);
    expect(splitMultipart('pre\r\n--b\r\none\r\n--b \r\ntwo\r\n--b--\r\nafter', 'b')).toEqual(['one', 'two']);
    expect(splitHeaderBlock('A: 1\r\n\nbody')).toEqual({ header: 'A: 1', body: 'body' });
  });
});
