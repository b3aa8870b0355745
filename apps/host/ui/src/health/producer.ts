// The producer identity of deposited documents, its checks and its code tables.

import {
  ACTIVITY_SECTOR_ROWS,
  ACTIVITY_SECTOR_SYSTEM,
  DENTIST_SPECIALTIES,
  DOCTOR_SPECIALTIES,
  NON_PROFESSIONAL_AUTHORS,
  NON_PROFESSIONAL_SYSTEM,
  NURSE_SPECIALTIES,
  OTHER_PROFESSIONS,
  OTHER_PROFESSION_SYSTEM,
  PHARMACIST_SPECIALTIES,
  PRACTICE_SETTING_ROWS,
  PRACTICE_SETTING_SYSTEM,
  PROFESSIONS,
  PROFESSION_SYSTEM,
  ROLES,
  ROLE_SYSTEM,
  SOCIAL_WORK_SYSTEM,
  TRAINEE_PROFESSIONS,
  doctorSpecialtyLabel,
  type CodeRow,
} from './producer-codes.js';

/** A code table entry: its code system and French label. */
export interface CodeEntry {
  readonly system: string;
  readonly label: string;
}

/** Code tables by key; keys are looked up as own keys only. */
export type CodeTable = Readonly<Record<string, CodeEntry>>;

/** The health professional and the organisation in which they practise. */
export interface ProducerIdentity {
  readonly professional: {
    readonly idNatPs: string;
    readonly specialtyCode: string;
    readonly family: string;
    readonly given?: string;
    readonly telecom?: string;
  };
  readonly organization: {
    readonly idNatSt: string;
    readonly name: string;
    readonly practiceSettingCode: string;
    readonly healthcareFacilityTypeCode: string;
  };
}

/** Identity problem codes, in the order they are tested. */
export type ProducerProblem =
  | 'idNatPs-invalide'
  | 'specialite-inconnue'
  | 'nom-absent'
  | 'telecom-invalide'
  | 'idNatSt-invalide'
  | 'structure-sans-nom'
  | 'cadre-inconnu'
  | 'secteur-inconnu';

function table(system: string, entries: Iterable<readonly [string, string]>): Record<string, CodeEntry> {
  const out: Record<string, CodeEntry> = Object.create(null) as Record<string, CodeEntry>;
  for (const [key, label] of entries) out[key] = { system, label };
  return out;
}

/** Rows whose missing labels are written from their code. */
const labelled = (rows: readonly CodeRow[], fallback: (key: string) => string): [string, string][] =>
  rows.map(([key, label]) => [key, label ?? fallback(key)]);

const professionName = new Map(PROFESSIONS.map(([n, label]) => [n, label!]));

/** Specialties (professions, trainees, pairs and the authors that are not professionals): 400 entries. */
export const SPECIALTIES: CodeTable = {
  ...table(NON_PROFESSIONAL_SYSTEM, labelled(NON_PROFESSIONAL_AUTHORS, (k) => k)),
  ...table(PROFESSION_SYSTEM, [
    ...PROFESSIONS.map(([n, label]): [string, string] => [`G15_${n}`, label!]),
    ...TRAINEE_PROFESSIONS.map((n): [string, string] => [`G16_${n}`, `${professionName.get(n)!} en formation`]),
    ...DOCTOR_SPECIALTIES.map((code): [string, string] => [`G15_10/${code}`, doctorSpecialtyLabel(code)]),
    ...labelled(PHARMACIST_SPECIALTIES, (code) => `Pharmacien - ${code}`).map(([code, label]): [string, string] => [`G15_21/${code}`, label]),
    ...DENTIST_SPECIALTIES.map(([code, label]): [string, string] => [`G15_40/${code}`, label!]),
    ...labelled(NURSE_SPECIALTIES, (code) => `Infirmier(ère) - ${code} (SI)`).map(([code, label]): [string, string] => [`G15_60/${code}`, label]),
  ]),
  ...table(ROLE_SYSTEM, labelled(ROLES, (code) => `Rôle ${code}`)),
  ...table(OTHER_PROFESSION_SYSTEM, labelled(OTHER_PROFESSIONS, (k) => k)),
  ...table(SOCIAL_WORK_SYSTEM, [['41', 'Assistant de service social']]),
};

const PATIENT_AND_SERVICE: readonly [string, string][] = [
  ['EXP_PATIENT', 'Expression personnelle du patient'],
  ['SNR', 'Service numérique référencé'],
];

/** Practice settings: 12 entries. */
export const PRACTICE_SETTINGS: CodeTable = {
  ...table(NON_PROFESSIONAL_SYSTEM, PATIENT_AND_SERVICE),
  ...table(PRACTICE_SETTING_SYSTEM, labelled(PRACTICE_SETTING_ROWS, (k) => k)),
};

/** Activity sectors: 69 entries. */
export const ACTIVITY_SECTORS: CodeTable = {
  ...table(NON_PROFESSIONAL_SYSTEM, PATIENT_AND_SERVICE),
  ...table(ACTIVITY_SECTOR_SYSTEM, labelled(ACTIVITY_SECTOR_ROWS, (code) => `Secteur d'activité ${code}`)),
};

/** The three tables an identity is checked against. */
export interface ProducerCodeTables {
  readonly specialties: CodeTable;
  readonly practiceSettings: CodeTable;
  readonly activitySectors: CodeTable;
}

export const PRODUCER_CODE_TABLES: ProducerCodeTables = {
  specialties: SPECIALTIES,
  practiceSettings: PRACTICE_SETTINGS,
  activitySectors: ACTIVITY_SECTORS,
};

/** The entry of an own key of a table, or null. */
export function codeEntry(codes: CodeTable, key: string): CodeEntry | null {
  return Object.prototype.hasOwnProperty.call(codes, key) ? codes[key]! : null;
}

/** The problems of an identity, in test order; empty when complete. Never fails. */
export function producerIdentityProblems(
  identity: ProducerIdentity,
  tables: ProducerCodeTables = PRODUCER_CODE_TABLES,
): ProducerProblem[] {
  const p = identity.professional;
  const o = identity.organization;
  const problems: ProducerProblem[] = [];
  if (!/^[08][0-9A-Z]+$/.test(p.idNatPs)) problems.push('idNatPs-invalide');
  if (codeEntry(tables.specialties, p.specialtyCode) === null) problems.push('specialite-inconnue');
  if (p.family.trim() === '') problems.push('nom-absent');
  if (p.telecom !== undefined && !/^(tel:\+?\d[\d.\- ]*|mailto:[^@\s]+@[^@\s]+)$/.test(p.telecom)) {
    problems.push('telecom-invalide');
  }
  if (!/^[0-4][0-9A-Z]+$/.test(o.idNatSt)) problems.push('idNatSt-invalide');
  if (o.name.trim() === '') problems.push('structure-sans-nom');
  if (codeEntry(tables.practiceSettings, o.practiceSettingCode) === null) problems.push('cadre-inconnu');
  if (codeEntry(tables.activitySectors, o.healthcareFacilityTypeCode) === null) problems.push('secteur-inconnu');
  return problems;
}
