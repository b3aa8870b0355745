import { describe, expect, it } from 'vitest';
import { contactFormValues, contactFromForm, emptyContactForm, mergeIntoForm, PHOTO_REFUSED } from './form';
import type { ContactFormValues } from './form';
import type { ContactRecord } from './model';
import { senderValues } from './sender';

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';
const newId = () => 'contact_new';
const form = (over: Partial<ContactFormValues>): ContactFormValues => ({ ...emptyContactForm(), ...over });

const full: ContactRecord = {
  id: 'contact_1', displayName: 'Dr Élise Dupré', givenName: 'Élise', familyName: 'Dupré', namePrefix: 'Dr', nameSuffix: 'PhD', nickname: 'Lili',
  emails: [{ address: 'elise@exemple.fr', label: 'work' }, { address: 'lili@maison.fr', label: null }],
  phones: [{ number: '+33 6 12 34 56 78', label: 'cell' }], organization: 'Clinique du Parc', department: 'Cardiologie', jobTitle: 'Médecin',
  website: 'https://clinique.exemple.fr', notes: 'Ligne 1\nLigne 2',
  postalAddress: { street: '1 rue du Parc\nBât. B', postalCode: '69006', locality: 'Lyon', region: 'Rhône', country: 'France' },
  photo: PNG, birthday: '--02-29', groupIds: ['g1'], source: 'carddav', carddavHref: '/card/1.vcf', carddavEtag: '"e1"',
};

describe('contact form values', () => {
  it.each<[string, ContactRecord]>([
    ['every field', full],
    ['a bare collected contact made local', { id: 'contact_2', displayName: 'Zoé', emails: [{ address: 'zoe@exemple.org', label: null }], phones: [], groupIds: [], source: 'local' }],
    ['a full birthday', { ...full, birthday: '1980-07-14', source: 'local', carddavHref: undefined, carddavEtag: undefined }],
  ])('give back the record they came from: %s', (_what, record) => {
    const values = contactFormValues(JSON.parse(JSON.stringify(record)) as ContactRecord);
    expect(contactFromForm(values, record, newId)).toEqual({ ok: true, contact: JSON.parse(JSON.stringify(record)) });
  });

  it('show a birthday without year on a leap-year date and read it back as such', () => {
    const values = contactFormValues(full);
    expect([values.birthday, values.birthdayNoYear]).toEqual(['1604-02-29', true]);
    const r = contactFromForm({ ...values, birthday: '2023-12-25' }, full, newId);
    expect(r.ok && r.contact.birthday).toBe('--12-25');
  });

  it('replace every field of the edited contact, removing emptied ones, keeping its id and groups', () => {
    const values = form({ givenName: ' Élise ', familyName: 'Dupré', primaryEmail: 'elise@exemple.fr', phones: [{ number: ' ', label: 'home' }] });
    const r = contactFromForm(values, { ...full, source: 'collected' }, newId);
    expect(r).toEqual({
      ok: true,
      contact: {
        id: 'contact_1', displayName: 'Élise Dupré', givenName: 'Élise', familyName: 'Dupré', emails: [{ address: 'elise@exemple.fr', label: null }],
        phones: [], groupIds: ['g1'], source: 'local', carddavHref: '/card/1.vcf', carddavEtag: '"e1"',
      },
    });
  });

  it('split additional addresses at line breaks and commas, dropping repeats and the primary', () => {
    const values = form({
      displayName: 'Paul', primaryEmail: 'paul@a.fr', primaryEmailLabel: 'home',
      additionalEmails: [{ address: 'PAUL@a.fr, p@b.fr\n p@B.fr ,', label: 'work' }, { address: '', label: '' }],
    });
    const r = contactFromForm(values, null, newId);
    expect(r.ok && [r.contact.id, r.contact.emails]).toEqual(['contact_new', [{ address: 'paul@a.fr', label: 'home' }, { address: 'p@b.fr', label: 'work' }]]);
  });

  it.each<[string, Partial<ContactFormValues>, { field: string; message: string }[]]>([
    ['no name at all', { primaryEmail: 'a@b.fr' }, [{ field: 'displayName', message: 'Nom du contact requis.' }]],
    ['a bad primary and a bad additional address', { displayName: 'A', primaryEmail: 'a@b', additionalEmails: [{ address: 'ok@b.fr, x y@z.fr', label: '' }] }, [
      { field: 'primaryEmail', message: 'Adresse mail invalide : "a@b".' },
      { field: 'additionalEmails', message: 'Adresse mail invalide : "x y@z.fr".' },
    ]],
    ['a day that does not exist', { displayName: 'A', birthday: '2023-02-29' }, [{ field: 'birthday', message: 'Anniversaire invalide : "2023-02-29".' }]],
    ['a day without year that does not exist', { displayName: 'A', birthday: '2024-04-31', birthdayNoYear: true }, [{ field: 'birthday', message: 'Anniversaire invalide : "--04-31".' }]],
    ['a photo that is not an image', { displayName: 'A', photo: 'data:image/png;base64,SGVsbG8gd29ybGQ=' }, [{ field: 'photo', message: PHOTO_REFUSED }]],
  ])('are refused with the fields to mark: %s', (_what, over, errors) => {
    expect(contactFromForm(form(over), null, newId)).toEqual({ ok: false, errors });
  });

  it('form a display name from the name parts when none is typed', () => {
    const r = contactFromForm(form({ namePrefix: 'Mme', givenName: 'Anne', familyName: 'Leroy' }), null, newId);
    expect(r.ok && r.contact.displayName).toBe('Mme Anne Leroy');
  });
});

describe('merging a sender into a form', () => {
  const sender = senderValues('Anne Leroy <anne@acme.fr>', 'Anne Leroy\nAcheteuse\n01 23 45 67 89\n12 rue des Lilas, 69001 Lyon\nwww.acme.fr')!;

  it('fills empty fields, adds the address and new phones, keeps what was typed', () => {
    const existing = form({
      displayName: 'Anne', givenName: 'Anne-Marie', primaryEmail: 'anne.perso@exemple.fr', phones: [{ number: '01.23.45.67.89', label: 'work' }],
      addressLocality: 'Villeurbanne',
    });
    expect(mergeIntoForm(existing, sender)).toEqual({
      ...existing,
      familyName: 'Leroy', jobTitle: 'Acheteuse', website: 'https://www.acme.fr', addressStreet: '12 rue des Lilas', addressPostalCode: '69001',
      additionalEmails: [{ address: 'anne@acme.fr', label: '' }],
    });
  });

  it('makes the address primary in an empty form and does not repeat a present one', () => {
    const merged = mergeIntoForm(emptyContactForm(), sender);
    expect([merged.displayName, merged.primaryEmail, merged.phones]).toEqual(['Anne Leroy', 'anne@acme.fr', [{ number: '01 23 45 67 89', label: '' }]]);
    const again = mergeIntoForm(form({ primaryEmail: 'x@y.fr', additionalEmails: [{ address: 'ANNE@acme.fr', label: 'work' }] }), sender);
    expect(again.additionalEmails).toEqual([{ address: 'ANNE@acme.fr', label: 'work' }]);
  });
});
