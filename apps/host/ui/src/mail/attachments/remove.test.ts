import { spawnSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { bytesToLatin1, latin1ToBytes } from '../format';
import { removeAttachments } from './remove';

// Messages made by Python's own email package, and the rewritten ones read back by it.
const python = (code: string): Uint8Array => {
  const r = spawnSync('/usr/bin/python3', ['-c', code]);
  if (r.status !== 0) throw new Error(r.stderr.toString());
  return new Uint8Array(r.stdout);
};

const MAKE = `
import sys
from email.message import EmailMessage
from email.policy import SMTP
m = EmailMessage(policy=SMTP)
m['From'] = 'Dr Martin <martin@cabinet.invalid>'
m['To'] = 'labo@exemple.invalid'
m['Subject'] = 'Résultats'
m['Message-ID'] = '<m1@cabinet.invalid>'
m.set_content('Bonjour,\\nvoir pièces jointes.\\n')
m.add_alternative('<p>Bonjour <img src="cid:logo@cabinet"></p>', subtype='html')
m.get_payload()[1].add_related(b'\\x89PNG logo', maintype='image', subtype='png', cid='<logo@cabinet>')
m.add_attachment(b'%PDF-1.4 bilan', maintype='application', subtype='pdf', filename='bilan sanguin é.pdf')
m.add_attachment(b'col1;col2\\n1;2\\n', maintype='text', subtype='csv', filename='mesures.csv')
sys.stdout.buffer.write(m.as_bytes())
`;

const READ = `
import sys, json, base64
from email import message_from_bytes
from email.policy import default
raw = sys.stdin.buffer.read() if hasattr(sys.stdin, 'buffer') else sys.stdin.read()
m = message_from_bytes(raw, policy=default)
parts = []
for p in m.walk():
    if p.is_multipart(): continue
    parts.append([p.get_content_type(), p.get_filename(), p.get('Content-ID'), p.get_payload(decode=True).decode('utf-8', 'replace').replace('\\r\\n', '\\n')[:60]])
print(json.dumps({'first': raw.split(b'\\r\\n', 1)[0].decode(), 'parts': parts, 'defects': len(m.defects)}))
`;

const readBack = (raw: Uint8Array) => {
  const r = spawnSync('/usr/bin/python3', ['-c', READ], { input: Buffer.from(raw) });
  if (r.status !== 0) throw new Error(r.stderr.toString());
  return JSON.parse(r.stdout.toString()) as { first: string; parts: Array<[string, string | null, string | null, string]>; defects: number };
};

const NOTICE = 'Cette pièce jointe a été supprimée du message.';
const NOW = new Date('2026-12-19T10:00:00Z');

describe('removing attachments', () => {
  const original = python(MAKE);

  it('replaces every attachment but the inline image, keeping the rest byte for byte', () => {
    const result = removeAttachments(original, { all: true }, NOTICE, NOW);
    expect(result.status).toBe('removed');
    if (result.status !== 'removed') return;
    expect(result.removed).toBe(2);
    const back = readBack(result.raw);
    expect(back.first).toBe('X-Mozilla-Altered: AttachmentDeleted; date="Sat, 19 Dec 2026 10:00:00 GMT"');
    expect(back.defects).toBe(0);
    expect(back.parts).toEqual([
      ['text/plain', null, null, 'Bonjour,\nvoir pièces jointes.\n'],
      ['text/html', null, null, '<p>Bonjour <img src="cid:logo@cabinet"></p>\n'],
      ['image/png', null, '<logo@cabinet>', '\uFFFDPNG logo'],
      ['text/x-moz-deleted', 'bilan sanguin é.pdf', null, NOTICE],
      ['text/x-moz-deleted', 'mesures.csv', null, NOTICE],
    ]);
    // Everything before the first removed part is unchanged.
    const before = bytesToLatin1(original);
    const after = bytesToLatin1(result.raw);
    const cut = before.indexOf('Content-Type: application/pdf');
    expect(after).toContain(before.slice(0, cut));
    expect(after.endsWith(before.slice(before.lastIndexOf('\r\n--')))).toBe(true);
  });

  it('removes one attachment by its position among the attachments', () => {
    // The inline image is not among the attachments: the table is the PDF, then the CSV.
    const result = removeAttachments(original, { position: 1 }, NOTICE, NOW);
    expect(result.status).toBe('removed');
    if (result.status !== 'removed') return;
    const types = readBack(result.raw).parts.map((p) => [p[0], p[1]]);
    expect(types.slice(3)).toEqual([['application/pdf', 'bilan sanguin é.pdf'], ['text/x-moz-deleted', 'mesures.csv']]);
    // Removing it again finds nothing: the notice part is left alone.
    expect(removeAttachments(result.raw, { position: 1 }, NOTICE, NOW)).toEqual({ status: 'nothing' });
  });

  it('leaves signed messages and messages without attachments unchanged', () => {
    const signed = 'Subject: signé\r\nContent-Type: multipart/signed; protocol="application/pkcs7-signature"; boundary="s"\r\n\r\n--s\r\nContent-Type: application/pdf; name=a.pdf\r\n\r\nPDF\r\n--s\r\nContent-Type: application/pkcs7-signature\r\n\r\nMIIB\r\n--s--\r\n';
    expect(removeAttachments(latin1ToBytes(signed), { all: true }, NOTICE, NOW)).toEqual({ status: 'protected' });
    const nested = 'Content-Type: multipart/mixed; boundary="a"\r\n\r\n--a\r\nContent-Type: application/pkcs7-mime; name=smime.p7m\r\n\r\nMIIB\r\n--a--\r\n';
    expect(removeAttachments(latin1ToBytes(nested), { all: true }, NOTICE, NOW)).toEqual({ status: 'protected' });
    const plain = 'Subject: x\r\nContent-Type: text/plain\r\n\r\nBonjour\r\n';
    expect(removeAttachments(latin1ToBytes(plain), { all: true }, NOTICE, NOW)).toEqual({ status: 'nothing' });
  });
});
