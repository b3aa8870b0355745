import { describe, expect, it } from 'vitest';
import {
  checkPhoto, InvalidContactError, InvalidContactGroupError, normalisePostalAddress, parseAddressText, photoFromBase64, photoFromBytes,
  postalAddressText, updateContact, validateGroup,
} from './model';
import type { ContactRecord } from './model';

const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';
const bytes = (...head: number[]) => Uint8Array.from([...head, ...new Array(16).fill(0)]);
const ascii = (s: string) => [...s].map((c) => c.charCodeAt(0));

describe('contact model', () => {
  it.each<[string, Uint8Array, string | null]>([
    ['JPEG', bytes(0xff, 0xd8, 0xff, 0xe0), 'image/jpeg'],
    ['PNG', bytes(0x89, ...ascii('PNG')), 'image/png'],
    ['GIF', bytes(...ascii('GIF89a')), 'image/gif'],
    ['WEBP', bytes(...ascii('RIFF'), 0, 0, 0, 0, ...ascii('WEBP')), 'image/webp'],
    ['SVG text', bytes(...ascii('<svg xmlns')), null],
    ['RIFF audio', bytes(...ascii('RIFF'), 0, 0, 0, 0, ...ascii('WAVE')), null],
    ['too many bytes', new Uint8Array(150001).fill(0xff), null],
  ])('photo from bytes: %s', (_what, b, type) => {
    expect(photoFromBytes(b)?.split(';')[0] ?? null).toBe(type ? `data:${type}` : null);
  });

  it('takes a stored photo only when its content is an image, typed from the content', () => {
    expect(checkPhoto(`data:image/jpeg;base64,${PNG}`)).toBe(`data:image/png;base64,${PNG}`);
    expect(checkPhoto('data:image/png;base64,PHN2Zz48L3N2Zz4=')).toBeNull();
    expect(checkPhoto(`data:text/html;base64,${PNG}`)).toBeNull();
    expect(photoFromBase64(` ${PNG.slice(0, 20)}\n${PNG.slice(20)} `)).toBe(`data:image/png;base64,${PNG}`);
    expect(photoFromBase64('A'.repeat(200004))).toBeNull();
  });

  it('normalises postal addresses and writes them on one line', () => {
    const a = normalisePostalAddress({ street: ' 3 rue du Port \r\n\n Bât. C ', postalCode: ' 29200', locality: 'Brest ', country: 'France' });
    expect(a).toEqual({ street: '3 rue du Port\nBât. C', postalCode: '29200', locality: 'Brest', region: '', country: 'France' });
    expect(postalAddressText(a!)).toBe('3 rue du Port, Bât. C, 29200 Brest, France');
    expect(normalisePostalAddress({ street: ' \n ', locality: '' })).toBeUndefined();
  });

  it.each([
    ['Anne Leroy <anne@acme.fr>', { name: 'Anne Leroy', address: 'anne@acme.fr' }],
    ['"Leroy, Anne" <anne@acme.fr>', { name: 'Leroy, Anne', address: 'anne@acme.fr' }],
    ['<anne@acme.fr>', { name: null, address: 'anne@acme.fr' }],
    ['  anne@acme.fr ', { name: null, address: 'anne@acme.fr' }],
    ['   ', null],
  ])('reads the address text %j', (text, expected) => {
    expect(parseAddressText(text)).toEqual(expected);
  });

  it('keeps the name required and re-checks addresses and birthday on update', () => {
    const c: ContactRecord = { id: 'contact_1', displayName: 'Anne', emails: [], phones: [], groupIds: [], source: 'local' };
    expect(updateContact(c, { id: 'other', birthday: '--02-29' })).toMatchObject({ id: 'contact_1', birthday: '--02-29' });
    expect(() => updateContact(c, { displayName: ' ' })).toThrow(new InvalidContactError('Nom du contact requis.'));
    expect(() => updateContact(c, { emails: [{ address: 'anne@acme', label: null }] })).toThrow('Adresse mail invalide : "anne@acme".');
    expect(() => updateContact(c, { birthday: '1900-02-29' })).toThrow('Anniversaire invalide : "1900-02-29".');
  });

  it('validates groups: id and name required, members without repeats, CardDAV state only with a position', () => {
    expect(validateGroup({ id: 'g', name: 'Famille', contactIds: ['a', 'b', 'a'], carddavEtag: 'e', carddavDirty: true })).toEqual({ id: 'g', name: 'Famille', contactIds: ['a', 'b'] });
    expect(validateGroup({ id: 'g', name: 'F', contactIds: [], carddavHref: '/g', carddavDirty: false })).toEqual({ id: 'g', name: 'F', contactIds: [], carddavHref: '/g' });
    expect(() => validateGroup({ id: ' ', name: 'F', contactIds: [] })).toThrow(new InvalidContactGroupError('Identifiant de groupe requis.'));
    expect(() => validateGroup({ id: 'g', name: '', contactIds: [] })).toThrow('Nom du groupe requis.');
  });
});
