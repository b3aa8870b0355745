import { describe, expect, it } from 'vitest';
import {
  ReadReceiptError,
  buildMessage,
  buildReadReceipt,
  encodeParameter,
  encodeSubject,
  foldHeader,
  parseMessage,
  utf8Encode,
} from './index.js';
import { pythonJson } from './testing/python.js';

// Python's email package reads what we build: headers, parts and bytes must come back the same.
const READ_BACK = String.raw`
import sys, json, base64
from email import message_from_bytes, policy
m = message_from_bytes(sys.stdin.buffer.read(), policy=policy.default)
def leaves(p):
    if p.get_content_type() == 'message/disposition-notification': yield p
    elif p.is_multipart():
        for c in p.get_payload(): yield from leaves(c)
    else: yield p
parts = []
for p in leaves(m):
    payload = None if p.is_multipart() else p.get_payload(decode=True)
    parts.append({'type': p.get_content_type(), 'filename': p.get_filename(), 'cid': p['Content-ID'],
                  'b64': base64.b64encode(payload).decode() if payload is not None else None,
                  'text': p.get_content() if p.get_content_maintype() == 'text' else None,
                  'fields': {k: str(v) for block in (p.get_payload() if p.is_multipart() else []) for k, v in block.items()}})
print(json.dumps({'headers': {k: str(v) for k, v in m.items()}, 'type': m.get_content_type(),
                  'params': dict(m.get_params() or []), 'parts': parts, 'defects': [str(d) for d in m.defects]}))
`;

interface PyMessage {
  headers: Record<string, string>;
  type: string;
  params: Record<string, string>;
  parts: { type: string; filename: string | null; cid: string | null; b64: string | null; text: string | null; fields: Record<string, string> }[];
  defects: string[];
}

const subject = 'Résultats d’analyses à transmettre — très urgent, ne pas différer ééééééééé ☺';

describe('messages we build, read by Python', () => {
  it('keeps headers, parts and bytes', () => {
    const pdf = Uint8Array.from({ length: 5000 }, (_, i) => (i * 7) & 0xff);
    const raw = buildMessage({
      from: '"Dr. Émile Martin" <emile@example.org>',
      to: ['bob@example.org', 'Carole <carole@example.net>', 'Jérôme Lefèvre-Dupré de la Roche-Guyon <jerome@example.fr>'],
      subject,
      date: new Date(Date.UTC(2026, 11, 19, 3, 4, 5)),
      messageId: '<id1@example.org>',
      inReplyTo: '<prev@example.org>',
      references: ['<root@example.org>', '<prev@example.org>'],
      text: 'Bonjour,\r\nci-joint le compte rendu.\r\n',
      html: '<p>Bonjour</p>',
      attachments: [
        { filename: 'Compte rendu d’échographie abdominale très détaillé (version définitive).pdf', mimeType: 'application/pdf', content: pdf },
        { filename: 'logo.png', mimeType: 'image/png', content: utf8Encode('png'), contentId: 'logo@x', inline: true },
      ],
    });
    expect(/^[\x00-\x7f]*$/.test(raw)).toBe(true);
    const py = pythonJson<PyMessage>(READ_BACK, raw);
    expect(py.defects).toEqual([]);
    expect(py.headers['Subject']).toBe(subject);
    expect(py.headers['From']).toBe('"Dr. Émile Martin" <emile@example.org>');
    expect(py.headers['To']).toBe('bob@example.org, Carole <carole@example.net>, Jérôme Lefèvre-Dupré de la Roche-Guyon <jerome@example.fr>');
    expect(py.headers['References']).toBe('<root@example.org> <prev@example.org>');
    expect(py.headers['Date']).toBe('Sat, 19 Dec 2026 03:04:05 +0000');
    expect(py.type).toBe('multipart/mixed');
    expect(py.parts.map((p) => [p.type, p.filename])).toEqual([
      ['text/plain', null],
      ['text/html', null],
      ['application/pdf', 'Compte rendu d’échographie abdominale très détaillé (version définitive).pdf'],
      ['image/png', 'logo.png'],
    ]);
    expect(py.parts[0]!.text).toBe('Bonjour,\r\nci-joint le compte rendu.\r\n');
    expect(py.parts[2]!.b64).toBe(Buffer.from(pdf).toString('base64'));
    expect(py.parts[3]!.cid).toBe('<logo@x>');
    // Lines stay within the limits of the format; Base64 lines are 76 long at most.
    expect(raw.split('\r\n').every((l) => l.length <= 998)).toBe(true);
    expect(raw.split('\r\n').filter((l) => /^[A-Za-z0-9+/=]{20,}$/.test(l)).every((l) => l.length <= 76)).toBe(true);
    // And our own reader agrees.
    const ours = parseMessage(raw);
    expect(ours.attachments.map((a) => a.filename)).toEqual(py.parts.slice(2).map((p) => p.filename));
  });

  it('strips CR and LF from every header value it writes', () => {
    const raw = buildMessage({
      from: 'a@example.org\r\nBcc: victim@example.org',
      to: ['b@example.org\nX-Evil: 1'],
      subject: 'hello\r\nBcc: victim@example.org',
      date: new Date(0),
      messageId: '<x@y>\r\nX-Evil: 2',
      text: 'x',
    });
    const py = pythonJson<PyMessage>(READ_BACK, raw);
    expect(Object.keys(py.headers)).not.toContain('Bcc');
    expect(Object.keys(py.headers)).not.toContain('X-Evil');
    expect(py.headers['Subject']).toBe('hello Bcc: victim@example.org');
  });
});

describe('header writing', () => {
  it('encodes 30 accented characters as words of at most 45 bytes', () => {
    const s = 'é'.repeat(30);
    const words = encodeSubject(s).split('\r\n ');
    expect(words.length).toBeGreaterThan(1);
    for (const w of words) {
      const b64 = /^=\?UTF-8\?B\?([^?]*)\?=$/.exec(w)![1]!;
      const bytes = Buffer.from(b64, 'base64');
      expect(bytes.length).toBeLessThanOrEqual(45);
      expect(bytes.toString('utf8')).not.toContain('\ufffd');
    }
  });

  it('folds plain subjects at 76 characters', () => {
    const folded = foldHeader('mot '.repeat(40));
    expect(folded.split('\r\n ').every((l) => l.length <= 76)).toBe(true);
    expect(encodeSubject('Bonjour\r\nvous')).toBe('Bonjour vous');
  });

  it('splits a long parameter without cutting an escape, and Python reads it back', () => {
    const name = `${'é'.repeat(40)}'()*!~.pdf`;
    const p = encodeParameter('filename', name);
    expect(p.startsWith("filename*0*=utf-8''")).toBe(true);
    for (const seg of p.split(';\r\n ')) expect(seg.length).toBeLessThanOrEqual(76);
    expect(p.replace(/;\r\n filename\*\d+\*=/g, '')).toContain('%27%28%29%2A%21%7E');
    const raw = `Content-Type: application/pdf\r\nContent-Disposition: attachment;\r\n ${p}\r\n\r\nx`;
    const py = pythonJson<PyMessage>(READ_BACK, raw);
    expect(py.parts[0]!.filename).toBe(name);
    expect(encodeParameter('filename', 'a.pdf')).toBe("filename*=utf-8''a.pdf");
  });
});

describe('read receipts', () => {
  const base = {
    accountAddress: 'moi@example.org',
    notifyAddresses: ['demandeur@example.net'],
    originalRecipient: 'moi@example.org',
    originalMessageId: '<orig@example.net>',
    reportingAgent: 'QUILLANE',
    disposition: 'displayed',
    text: 'Votre message a été lu.',
    subject: 'Accusé de lecture : réunion',
    messageId: '<mdn1@example.org>',
    date: new Date(Date.UTC(2026, 0, 2)),
  };

  it('builds a disposition notification that Python reads', () => {
    const py = pythonJson<PyMessage>(READ_BACK, buildReadReceipt(base));
    expect(py.defects).toEqual([]);
    expect(py.type).toBe('multipart/report');
    expect(py.params['report-type']).toBe('disposition-notification');
    expect(py.headers['Subject']).toBe(base.subject);
    expect(py.headers['To']).toBe('demandeur@example.net');
    expect(py.parts.map((p) => p.type)).toEqual(['text/plain', 'message/disposition-notification']);
    expect(py.parts[0]!.text).toBe(base.text);
    expect(py.parts[1]!.fields).toEqual({
      'Reporting-UA': 'QUILLANE',
      'Original-Recipient': 'rfc822;moi@example.org',
      'Final-Recipient': 'rfc822;moi@example.org',
      'Original-Message-ID': '<orig@example.net>',
      Disposition: 'manual-action/MDN-sent-manually; displayed',
    });
  });

  it.each([
    [{ accountAddress: 'müller@exemple.fr' }, 'Accusé de lecture impossible : l’adresse du compte n’est pas représentable en ASCII (adresse internationalisée, RFC 6533 non pris en charge).'],
    [{ from: 'envoi@exämple.fr' }, 'Accusé de lecture impossible : l’adresse d’envoi n’est pas représentable en ASCII (adresse internationalisée, RFC 6533 non pris en charge).'],
    [{ messageId: '<é@x>' }, 'Accusé de lecture impossible : l’identifiant de l’accusé n’est pas représentable en ASCII (adresse internationalisée, RFC 6533 non pris en charge).'],
    [{ notifyAddresses: ['jürgen@exämple.de', ' '] }, 'Accusé de lecture impossible : le message ne demande l’accusé à aucune adresse exploitable.'],
  ])('refuses %o', (change, message) => {
    expect(() => buildReadReceipt({ ...base, ...change })).toThrow(new ReadReceiptError(message));
  });
});
