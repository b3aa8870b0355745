import { describe, expect, it } from 'vitest';
import { MBOX_MAX_BYTES, asctime, bytesToLatin1, readMbox, readMboxBytes, writeMbox } from './index.js';
import { pythonJson, runPython } from './testing/python.js';

const message = (n: number, body: string, extra = ''): string =>
  `From: a${n}@example.org\r\nSubject: m${n}\r\n${extra}\r\n${body}`;

describe('mbox', () => {
  it('reads a file written by Python’s mailbox module', () => {
    const bodies = ['un\nFrom here on\nfin', 'deux\n\nFrom x', 'trois'];
    const file = runPython(
      String.raw`
import sys, json, mailbox, tempfile, os, email
d = tempfile.mkdtemp(); path = os.path.join(d, 'box')
box = mailbox.mbox(path)
for i, b in enumerate(json.load(sys.stdin)):
    m = mailbox.mboxMessage(email.message_from_string('From: a%d@example.org\nSubject: m%d\n\n%s\n' % (i, i, b)))
    m.set_flags('RO' if i == 1 else 'O')
    box.add(m)
box.flush(); box.close()
sys.stdout.buffer.write(open(path, 'rb').read())
`,
      JSON.stringify(bodies),
    );
    const read = readMbox(Uint8Array.from(file));
    expect(read.map((m) => m.raw.slice(m.raw.indexOf('\r\n\r\n') + 4))).toEqual(bodies.map((b) => b.replace(/\n/g, '\r\n')));
    expect(read.map((m) => m.seen)).toEqual([false, true, false]);
  });

  it('writes "From " and ">From " lines so that they read back unchanged, and Python splits it alike', () => {
    const entries = [
      { raw: message(1, 'From the start\r\n>From quoted\r\n>>From deeper\r\nFromage\r\n\r\n'), seen: true, date: Date.UTC(2026, 0, 5, 7, 8, 9) },
      { raw: message(2, 'x', 'Status: O\r\n'), seen: true, date: 'not a date' },
      { raw: message(3, 'y', 'X-Unsent: 1\r\nX-Mozilla-Status: 0001\r\n'), seen: false, date: new Date(0) },
    ];
    const file = writeMbox(entries);
    expect(file.startsWith('From MAILER-DAEMON Mon Jan  5 07:08:09 2026\nStatus: RO\n')).toBe(true);
    expect(file).toContain('\n>From the start\n>>From quoted\n>>>From deeper\nFromage\n\nFrom MAILER-DAEMON Thu Jan  1 00:00:00 1970\nFrom: a2');
    const back = readMbox(file);
    expect(back.map((m) => m.raw)).toEqual([
      `Status: RO\r\n${message(1, 'From the start\r\n>From quoted\r\n>>From deeper\r\nFromage')}`,
      entries[1]!.raw,
      entries[2]!.raw,
    ]);
    expect(back.map((m) => [m.seen, m.draft])).toEqual([
      [true, false],
      [false, false],
      [true, true],
    ]);
    const py = pythonJson<string[]>(
      `import sys, json, mailbox, tempfile, os
d = tempfile.mkdtemp(); p = os.path.join(d, 'b'); open(p, 'wb').write(sys.stdin.buffer.read())
print(json.dumps([m['Subject'] for m in mailbox.mbox(p)]))`,
      file,
    );
    expect(py).toEqual(['m1', 'm2', 'm3']);
  });

  it('reads a lone message file and drops entries without headers', () => {
    expect(readMbox('Subject: seul\n\ncorps\n\n\n').map((m) => m.raw)).toEqual(['Subject: seul\r\n\r\ncorps']);
    expect(readMbox('From x\npas un en-tête\nFrom y\nSubject: ok\n')).toEqual([{ raw: 'Subject: ok', seen: true, draft: false }]);
    expect(readMbox({ length: MBOX_MAX_BYTES + 1 } as unknown as Uint8Array)).toEqual([]);
    expect(asctime(new Date(Date.UTC(2026, 11, 19, 23, 59, 1)))).toBe('Sat Dec 19 23:59:01 2026');
  });

  // Messages whose lines already end in CR LF are read in place; the others are copied once.
  // Either way bytes, text and the byte form give the same messages.
  it.each<[string, string, string[], boolean[]]>([
    ['a message ending without a line end', 'Subject: a\r\n\r\nfin', ['Subject: a\r\n\r\nfin'], [true]],
    ['CR LF with trailing empty lines', 'Subject: a\r\n\r\nun\r\n\r\n\r\n', ['Subject: a\r\n\r\nun'], [true]],
    ['LF line ends', 'Subject: a\n\nun\ndeux\n', ['Subject: a\r\n\r\nun\r\ndeux'], [false]],
    ['CR LF and LF mixed', 'Subject: a\r\n\nun\r\ndeux', ['Subject: a\r\n\r\nun\r\ndeux'], [false]],
    ['a lone CR and one CR left before the last line end', 'Subject: a\n\nun\rdeux\r\r\n\r\n', ['Subject: a\r\n\r\nun\rdeux\r'], [false]],
    ['0 bytes', '', [], []],
    ['only empty lines', '\r\n\n', [], []],
    [
      'escaped "From " lines in a mailbox',
      'From a\nSubject: a\n\n>From x\n>>From y\n>Fromage\nFrom b\r\nSubject: b\r\n\r\n>From z\r\nFrom c\r\nSubject: c\r\n\r\nFrom?\r\n',
      ['Subject: a\r\n\r\nFrom x\r\n>From y\r\n>Fromage', 'Subject: b\r\n\r\nFrom z', 'Subject: c\r\n\r\nFrom?'],
      [false, false, true],
    ],
    ['">From " kept in a lone message', 'Subject: a\r\n\r\n>From x\r\n', ['Subject: a\r\n\r\n>From x'], [true]],
    ['a last "From " line without a message', 'From a\nSubject: x\nFrom b', ['Subject: x'], [true]],
  ])('reads %s', (_, text, raws, inPlace) => {
    const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
    const expected = raws.map((raw) => expect.objectContaining({ raw }));
    expect(readMbox(text)).toEqual(expected);
    expect(readMbox(bytes)).toEqual(readMbox(text));
    const asBytes = readMboxBytes(bytes);
    expect(asBytes.map((m) => ({ raw: bytesToLatin1(m.bytes), seen: m.seen, draft: m.draft }))).toEqual(readMbox(text));
    expect(asBytes.map((m) => m.bytes.buffer === bytes.buffer)).toEqual(inPlace);
  });
});
