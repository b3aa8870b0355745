import { describe, expect, it } from 'vitest';
import { decodeHprimBytes, hprimDateTime, hprimRecords, isHprimCandidate, readHprim, readHprimText } from './hprim.js';
import { growthRatio, LINEAR_RATIO } from './testing/growth.js';

const REPORT = [
  'H|^~\\&|LABO DU CENTRE^12345|Dr Martin|20261218083000',
  'P|1|DURAND^Claire|MARTIN|19850512|F|285 05 78 006 084 09|LAB-1234',
  'OBX|1|NM|GLU^Glucose||5.2|mmol/L|3.9-5.8|N',
  'OBX|2|NM|HB^Hémoglobine||10.1|g/dL|12-16|L',
  '  R|1|K|4.1|mmol/L|3.5-5.0|n   ',
  'C|1|  Prélèvement  |à jeun|',
  'C|2|   |',
  'L|1',
].join('\r\n');

describe('the HPRIM reader', () => {
  it('reads the header, the patient, the observations and the comments of a report', () => {
    const report = readHprimText(REPORT)!;
    expect(report.sender).toBe('LABO DU CENTRE');
    expect(report.sentAt).toBe('2026-12-18T08:30:00');
    expect(report.patient).toMatchObject({
      usedName: 'DURAND',
      birthName: 'MARTIN',
      firstName: 'Claire',
      birthDate: '1985-05-12',
      sex: 'F',
      claimedMatricule: '285057800608409',
      recordRef: 'LAB-1234',
    });
    expect(report.patient.birthDateImpossible).toBeUndefined();
    expect(report.observations.map((o) => [o.code, o.label, o.value, o.unit, o.referenceRange, o.abnormalFlag])).toEqual([
      ['GLU', 'Glucose', '5.2', 'mmol/L', '3.9-5.8', 'N'],
      ['HB', 'Hémoglobine', '10.1', 'g/dL', '12-16', 'L'],
      [undefined, 'K', '4.1', 'mmol/L', '3.5-5.0', 'n'],
    ]);
    expect(report.comments.map((c) => [c.label, c.value])).toEqual([['Commentaire', 'Prélèvement à jeun']]);
    // Spans point at the records in the text, without their ends and trailing blanks.
    const r = report.observations[2]!;
    expect(REPORT.slice(r.span.start, r.span.end)).toBe('  R|1|K|4.1|mmol/L|3.5-5.0|n');
    expect(r.raw).toBe('  R|1|K|4.1|mmol/L|3.5-5.0|n');
    expect(report.records.map((x) => x.type)).toEqual(['H', 'P', 'OBX', 'OBX', 'R', 'C', 'C', 'L']);
  });

  it.each([
    ['OBX lines without a header or patient', 'OBX|1|NM|GLU^Glucose||5.2\nOBX|2|NM|K||4'],
    ['two patients', 'H|x\nP|1|DURAND\nP|2|MARTIN\nOBX|1|NM|GLU||5'],
    ['no patient', 'H|x\nOBX|1|NM|GLU||5'],
    ['observations without a value or a label', 'P|1|DURAND\nOBX|1|NM|GLU^Glucose||\nOBX|2|NM|^||5\nR|||4'],
    ['plain prose', 'Bonjour, voici les résultats.\nCordialement.'],
    ['lower-case types', 'p|1|DURAND\nobx|1|NM|GLU||5'],
  ])('finds no report in %s', (_case, text) => {
    expect(readHprimText(text)).toBeNull();
  });

  it.each<[string, string, Record<string, unknown>]>([
    ['a matricule written with dots, Corsica 2A', '1 85 05 2A 006 084 09', { claimedMatricule: '18505' + '2A' + '00608409' }],
    ['a matricule with another letter is a name, not a matricule', '18505 2C 006 084 09', {}],
    ['29 February of a year that is not leap', '20230229', { birthDate: '2023-02-29', birthDateImpossible: true }],
    ['29 February of 2000', '20000229', { birthDate: '2000-02-29' }],
    ['a year before 1880 falls through to the later rules', '18790101', {}],
    ['a second date falls through', '19850512|19900101', { birthDate: '1985-05-12' }],
    ['sex codes', 'x', { sex: 'U' }],
    ['a record reference', 'AB-12', { recordRef: 'AB-12' }],
    ['a first name from the second name when the first has none', "DURAND|MARTIN^Anne-Marie", { usedName: 'DURAND', birthName: 'MARTIN', firstName: 'Anne-Marie' }],
    ["names with apostrophes", "D’ALMEIDA^Jean|O'NEIL", { usedName: 'D’ALMEIDA', firstName: 'Jean', birthName: "O'NEIL" }],
  ])('patient field: %s', (_case, fields, expected) => {
    const report = readHprimText(`H|x\nP|1|${fields}\nOBX|1|NM|GLU||5`)!;
    const { raw: _raw, span: _span, ...patient } = report.patient;
    expect(patient).toEqual(expected);
  });

  it.each([
    ['20261218', '2026-12-18'],
    ['202612180830', '2026-12-18T08:30:00'],
    ['20261218083015', '2026-12-18T08:30:15'],
    ['21011218', null],
    ['2026121808', null],
    ['20261318', null],
  ])('date-time %s → %s', (text, expected) => {
    expect(hprimDateTime(text)).toBe(expected);
  });

  it('takes the last header date and the first sender with three letters in a row', () => {
    const report = readHprimText('H|^~\\&|12^AB|20260101|LAB^X|20261218|AUTRE\nP|1|DURAND\nOBX|1|NM|GLU||5')!;
    expect([report.sender, report.sentAt]).toEqual(['LAB', '2026-12-18']);
  });

  it('cuts lines at CR LF, CR and LF, the last one without an end', () => {
    expect(hprimRecords('H|a\rP|b\r\nOBX|c\nR|d').map((r) => [r.raw, r.span.start])).toEqual([
      ['H|a', 0],
      ['P|b', 4],
      ['OBX|c', 9],
      ['R|d', 15],
    ]);
  });

  it('decodes strict UTF-8, else ISO-8859-1', () => {
    const utf8 = new TextEncoder().encode('P|1|LEFÈVRE\nOBX|1|NM|GLU^Glycémie||5');
    const latin1 = Uint8Array.from([...'P|1|LEFÈVRE\nOBX|1|NM|GLU^Glycémie||5'].map((c) => c.charCodeAt(0)));
    expect(decodeHprimBytes(latin1)).toBe('P|1|LEFÈVRE\nOBX|1|NM|GLU^Glycémie||5');
    expect(readHprim(utf8)?.patient.usedName).toBe('LEFÈVRE');
    expect(readHprim(latin1)?.observations[0]?.label).toBe('Glycémie');
  });

  it('reads a long text without a line end in linear time', () => {
    const text = (n: number) => `P|1|${'A'.repeat(n)}\nOBX|1|NM|GLU||5|${'|'.repeat(n)}`;
    expect(readHprimText(text(200_000))?.observations).toHaveLength(1);
    expect(growthRatio(text, readHprimText, 200_000)).toBeLessThan(LINEAR_RATIO);
  });

  it.each([
    ['resultats.HPR', 'application/octet-stream', 10, true],
    ['r.hprim', '', 10, true],
    ['r.hpm', '', 10, true],
    ['notes.txt', '', 1_048_576, true],
    ['notes.txt', '', 1_048_577, false],
    [null, 'text/plain; charset=ISO-8859-1', 10, true],
    [null, 'TEXT/PLAIN', 10, true],
    [null, 'text/plainx', 10, false],
    ['cr.pdf', 'application/pdf', 10, false],
  ])('candidate %s %s %i → %s', (name, type, size, expected) => {
    expect(isHprimCandidate(name, type, size)).toBe(expected);
  });
});
