import { describe, expect, it } from 'vitest';
import { CpsDataError, cpsErrorCode, readCpsActivity, readCpsCard, readCpsHolder, readCpsProfessional } from './cps-card.js';
import { cardSpecialtyCode, fillProducerFromCard } from './producer-fill.js';
import type { ProducerIdentity } from './producer.js';

const latin1 = (text: string): number[] => [...text].map((c) => c.charCodeAt(0));
const tlv = (tag: number, value: number[]): number[] => {
  if (value.length < 0x80) return [tag, value.length, ...value];
  if (value.length < 0x100) return [tag, 0x81, value.length, ...value];
  return [tag, 0x82, value.length >> 8, value.length & 0xff, ...value];
};
const bytes = (list: number[]): Uint8Array => Uint8Array.from(list);

const holder = tlv(0xe4, [
  ...tlv(0x80, [2]),
  ...tlv(0x81, latin1('LEFÈVRE\0\0  ')),
  ...tlv(0x83, [...latin1('Hélène'), 0xff, ...latin1(' Marie '), 0xff]),
  ...tlv(0x84, latin1(' Hélène ')),
]);
const professional = (profession: number | null, specialty: string | null): number[] =>
  tlv(0xed, [
    ...tlv(0x80, [0]),
    ...tlv(0x81, latin1('810001234567')),
    ...(profession === null ? [] : tlv(0x82, [profession])),
    ...tlv(0x84, latin1('LEFEVRE-MARTIN')),
    ...(specialty === null ? [] : tlv(0x85, latin1(specialty))),
  ]);
const activity = (name: string, id: string, sector: string): number[] =>
  tlv(0xee, [...tlv(0x80, [1]), ...tlv(0x81, [2]), ...tlv(0x83, [1]), ...tlv(0x84, latin1(name)), ...tlv(0x85, latin1(id)), ...tlv(0x86, latin1(sector))]);

describe('card records', () => {
  it('reads the holder: ISO-8859-1, trailing NULs and spaces trimmed, given names split on 0xFF', () => {
    expect(readCpsHolder(bytes(holder))).toEqual({
      civility: 2,
      birthName: 'LEFÈVRE',
      givenNames: ['Hélène', 'Marie'],
      usualGivenName: 'Hélène',
    });
  });

  it('reads one- and two-byte lengths, and a repeated tag keeps its last value', () => {
    const long = 'A'.repeat(200);
    const longer = 'B'.repeat(300);
    const record = tlv(0xed, [...tlv(0x80, [3]), ...tlv(0x81, latin1('0123')), ...tlv(0x81, latin1('899')), ...tlv(0x84, latin1(long)), ...tlv(0x85, latin1(longer))]);
    expect(record[1]).toBe(0x82);
    expect(readCpsProfessional(bytes(record))).toEqual({ cardType: 3, idNatPs: '899', practisingName: long, specialty: longer });
  });

  it('reads an activity', () => {
    expect(readCpsActivity(bytes(activity('Cabinet du Parc', '31234567890', 'SA69')))).toEqual({
      practiceMode: 1,
      status: 2,
      situationNumber: 1,
      organizationName: 'Cabinet du Parc',
      organizationId: '31234567890',
      sectorCode: 'SA69',
    });
  });

  it.each([
    ['a length byte of 0x83', [0xe4, 0x83, 0, 0, 1, 0], 'longueur TLV non prise en charge'],
    ['a length of 0x80', [0xe4, 0x80], 'longueur TLV non prise en charge'],
    ['an empty record', [], 'TLV tronqué'],
    ['a template running past the data', [0xe4, 0x05, 0x81, 0x01], 'TLV tronqué'],
    ['a field running past its template', [0xe4, 0x03, 0x81, 0x05, 0x41], 'TLV tronqué'],
    ['a two-byte length cut short', [0xe4, 0x82, 0x01], 'TLV tronqué'],
    ['another template', tlv(0xed, []), 'gabarit ed au lieu de e4'],
    ['a low tag', tlv(0x05, []), 'gabarit 05 au lieu de e4'],
    ['no birth name', tlv(0xe4, tlv(0x84, latin1('Jo'))), 'champ obligatoire absent : Nom_patronym'],
    ['a blank birth name', tlv(0xe4, [...tlv(0x81, latin1(' \0')), ...tlv(0x84, latin1('Jo'))]), 'champ obligatoire absent : Nom_patronym'],
    ['no usual given name', tlv(0xe4, tlv(0x81, latin1('X'))), 'champ obligatoire absent : Prénom_Usuel'],
  ])('the holder with %s fails: %s', (_case, record, message) => {
    const read = (): unknown => readCpsHolder(bytes(record));
    expect(read).toThrow(CpsDataError);
    expect(read).toThrow(new CpsDataError(message));
  });

  it.each([
    [tlv(0xed, [...tlv(0x81, latin1('8')), ...tlv(0x84, latin1('X'))]), 'Type_Carte_PS'],
    [tlv(0xed, [...tlv(0x80, []), ...tlv(0x81, latin1('8')), ...tlv(0x84, latin1('X'))]), 'Type_Carte_PS'],
    [tlv(0xed, [...tlv(0x80, [0]), ...tlv(0x84, latin1('X'))]), 'Id_Nat_PS'],
    [tlv(0xed, [...tlv(0x80, [0]), ...tlv(0x81, latin1('8'))]), 'Nom_Exerc'],
  ])('a professional record missing a required field names it (%#)', (record, name) => {
    expect(() => readCpsProfessional(bytes(record))).toThrow(`champ obligatoire absent : ${name}`);
  });

  it.each([
    [tlv(0xee, [...tlv(0x81, [0]), ...tlv(0x83, [1])]), 'Mode_Exerc'],
    [tlv(0xee, [...tlv(0x80, [0]), ...tlv(0x83, [1])]), 'Statut_Exerc'],
    [tlv(0xee, [...tlv(0x80, [0]), ...tlv(0x81, [1])]), 'No_Log_Sit'],
  ])('an activity record missing a required field names it (%#)', (record, name) => {
    expect(() => readCpsActivity(bytes(record))).toThrow(`champ obligatoire absent : ${name}`);
  });

  it('decodes the command answer and refuses what is not byte arrays', () => {
    const card = readCpsCard({ holder, professional: professional(10, 'SM01'), activities: [activity('A', '1', 'SA01')] });
    expect(card.activities).toHaveLength(1);
    expect(readCpsCard({ holder, professional: professional(10, null), activities: [] }).activities).toEqual([]);
    for (const bad of [null, { holder: 'x', professional: [], activities: [] }, { holder, professional: [256], activities: [] }, { holder, professional: professional(10, null), activities: {} }]) {
      expect(() => readCpsCard(bad)).toThrow(CpsDataError);
    }
  });

  it.each([
    ['code-faux', 'code-faux'],
    [new Error('carte-bloquee'), 'carte-bloquee'],
    ['cryptolib-absente', 'cryptolib-absente'],
    ['carte-absente', 'carte-absente'],
    ['AgentTimeout', 'lecture-impossible'],
    [new CpsDataError('carte-absente'), 'lecture-impossible'],
    [undefined, 'lecture-impossible'],
  ])('the failure %o gives the code %s', (error, code) => {
    expect(cpsErrorCode(error)).toBe(code);
  });
});

describe('filling from the card', () => {
  const stored: ProducerIdentity = {
    professional: { idNatPs: '0999', specialtyCode: 'G15_60', family: 'Ancien', telecom: 'tel:0102030405' },
    organization: { idNatSt: '1999', name: 'Ancienne', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA01' },
  };

  it.each([
    [10, 'SM01', 'G15_10/SM01'],
    [10, 'ZZ99', 'G15_10'],
    [10, undefined, 'G15_10'],
    [0x15, 'DA', 'G15_21/DA'],
    [7, 'SM01', undefined],
    [undefined, 'SM01', undefined],
  ])('profession %o with specialty %o gives %o', (profession, specialty, key) => {
    expect(cardSpecialtyCode(profession, specialty)).toBe(key);
  });

  it('fills the professional and the activity over the stored identity, counting each field set', () => {
    const card = readCpsCard({ holder, professional: professional(0x0a, 'SM01'), activities: [activity('Cabinet du Parc', '31234567890', 'SA69')] });
    const fill = fillProducerFromCard(stored, { ...card, activity: card.activities[0] });
    expect(fill).toEqual({
      count: 7,
      identity: {
        professional: { idNatPs: '810001234567', specialtyCode: 'G15_10/SM01', family: 'LEFEVRE-MARTIN', given: 'Hélène', telecom: 'tel:0102030405' },
        organization: { idNatSt: '31234567890', name: 'Cabinet du Parc', practiceSettingCode: 'AMBULATOIRE', healthcareFacilityTypeCode: 'SA69' },
      },
    });
  });

  it('without an activity (no PIN) fills only the professional fields, from an empty identity', () => {
    const card = readCpsCard({ holder, professional: professional(99, null), activities: [] });
    expect(fillProducerFromCard(null, { ...card, activity: card.activities[0] })).toEqual({
      count: 3,
      identity: {
        professional: { idNatPs: '810001234567', specialtyCode: '', family: 'LEFEVRE-MARTIN', given: 'Hélène' },
        organization: { idNatSt: '', name: '', practiceSettingCode: '', healthcareFacilityTypeCode: '' },
      },
    });
  });

  it('keeps the stored sector when the card names one outside the table', () => {
    const card = readCpsCard({ holder, professional: professional(10, null), activities: [activity('X', '3111', 'SA11')] });
    const fill = fillProducerFromCard(stored, { ...card, activity: card.activities[0] });
    expect(fill.identity.organization.healthcareFacilityTypeCode).toBe('SA01');
    expect(fill.count).toBe(6);
  });
});
