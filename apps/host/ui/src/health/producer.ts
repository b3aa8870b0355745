// The producer identity of deposited documents, its checks and its code tables.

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

function table(system: string, entries: Record<string, string>): Record<string, CodeEntry> {
  const out: Record<string, CodeEntry> = Object.create(null) as Record<string, CodeEntry>;
  for (const [key, label] of Object.entries(entries)) out[key] = { system, label };
  return out;
}

const NON_PROFESSIONAL = '1.2.250.1.213.1.1.4.6';
const PROFESSIONS: Record<string, string> = {
  '10': 'Médecin',
  '21': 'Pharmacien',
  '26': 'Audioprothésiste',
  '28': 'Opticien-Lunetier',
  '31': 'Assistant dentaire',
  '32': 'Physicien médical',
  '40': 'Chirurgien-Dentiste',
  '50': 'Sage-Femme',
  '60': 'Infirmier',
  '69': 'Infirmier psychiatrique',
  '70': 'Masseur-Kinésithérapeute',
  '80': 'Pédicure-Podologue',
  '81': 'Orthoprothésiste',
  '82': 'Podo-Orthésiste',
  '83': 'Orthopédiste-Orthésiste',
  '84': 'Oculariste',
  '85': 'Epithésiste',
  '86': 'Technicien de laboratoire médical',
  '91': 'Orthophoniste',
  '92': 'Orthoptiste',
  '94': 'Ergothérapeute',
  '95': 'Diététicien',
  '96': 'Psychomotricien',
  '98': 'Manipulateur ERM',
};

/** Specialties (professions, trainees, pairs and the authors that are not professionals). */
export const SPECIALTIES: CodeTable = {
  ...table(NON_PROFESSIONAL, {
    ALIM_AM: "Alimentation auto à partir du SI de l'Ass Maladie",
    DISPOSITIF: 'Dispositif médical',
    EXP_PATIENT: 'Expression personnelle du patient',
    SECRETARIAT_MEDICAL: 'Secrétariat médical',
    AUTOMATE: 'Automate',
    SNR: 'Service numérique référencé',
    LOGICIEL_DUI: 'Logiciel de Dossier Usager Informatisé',
  }),
  ...table(
    '1.2.250.1.213.1.1.4.5',
    Object.fromEntries([
      ...Object.entries(PROFESSIONS).map(([n, label]) => [`G15_${n}`, label]),
      ...['10', '21', '40', '50'].map((n) => [`G16_${n}`, `${PROFESSIONS[n]} en formation`]),
      ['G15_10/SM01', 'Médecin - Anatomie et Cytologie pathologiques (SM)'],
      ['G15_10/DSM200', 'Médecin - Addictologie (DNQ)'],
      ['G15_10/80', 'Médecin - Homéopathie (OP)'],
      ['G15_21/A', "Pharmacien titulaire d'officine"],
      ['G15_21/DA', 'Pharmacien adjoint'],
      ['G15_60/SI07', 'Infirmier(ère) anesthésiste (SI)'],
    ]),
  ),
  ...table('1.2.250.1.213.1.6.1.107', {
    '300': 'Assistant de service social (PAERPA)',
    '379': 'PADHUE - Chirurgien Dentiste',
  }),
  ...table('1.2.250.1.213.1.6.1.109', { '71': 'Ostéopathe', '72': 'Psychothérapeute', '73': 'Chiropracteur', '93': 'Psychologue' }),
  ...table('1.2.250.1.213.1.6.1.4', { '41': 'Assistant de service social' }),
};

/** Practice settings. */
export const PRACTICE_SETTINGS: CodeTable = {
  ...table(NON_PROFESSIONAL, { EXP_PATIENT: 'Expression personnelle du patient', SNR: 'Service numérique référencé' }),
  ...table('1.2.250.1.213.1.1.4.9', {
    AMBULATOIRE: 'Ambulatoire',
    AMO: "Organisme d'assurance maladie obligatoire",
    DEPISTAGE: 'Dépistage',
    ESSMS: 'Etablissement ou Service Social ou Médico-Social',
    ETABLISSEMENT: 'Etablissement de santé',
    HAD: 'Hospitalisation à domicile',
    MAD: 'Maintien à domicile',
    PALLIATIF: 'Soins palliatifs',
    SAD: 'Soins à domicile',
    SAMU_SMUR: 'SAMU/SMUR',
  }),
};

/** Activity sectors. */
export const ACTIVITY_SECTORS: CodeTable = {
  ...table(NON_PROFESSIONAL, { EXP_PATIENT: 'Expression personnelle du patient', SNR: 'Service numérique référencé' }),
  ...table('1.2.250.1.71.4.2.4', { SA01: 'Etablissement public de santé', SA69: 'Maisons de naissance' }),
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
