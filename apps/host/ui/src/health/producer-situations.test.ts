import { describe, expect, it } from 'vitest';
import { checkProducerForm, normaliseTelecom, producerFormValues, type ProducerFormValues } from './producer-form.js';
import {
  addProducerSituation,
  chooseAccountSituation,
  makeDefaultProducerSituation,
  producerForAccount,
  producerSituationList,
  removeProducerSituation,
  type ProducerOrganization,
  type ProducerSituationSettings,
} from './producer-situations.js';
import type { ProducerIdentity } from './producer.js';

const typed: ProducerFormValues = {
  idNatPs: ' 8 1000 1234 56a ',
  family: ' Dupont ',
  given: '  ',
  specialtyCode: 'G15_10',
  telecom: '01 23 45 67 89',
  idNatSt: ' 3 12 ab ',
  organizationName: ' Cabinet ',
  practiceSettingCode: 'AMBULATOIRE',
  healthcareFacilityTypeCode: 'SA01',
};

describe('saving the producer form', () => {
  it('trims, drops blanks from the identifiers, upper-cases them, omits an empty given name, prefixes the phone', () => {
    const check = checkProducerForm(typed);
    expect(check.identity).toEqual({
      professional: { idNatPs: '81000123456A', specialtyCode: 'G15_10', family: 'Dupont', telecom: 'tel:0123456789' },
      organization: { idNatSt: '312AB', name: 'Cabinet', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA01' },
    });
    expect(check.problems).toEqual([]);
    expect(check.invalidFields.size).toBe(0);
  });

  it.each([
    ['01.23.45.67.89', 'tel:0123456789'],
    ['+33 1 23', 'tel:+33123'],
    ['tel:01 02', 'tel:0102'],
    ['mailto:dr.martin@example.org', 'mailto:dr.martin@example.org'],
    [' . ', undefined],
    ['', undefined],
  ])('the phone %o is stored as %o', (phone, stored) => {
    expect(normaliseTelecom(phone)).toBe(stored);
  });

  it('lists the problems in test order with the fields they mark', () => {
    const check = checkProducerForm({ telecom: 'abc', practiceSettingCode: 'AMBULATOIRE' });
    expect(check.problems).toEqual([
      'idNatPs-invalide',
      'specialite-inconnue',
      'nom-absent',
      'telecom-invalide',
      'idNatSt-invalide',
      'structure-sans-nom',
      'secteur-inconnu',
    ]);
    expect([...check.invalidFields].sort()).toEqual(
      ['idNatPs', 'specialtyCode', 'family', 'telecom', 'idNatSt', 'organizationName', 'healthcareFacilityTypeCode'].sort(),
    );
  });

  it('shows a stored identity back in the form, the phone without "tel:"', () => {
    const { identity } = checkProducerForm({ ...typed, given: 'Jean' });
    expect(producerFormValues(identity)).toMatchObject({ telecom: '0123456789', given: 'Jean', organizationName: 'Cabinet' });
    expect(checkProducerForm(producerFormValues(identity)).identity).toEqual(identity);
  });
});

const org = (idNatSt: string, name = `Structure ${idNatSt}`): ProducerOrganization => ({
  idNatSt,
  name,
  practiceSettingCode: 'AMBULATOIRE',
  healthcareFacilityTypeCode: 'SA01',
});
const identity: ProducerIdentity = {
  professional: { idNatPs: '810001234567', specialtyCode: 'G15_10', family: 'Dupont' },
  organization: org('3111'),
};
const base: ProducerSituationSettings = {
  producer: identity,
  producerSituations: [org('3222'), org('3111', 'Doublon du défaut'), org('3333'), org('3222', 'Doublon')],
  producerSituationByAccount: { cab: '3222', hop: '3333' },
};
const ids = (s: ProducerSituationSettings): string[] => producerSituationList(s).map((o) => o.idNatSt);

describe('practice situations', () => {
  it('lists the default first, then each other organisation once', () => {
    expect(ids(base)).toEqual(['3111', '3222', '3333']);
    expect(producerSituationList(base)[1]!.name).toBe('Structure 3222');
    expect(producerSituationList({})).toEqual([]);
  });

  it('adds a new organisation, and changes nothing for one already listed (the default included)', () => {
    const added = addProducerSituation(base, org('3444'));
    expect(added.kind).toBe('added');
    expect(added.kind === 'added' && ids(added.settings)).toEqual(['3111', '3222', '3333', '3444']);
    expect(addProducerSituation(base, org('3111'))).toEqual({ kind: 'unchanged' });
    expect(addProducerSituation(base, org('3333'))).toEqual({ kind: 'unchanged' });
  });

  it('refuses an organisation with problems, and any without a stored identity', () => {
    expect(addProducerSituation(base, { ...org('9x'), name: ' ' })).toEqual({ kind: 'problems', problems: ['idNatSt-invalide', 'structure-sans-nom'] });
    expect(addProducerSituation({}, org('3444'))).toEqual({ kind: 'problems', problems: ['idNatPs-invalide'] });
  });

  it('makes another situation the default, the former default joining the others', () => {
    const changed = makeDefaultProducerSituation(base, '3333')!;
    expect(changed.producer!.organization.idNatSt).toBe('3333');
    expect(changed.producer!.professional).toEqual(identity.professional);
    expect(ids(changed)).toEqual(['3333', '3111', '3222']);
    expect(makeDefaultProducerSituation(base, '3111')).toBeNull();
    expect(makeDefaultProducerSituation(base, '3999')).toBeNull();
  });

  it('removes a situation other than the default and resets the accounts that chose it', () => {
    const changed = removeProducerSituation(base, '3222')!;
    expect(ids(changed)).toEqual(['3111', '3333']);
    expect(changed.producerSituationByAccount).toEqual({ hop: '3333' });
    expect(producerForAccount(changed, 'cab')).toEqual(identity);
    expect(removeProducerSituation(base, '3111')).toBeNull();
    expect(removeProducerSituation(base, '3999')).toBeNull();
  });

  it.each([
    ['cab', '', { hop: '3333' }],
    ['new', '3111', { cab: '3222', hop: '3333', new: '3111' }],
    ['cab', '3333', { cab: '3333', hop: '3333' }],
    ['cab', '3999', null],
    ['new', '', null],
    ['cab', '3222', null],
  ])('account %s choosing %o gives %o', (account, choice, expected) => {
    const changed = chooseAccountSituation(base, account, choice);
    expect(changed === null ? null : changed.producerSituationByAccount).toEqual(expected);
  });

  it('deposits for an account with its chosen situation, else the default', () => {
    expect(producerForAccount(base, 'hop')!.organization.idNatSt).toBe('3333');
    expect(producerForAccount(base, 'other')).toBe(identity);
    expect(producerForAccount({ ...base, producerSituationByAccount: { x: 'gone' } }, 'x')).toBe(identity);
    expect(producerForAccount({}, 'cab')).toBeUndefined();
  });
});
