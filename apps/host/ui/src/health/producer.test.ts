import { describe, expect, it } from 'vitest';
import { producerIdentityProblems, type ProducerIdentity } from './index.js';

const complete: ProducerIdentity = {
  professional: { idNatPs: '810001234567', specialtyCode: 'G15_10', family: 'Dupont', telecom: 'tel:+33 1.23-45' },
  organization: { idNatSt: '3123456789', name: 'Cabinet', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA01' },
};

describe('producerIdentityProblems', () => {
  it.each([
    [{}, {}, []],
    [{ idNatPs: '9123', specialtyCode: 'toString', family: ' ', telecom: 'fax:1' }, {}, ['idNatPs-invalide', 'specialite-inconnue', 'nom-absent', 'telecom-invalide']],
    [{ telecom: 'mailto:dr@example.org' }, { idNatSt: '5abc', name: '', practiceSettingCode: 'X', healthcareFacilityTypeCode: '__proto__' }, ['idNatSt-invalide', 'structure-sans-nom', 'cadre-inconnu', 'secteur-inconnu']],
  ])('%o %o → %o', (professional, organization, expected) => {
    const identity = {
      professional: { ...complete.professional, ...professional },
      organization: { ...complete.organization, ...organization },
    };
    expect(producerIdentityProblems(identity)).toEqual(expected);
  });
});
