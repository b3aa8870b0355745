import { describe, expect, it } from 'vitest';
import { ACTIVITY_SECTORS, PRACTICE_SETTINGS, SPECIALTIES, codeEntry, producerIdentityProblems, type ProducerIdentity } from './index.js';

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

describe('the code tables', () => {
  const systems = (table: Record<string, { system: string }>): Record<string, number> => {
    const out: Record<string, number> = {};
    for (const key of Object.keys(table)) out[table[key]!.system] = (out[table[key]!.system] ?? 0) + 1;
    return out;
  };

  it('hold every entry of the three nomenclatures, by code system', () => {
    expect(Object.keys(SPECIALTIES)).toHaveLength(400);
    expect(systems(SPECIALTIES)).toEqual({
      '1.2.250.1.213.1.1.4.6': 7,
      '1.2.250.1.213.1.1.4.5': 313,
      '1.2.250.1.213.1.6.1.107': 75,
      '1.2.250.1.213.1.6.1.109': 4,
      '1.2.250.1.213.1.6.1.4': 1,
    });
    expect(Object.keys(SPECIALTIES).filter((k) => k.startsWith('G15_10/'))).toHaveLength(253);
    expect(Object.keys(PRACTICE_SETTINGS)).toHaveLength(12);
    expect(Object.keys(ACTIVITY_SECTORS)).toHaveLength(69);
    expect(systems(ACTIVITY_SECTORS)).toEqual({ '1.2.250.1.213.1.1.4.6': 2, '1.2.250.1.71.4.2.4': 67 });
    // Keys are own keys only, and no two labels of a table are the same.
    for (const table of [SPECIALTIES, PRACTICE_SETTINGS, ACTIVITY_SECTORS]) {
      expect(codeEntry(table, 'constructor')).toBeNull();
      const labels = Object.keys(table).map((k) => table[k]!.label);
      expect(new Set(labels).size).toBe(labels.length);
    }
  });

  it.each([
    [SPECIALTIES, 'G15_10/SM01', 'Médecin - Anatomie et Cytologie pathologiques (SM)'],
    [SPECIALTIES, 'G15_10/DSM200', 'Médecin - Addictologie (DNQ)'],
    [SPECIALTIES, 'G15_10/80', 'Médecin - Homéopathie (OP)'],
    [SPECIALTIES, 'G15_10/SM95', 'Médecin - SM95 (SM)'],
    [SPECIALTIES, 'G15_10/C83', 'Médecin - C83 (C)'],
    [SPECIALTIES, 'G15_10/SST27', 'Médecin - SST27 (SST)'],
    [SPECIALTIES, 'G15_21/A', "Pharmacien titulaire d'officine"],
    [SPECIALTIES, 'G15_21/DA', 'Pharmacien adjoint'],
    [SPECIALTIES, 'G15_60/SI07', 'Infirmier(ère) anesthésiste (SI)'],
    [SPECIALTIES, 'G16_50', 'Sage-Femme en formation'],
    [SPECIALTIES, 'G15_98', 'Manipulateur ERM'],
    [SPECIALTIES, '300', 'Assistant de service social (PAERPA)'],
    [SPECIALTIES, '379', 'PADHUE - Chirurgien Dentiste'],
    [SPECIALTIES, '318', null],
    [SPECIALTIES, '93', 'Psychologue'],
    [SPECIALTIES, 'LOGICIEL_DUI', 'Logiciel de Dossier Usager Informatisé'],
    [PRACTICE_SETTINGS, 'SAMU_SMUR', 'SAMU/SMUR'],
    [ACTIVITY_SECTORS, 'SA01', 'Etablissement public de santé'],
    [ACTIVITY_SECTORS, 'SA69', 'Maisons de naissance'],
    [ACTIVITY_SECTORS, 'SA11', null],
    [ACTIVITY_SECTORS, 'SA62', null],
  ])('%#: %s → %s', (table, key, label) => {
    expect(codeEntry(table, key)?.label ?? null).toBe(label);
  });
});
