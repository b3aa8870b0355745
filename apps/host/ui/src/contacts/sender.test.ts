import { describe, expect, it } from 'vitest';
import { emptyContactForm } from './form';
import type { ContactFormValues } from './form';
import { senderValues, splitPersonName } from './sender';

describe('values from a sender', () => {
  it.each([
    ['Jean-Pierre DUPONT', 'Jean-Pierre', 'DUPONT'],
    ['Marie Claire Martin', 'Marie Claire', 'Martin'],
    ['LE GALL Anne-Sophie', 'Anne-Sophie', 'LE GALL'],
    ["Hélène D'ARTOIS", 'Hélène', "D'ARTOIS"],
    ['BERNARD', '', 'BERNARD'],
    ['ACME SAS', 'ACME', 'SAS'],
  ])('splits %s by capitals, else at the last word', (name, givenName, familyName) => {
    expect(splitPersonName(name)).toEqual({ givenName, familyName });
  });

  const sig = (...lines: string[]) => lines.join('\n');
  const cases: [string, string, string | null, Partial<ContactFormValues>][] = [
    [
      'a full signature above the quoted text',
      'Anne Leroy <anne@acme.fr>',
      sig('Bonjour,', 'Merci pour votre retour.', '', 'Cordialement,', 'Anne Leroy', 'Responsable des achats',
        'Tél. : +33 1 23 45 67 89', '12 rue des Lilas, 69001 Lyon', 'https://linkedin.com/in/anne', 'www.acme.fr.',
        '------', '+33 6 99 99 99 99', '> ancienne ligne Anne Leroy'),
      {
        givenName: 'Anne', familyName: 'Leroy', jobTitle: 'Responsable des achats', phones: [{ number: '+33 1 23 45 67 89', label: '' }],
        website: 'https://www.acme.fr', addressStreet: '12 rue des Lilas', addressPostalCode: '69001', addressLocality: 'Lyon',
      },
    ],
    [
      'the town on the next line, two phones, a repeated number and a meeting room',
      '"Paul DURAND" <p.durand@mairie-exemple.fr>',
      sig('Paul, à quelle heure ?', '', 'Paul DURAND', 'Chargé de mission urbanisme', 'Hôtel de ville', '3, place de la Mairie 44000',
        'Nantes', 'Standard 02.40.00.00.00 – Portable 06 12 34 56 78', 'Ligne directe : 02 40 00 00 00',
        'Réunion : https://meet.google.com/abc-defg-hij puis http://www.nantes-exemple.fr/urbanisme'),
      {
        givenName: 'Paul', familyName: 'DURAND', jobTitle: 'Chargé de mission urbanisme',
        phones: [{ number: '02.40.00.00.00', label: '' }, { number: '06 12 34 56 78', label: '' }],
        website: 'http://www.nantes-exemple.fr/urbanisme', addressStreet: '3, place de la Mairie', addressPostalCode: '44000', addressLocality: 'Nantes',
      },
    ],
    [
      'the last line naming the sender, a signature cut by a rule, too few digits for a phone',
      'Claire Petit <claire@exemple.org>',
      sig('Claire Petit vous a partagé un document et vous écrit ceci :', 'Claire Petit', 'Poste 4521', '________', 'Association Exemple'),
      { givenName: 'Claire', familyName: 'Petit', jobTitle: '', phones: [] },
    ],
    ['an address only', 'bob@exemple.org', 'Bob\n01 23 45 67 89', { displayName: 'bob@exemple.org', givenName: '', familyName: '', phones: [] }],
    ['a name equal to the address', '"bob@exemple.org" <bob@exemple.org>', null, { displayName: 'bob@exemple.org', familyName: '' }],
  ];
  it.each(cases)('reads %s', (_what, sender, text, expected) => {
    const address = /<([^>]+)>/.exec(sender)?.[1] ?? sender;
    const name = /^"?([^"<]+?)"?\s*</.exec(sender)?.[1];
    expect(senderValues(sender, text)).toEqual({
      ...emptyContactForm(),
      displayName: name && name !== address ? name : address,
      primaryEmail: address,
      ...expected,
    });
  });

  it('answers nothing for an empty sender', () => {
    expect(senderValues('  ', 'texte')).toBeNull();
  });
});
