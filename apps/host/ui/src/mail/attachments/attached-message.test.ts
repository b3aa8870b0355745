import { describe, expect, it } from 'vitest';
import { readAttachedMessage } from './attached-message';

const crlf = (s: string): string => s.replace(/\n/g, '\r\n');
const latin1 = (s: string): Uint8Array => Uint8Array.from(s, (c) => c.charCodeAt(0));
const ids = { messageId: 'm1', attachmentId: 'e' };
const MESSAGE = `From: Labo <labo@exemple.invalid>
Subject: =?UTF-8?Q?R=C3=A9sultats?=
Content-Type: multipart/mixed; boundary="b"

--b
Content-Type: text/plain; charset=utf-8
Content-Transfer-Encoding: 8bit

Bonjour,
From the lab: r\xc3\xa9sultats
--b
Content-Type: application/pdf; name="bilan.pdf"
Content-Transfer-Encoding: base64

JVBERi0=
--b--`;

describe('attached message bytes', () => {
  const reference = readAttachedMessage(latin1(crlf(MESSAGE)), ids);

  it('reads the message alike whatever its line ends, final line end or mailbox wrapping', () => {
    expect(reference?.subject).toBe('Résultats');
    expect(reference?.text).toBe('Bonjour,\r\nFrom the lab: résultats');
    expect(reference?.attachments).toEqual([{ id: '0', filename: 'bilan.pdf', mimeType: 'application/pdf', size: 5 }]);
    for (const variant of [
      MESSAGE,
      `${MESSAGE}\n\n`,
      crlf(`${MESSAGE}\n`),
      `From labo Tue Dec  1 09:05:07 2026\n${MESSAGE.replace('\nFrom the lab', '\n>From the lab')}\n`,
    ]) {
      expect(readAttachedMessage(latin1(variant), ids)).toEqual(reference);
    }
  });

  it('refuses 0 bytes and empty lines', () => {
    expect(readAttachedMessage(new Uint8Array(0), ids)).toBeNull();
    expect(readAttachedMessage(latin1('\r\n\r\n'), ids)).toBeNull();
  });
});
