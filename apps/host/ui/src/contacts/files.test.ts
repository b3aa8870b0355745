import { describe, expect, it } from 'vitest';
import { isContactsAttachment, readContactsFile } from './files';

describe('contacts files', () => {
  it.each([
    ['carte.vcf', 'application/octet-stream', true],
    ['Contacts.VCARD', '', true],
    ['sans-extension', 'text/vcard', true],
    ['x', 'TEXT/X-VCARD; charset=utf-8', true],
    ['x.txt', 'text/directory', true],
    ['x.txt', 'text/plain', false],
    ['carte.vcf.exe', 'text/vcard', false],
    ['carte\u202Efcv.exe', 'text/x-vcard', false],
    ['contacts.csv', 'text/csv', false],
  ])('attachment %s (%s) read as contacts: %s', (name, type, expected) => {
    expect(isContactsAttachment(name, type)).toBe(expected);
  });

  it.each([
    ['a vCard after blank lines, any case', '\uFEFF\r\n  begin:vcard\r\nFN:Zoé\r\nEMAIL:zoe@exemple.org\r\nend:vcard\r\n', 'Zoé', 'zoe@exemple.org'],
    ['CSV', 'Name,E-mail Address\r\n"Martin, Paul",paul@exemple.org\r\n', 'Martin, Paul', 'paul@exemple.org'],
    ['CSV naming BEGIN:VCARD inside a field', 'Nom;Courriel;Notes\nLeroy;anne@acme.fr;"voir BEGIN:VCARD"\n', 'Leroy', 'anne@acme.fr'],
  ])('reads %s', (_what, text, name, address) => {
    const [card, ...rest] = readContactsFile(text);
    expect(rest).toEqual([]);
    expect([card?.displayName, card?.emails[0]?.address]).toEqual([name, address]);
  });
});
