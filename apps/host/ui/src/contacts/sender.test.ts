import { describe, expect, it } from 'vitest';
import { senderValues, splitPersonName } from './sender';

describe('values from a sender', () => {
  it('splits names by capitals, else at the last word', () => {
    expect(splitPersonName('Jean-Pierre DUPONT')).toEqual({ givenName: 'Jean-Pierre', familyName: 'DUPONT' });
    expect(splitPersonName('Marie Claire Martin')).toEqual({ givenName: 'Marie Claire', familyName: 'Martin' });
  });

  it('reads the signature block above the quoted text', () => {
    const text = [
      'Bonjour,', 'Merci pour votre retour.', '', 'Cordialement,', 'Anne Leroy', 'Responsable des achats',
      'Tél. : +33 1 23 45 67 89', '12 rue des Lilas, 69001 Lyon', 'https://www.acme.fr', 'https://linkedin.com/in/anne',
      '------', '+33 6 99 99 99 99', '> ancienne ligne Anne Leroy',
    ].join('\n');
    expect(senderValues('Anne Leroy <anne@acme.fr>', text)).toEqual({
      displayName: 'Anne Leroy', address: 'anne@acme.fr', givenName: 'Anne', familyName: 'Leroy',
      phones: ['+33 1 23 45 67 89'], website: 'https://www.acme.fr', street: '12 rue des Lilas', postalCode: '69001', locality: 'Lyon',
      jobTitle: 'Responsable des achats',
    });
    expect(senderValues('bob@x.org', null)).toEqual({ displayName: 'bob@x.org', address: 'bob@x.org', phones: [] });
  });
});
