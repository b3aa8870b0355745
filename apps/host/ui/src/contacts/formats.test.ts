import { execFileSync } from 'node:child_process';
import { describe, expect, it } from 'vitest';
import { guardCell, readContactsCsv, writeContactsCsv, parseCsvRows } from './csv';
import { findDuplicates, mergeContacts } from './duplicates';
import { birthdaysInRange, parseBirthday } from './model';
import type { ContactRecord } from './model';
import { readVcards, writeVcards } from './vcard';

const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';

function contact(over: Partial<ContactRecord>): ContactRecord {
  return { id: 'c1', displayName: 'Zoé Martin', emails: [], phones: [], groupIds: [], source: 'local', ...over };
}

// python3-vobject reads our cards (answering name, addresses, birthday, note) and writes its own.
const VOBJECT = String.raw`
import json, sys, vobject
req = json.load(sys.stdin)
read = []
for card in vobject.readComponents(req["ours"]):
    read.append({"fn": card.fn.value, "emails": [e.value for e in card.contents.get("email", [])],
                 "bday": card.bday.value if "bday" in card.contents else None,
                 "note": card.note.value if "note" in card.contents else None,
                 "photo": len(card.photo.value) if "photo" in card.contents else 0})
c = vobject.vCard()
c.add("n").value = vobject.vcard.Name(family="Dupré", given="Élise")
c.add("fn").value = "Élise Dupré"
e = c.add("email"); e.value = "elise@example.fr"; e.type_param = "WORK"
c.add("tel").value = "+33 1 23 45 67 89"
c.add("org").value = ["Société, Générale", "Service; Paie"]
c.add("note").value = "ligne 1\nligne 2, suite"
c.add("bday").value = "1980-02-29"
print(json.dumps({"read": read, "theirs": c.serialize()}))
`;

describe('vCard', () => {
  it('is read by python3-vobject and reads what vobject writes', () => {
    const ours = writeVcards([
      contact({
        emails: [{ address: 'zoe@example.org', label: 'work' }],
        notes: 'Première ligne\nDeuxième; avec, ponctuation',
        birthday: '--02-29',
        photo: `data:image/png;base64,${PNG}`,
        organization: 'ACME',
        department: 'R&D',
        postalAddress: { street: '1 rue X\nBât. B', postalCode: '75001', locality: 'Paris', region: '', country: 'France' },
      }),
      contact({ id: 'c2', displayName: 'A very long name '.repeat(8).trim(), emails: [{ address: 'long@example.org', label: null }], birthday: '1990-07-14' }),
    ]);
    const out = JSON.parse(execFileSync('/usr/bin/python3', ['-c', VOBJECT], { input: JSON.stringify({ ours }) }).toString()) as {
      read: { fn: string; emails: string[]; bday: string | null; note: string | null; photo: number }[];
      theirs: string;
    };
    expect(out.read[0]).toEqual({ fn: 'Zoé Martin', emails: ['zoe@example.org'], bday: '1604-02-29', note: 'Première ligne\nDeuxième; avec, ponctuation', photo: 70 });
    expect(out.read[1]).toMatchObject({ fn: 'A very long name '.repeat(8).trim(), bday: '1990-07-14' });
    const [theirs] = readVcards(out.theirs);
    expect(theirs).toMatchObject({
      displayName: 'Élise Dupré',
      givenName: 'Élise',
      familyName: 'Dupré',
      emails: [{ address: 'elise@example.fr', label: 'work' }],
      phones: [{ number: '+33 1 23 45 67 89', label: null }],
      organization: 'Société, Générale',
      department: 'Service; Paie',
      notes: 'ligne 1\nligne 2, suite',
      birthday: '1980-02-29',
    });
    const back = readVcards(ours)[0];
    expect(back).toMatchObject({ birthday: '--02-29', photo: `data:image/png;base64,${PNG}`, postalAddress: { street: '1 rue X\nBât. B' } });
  });

  it('reads a 2.1 card with quoted-printable ISO-8859-1 split by soft line breaks', () => {
    const card = [
      'BEGIN:VCARD',
      'VERSION:2.1',
      'FN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Fran=E7ois L=E9ger de la Cha=',
      '=EEne',
      'EMAIL;INTERNET;PREF;HOME:f@example.org',
      'BDAY:00000101',
      'END:VCARD',
    ].join('\r\n');
    expect(readVcards(card)).toEqual([
      { displayName: 'François Léger de la Chaîne', emails: [{ address: 'f@example.org', label: 'home' }], phones: [], categories: [] },
    ]);
    expect(readVcards('BEGIN:VCARD\nN:Solo;;;;\nFN:Solo\nEND:VCARD')[0]).toEqual({ displayName: 'Solo', emails: [], phones: [], categories: [] });
  });

  it('reads birthday forms', () => {
    const cases: [string, string | null, string | null][] = [
      ['--0229', null, '--02-29'], ['19850315', null, '1985-03-15'], ['1604-06-01', null, '--06-01'],
      ['2000-06-01', '2000', '--06-01'], ['0000-01-01', null, null], ['2023-02-29', null, null], ['1985-03-15T00:00:00Z', null, '1985-03-15'],
    ];
    for (const [value, omit, want] of cases) expect(parseBirthday(value, omit), value).toBe(want);
    const fromLeap = birthdaysInRange([contact({ birthday: '--02-29' })], new Date(2025, 0, 1), new Date(2026, 0, 1));
    expect(fromLeap.map((b) => b.day)).toEqual(['2025-02-28']);
  });
});

describe('contacts CSV', () => {
  it('reads French headers with ";" separators and quoted fields', () => {
    const text = '\uFEFFPrénom;Nom;Adresse e-mail;Téléphone mobile;Ville;Code postal\r\n"Anne";"Leroy";anne@example.fr;"+33 6 00";Lyon;69001\r\n;;;;;\r\n';
    expect(readContactsCsv(text)).toEqual([
      {
        displayName: 'Anne Leroy',
        givenName: 'Anne',
        familyName: 'Leroy',
        emails: [{ address: 'anne@example.fr', label: null }],
        phones: [{ number: '+33 6 00', label: 'mobile' }],
        postalAddress: { street: '', postalCode: '69001', locality: 'Lyon', region: '', country: '' },
        categories: [],
      },
    ]);
  });

  it('guards formula cells on export and round-trips through the reader', () => {
    const out = writeContactsCsv([
      contact({ displayName: '=HYPERLINK("x")', notes: '@cmd', phones: [{ number: '+33 (1) 23.45-67', label: null }], emails: [{ address: 'a@x.org', label: null }, { address: 'b@x.org', label: null }] }),
    ]);
    expect(out.startsWith('\uFEFF"First Name","Last Name","Display Name","Nickname","E-mail Address","E-mail 2 Address","Phone",')).toBe(true);
    expect(out.endsWith('\r\n')).toBe(true);
    const [, row] = parseCsvRows(out);
    expect(row?.slice(0, 7)).toEqual(["'=HYPERLINK(\"x\")", '', "'=HYPERLINK(\"x\")", '', 'a@x.org', 'b@x.org', '+33 (1) 23.45-67']);
    expect(row).toContain("'@cmd");
  });
});

describe('the formula guard', () => {
  it.each([
    ['=1+1', "'=1+1"],
    ['+33 6 12 34 56 78', '+33 6 12 34 56 78'],
    ['-12.5', '-12.5'],
    ['+1 (555) 010-0199', '+1 (555) 010-0199'],
    ['+1\t2', "'+1\t2"],
    ['-2+3*A1', "'-2+3*A1"],
    ['@SUM(A1)', "'@SUM(A1)"],
    ['\tcmd', "'\tcmd"],
    ['\rcmd', "'\rcmd"],
    ['Dupont', 'Dupont'],
  ])('writes %j as %j', (cell, written) => {
    expect(guardCell(cell)).toBe(written);
  });
});

describe('duplicates', () => {
  it('joins by address in any case and by normalised name, and merges them', () => {
    const a = contact({ id: 'a', displayName: 'Jean Dupont', emails: [{ address: 'JD@x.org', label: null }], source: 'collected' });
    const b = contact({ id: 'b', displayName: 'J. Dupont', emails: [{ address: 'jd@x.org', label: 'work' }], phones: [{ number: '01 02', label: null }], notes: 'n1' });
    const c = contact({ id: 'c', displayName: 'Élodie R', notes: 'x' });
    const d = contact({ id: 'd', displayName: 'elodie  r' });
    const groups = findDuplicates([a, b, c, d]);
    expect(groups.map((g) => [g.reason, g.value, g.contacts.map((x) => x.id)])).toEqual([
      ['email', 'jd@x.org', ['a', 'b']],
      ['name', 'Élodie R', ['c', 'd']],
    ]);
    const m = mergeContacts([a, b]);
    expect(m.primary.id).toBe('b');
    expect(m.merged).toMatchObject({ displayName: 'J. Dupont', source: 'local', emails: [{ address: 'jd@x.org', label: 'work' }] });
    expect(m.conflicts).toEqual([{ field: 'displayName', kept: 'J. Dupont', dropped: 'Jean Dupont' }]);
    expect(() => mergeContacts([a])).toThrow('Une fusion demande au moins deux fiches.');
  });
});
