// The entries of the producer's three code tables: keys, code systems and French labels. Labels
// that could not be checked against the national nomenclatures when this file was written carry
// the code itself (for a profession-specialty pair: "Médecin - SM72 (SM)"; see `fallbackLabel`),
// so that no entry shows a name it may not have.

/** An entry as listed here: its key and its label, or null for the code-bearing label. */
export type CodeRow = readonly [key: string, label: string | null];

export const NON_PROFESSIONAL_SYSTEM = '1.2.250.1.213.1.1.4.6';
export const PROFESSION_SYSTEM = '1.2.250.1.213.1.1.4.5';
export const ROLE_SYSTEM = '1.2.250.1.213.1.6.1.107';
export const OTHER_PROFESSION_SYSTEM = '1.2.250.1.213.1.6.1.109';
export const SOCIAL_WORK_SYSTEM = '1.2.250.1.213.1.6.1.4';
export const PRACTICE_SETTING_SYSTEM = '1.2.250.1.213.1.1.4.9';
export const ACTIVITY_SECTOR_SYSTEM = '1.2.250.1.71.4.2.4';

export const NON_PROFESSIONAL_AUTHORS: readonly CodeRow[] = [
  ['ALIM_AM', "Alimentation auto à partir du SI de l'Ass Maladie"],
  ['DISPOSITIF', 'Dispositif médical'],
  ['EXP_PATIENT', 'Expression personnelle du patient'],
  ['SECRETARIAT_MEDICAL', 'Secrétariat médical'],
  ['AUTOMATE', 'Automate'],
  ['SNR', 'Service numérique référencé'],
  ['LOGICIEL_DUI', 'Logiciel de Dossier Usager Informatisé'],
];

/** The professions by their card code. */
export const PROFESSIONS: readonly CodeRow[] = [
  ['10', 'Médecin'],
  ['21', 'Pharmacien'],
  ['26', 'Audioprothésiste'],
  ['28', 'Opticien-Lunetier'],
  ['31', 'Assistant dentaire'],
  ['32', 'Physicien médical'],
  ['40', 'Chirurgien-Dentiste'],
  ['50', 'Sage-Femme'],
  ['60', 'Infirmier'],
  ['69', 'Infirmier psychiatrique'],
  ['70', 'Masseur-Kinésithérapeute'],
  ['80', 'Pédicure-Podologue'],
  ['81', 'Orthoprothésiste'],
  ['82', 'Podo-Orthésiste'],
  ['83', 'Orthopédiste-Orthésiste'],
  ['84', 'Oculariste'],
  ['85', 'Epithésiste'],
  ['86', 'Technicien de laboratoire médical'],
  ['91', 'Orthophoniste'],
  ['92', 'Orthoptiste'],
  ['94', 'Ergothérapeute'],
  ['95', 'Diététicien'],
  ['96', 'Psychomotricien'],
  ['98', 'Manipulateur ERM'],
];

/** Professions with a trainee code. */
export const TRAINEE_PROFESSIONS: readonly string[] = ['10', '21', '40', '50'];

const range = (prefix: string, from: number, to: number, width: number): string[] =>
  Array.from({ length: to - from + 1 }, (_, i) => `${prefix}${String(from + i).padStart(width, '0')}`);

/** The doctor's specialty names known here, by code; the family comes from the code. */
const DOCTOR_SPECIALTY_NAMES: Readonly<Record<string, string>> = {
  SM01: 'Anatomie et Cytologie pathologiques',
  SM02: 'Anesthésie-réanimation',
  SM03: 'Biologie médicale',
  SM04: 'Cardiologie et maladies vasculaires',
  SM05: 'Chirurgie générale',
  SM06: 'Chirurgie maxillo-faciale',
  SM07: 'Chirurgie maxillo-faciale et stomatologie',
  SM08: 'Chirurgie orthopédique et traumatologie',
  SM09: 'Chirurgie infantile',
  SM10: 'Chirurgie plastique reconstructrice et esthétique',
  SM11: 'Chirurgie thoracique et cardio-vasculaire',
  SM12: 'Chirurgie urologique',
  SM13: 'Chirurgie vasculaire',
  SM14: 'Chirurgie viscérale et digestive',
  SM15: 'Dermatologie et vénéréologie',
  SM16: 'Endocrinologie et métabolisme',
  SM17: 'Génétique médicale',
  SM18: 'Gériatrie',
  SM19: 'Gynécologie médicale',
  SM20: 'Gynécologie-obstétrique',
  SM21: 'Hématologie',
  SM22: 'Hématologie (option Maladie du sang)',
  SM23: 'Hématologie (option Onco-hématologie)',
  SM24: 'Gastro-entérologie et hépatologie',
  SM25: 'Médecine du travail',
  SM26: 'Qualifié en Médecine Générale',
  SM27: 'Médecine interne',
  SM28: 'Médecine nucléaire',
  SM29: 'Médecine physique et réadaptation',
  SM30: 'Néphrologie',
  SM31: 'Neuro-chirurgie',
  SM32: 'Neurologie',
  SM33: 'Neuro-psychiatrie',
  SM34: 'O.R.L et chirurgie cervico-faciale',
  SM35: 'Oncologie option médicale',
  SM36: 'Oncologie option radiothérapie',
  SM37: 'Ophtalmologie',
  SM38: 'Pédiatrie',
  SM39: 'Pneumologie',
  SM40: 'Psychiatrie',
  SM41: 'Psychiatrie option enfant & adolescent',
  SM42: 'Radio-diagnostic',
  SM43: 'Radio-thérapie',
  SM44: 'Recherche médicale',
  SM45: 'Réanimation médicale',
  SM46: 'Rhumatologie',
  SM47: 'Santé publique et médecine sociale',
  SM48: 'Stomatologie',
  SM53: 'Spécialiste en Médecine Générale',
  SM54: 'Médecine Générale',
  SM55: 'Radio-diagnostic et imagerie médicale',
  DSM200: 'Addictologie',
  '80': 'Homéopathie',
  '81': 'Acupuncture',
};

/** The family shown after a doctor's specialty, from its code. */
function doctorFamily(code: string): string {
  if (code === '80' || code === '81') return 'OP';
  if (code.startsWith('DSM')) return 'DNQ';
  if (code === 'PAC00') return 'PAC';
  return /^[A-Z]+/.exec(code)?.[0] ?? code;
}

/** The doctor's 253 specialties, in the nomenclature's order. */
export const DOCTOR_SPECIALTIES: readonly string[] = [
  'PAC00',
  ...range('SM', 1, 95, 2),
  'CEX22', 'CEX24', 'CEX26', 'CEX64',
  ...['01', '03', '05', '07', '09', '10', '11', '12', '13', '15', '20', '23', '25', '27', '29', '30', '31', '33', '34', '35', '36', '37', '38', '39', '40', '41', '43', '45', '47', '51', '52', '54', '57', '58', '60', '62', '68', '69', '71', '72', '75', '76', '83'].map((n) => `C${n}`),
  ...range('CAPA', 1, 16, 2),
  ...range('DSM', 200, 240, 3),
  '80', '81',
  ...range('DEC', 1, 24, 2),
  ...range('SST', 1, 27, 2),
];

/** "Médecin - " + the specialty + its family; the code stands for a name not known here. */
export function doctorSpecialtyLabel(code: string): string {
  const name = DOCTOR_SPECIALTY_NAMES[code];
  return `Médecin - ${name ?? code} (${doctorFamily(code)})`;
}

/** Pharmacists' sections and qualifications. */
export const PHARMACIST_SPECIALTIES: readonly CodeRow[] = [
  ['A', "Pharmacien titulaire d'officine"],
  ['B', "Pharmacien de l'industrie"],
  ['C', 'Pharmacien de la distribution en gros'],
  ['D', 'Pharmacien adjoint et autres exercices'],
  ['DA', 'Pharmacien adjoint'],
  ['DM', null],
  ['E', "Pharmacien d'outre-mer"],
  ['EA', null],
  ['EB', null],
  ['EC', null],
  ['ED', null],
  ['EG', null],
  ['EH', null],
  ['G', 'Pharmacien biologiste'],
  ['H', 'Pharmacien des établissements de santé'],
  ['M', null],
  ['FQ01', null],
  ['FQ02', null],
  ['FQ03', null],
  ['FQ04', null],
  ['FQ05', null],
];

export const DENTIST_SPECIALTIES: readonly CodeRow[] = [
  ['SCD01', 'Chirurgien-Dentiste - Orthopédie dento-faciale (SCD)'],
  ['SCD02', 'Chirurgien-Dentiste - Chirurgie orale (SCD)'],
  ['SCD03', 'Chirurgien-Dentiste - Médecine bucco-dentaire (SCD)'],
];

export const NURSE_SPECIALTIES: readonly CodeRow[] = [
  ...range('SI', 1, 6, 2).map((code): CodeRow => [code, null]),
  ['SI07', 'Infirmier(ère) anesthésiste (SI)'],
  ['SI08', null],
];

/** The 75 roles "300" to "379" without five numbers. */
export const ROLES: readonly CodeRow[] = range('', 300, 379, 3)
  .filter((code) => !['318', '323', '350', '352', '369'].includes(code))
  .map((code): CodeRow => [code, code === '300' ? 'Assistant de service social (PAERPA)' : code === '379' ? 'PADHUE - Chirurgien Dentiste' : null]);

export const OTHER_PROFESSIONS: readonly CodeRow[] = [
  ['71', 'Ostéopathe'],
  ['72', 'Psychothérapeute'],
  ['73', 'Chiropracteur'],
  ['93', 'Psychologue'],
];

export const PRACTICE_SETTING_ROWS: readonly CodeRow[] = [
  ['AMBULATOIRE', 'Ambulatoire'],
  ['AMO', "Organisme d'assurance maladie obligatoire"],
  ['DEPISTAGE', 'Dépistage'],
  ['ESSMS', 'Etablissement ou Service Social ou Médico-Social'],
  ['ETABLISSEMENT', 'Etablissement de santé'],
  ['HAD', 'Hospitalisation à domicile'],
  ['MAD', 'Maintien à domicile'],
  ['PALLIATIF', 'Soins palliatifs'],
  ['SAD', 'Soins à domicile'],
  ['SAMU_SMUR', 'SAMU/SMUR'],
];

const SECTOR_NAMES: Readonly<Record<string, string>> = {
  SA01: 'Etablissement public de santé',
  SA02: 'Hôpital militaire du Service de Santé des Armées',
  SA03: 'Etablissement privé PSPH',
  SA04: 'Etablissement privé non PSPH',
  SA05: 'Centre de santé',
  SA07: 'Cabinet individuel',
  SA08: 'Cabinet de groupe',
  SA09: 'Exercice en société',
  SA69: 'Maisons de naissance',
};

/** The 67 sectors "SA01" to "SA69" without SA11 and SA62. */
export const ACTIVITY_SECTOR_ROWS: readonly CodeRow[] = range('SA', 1, 69, 2)
  .filter((code) => code !== 'SA11' && code !== 'SA62')
  .map((code): CodeRow => [code, SECTOR_NAMES[code] ?? null]);
