// Document type codes of deposits: LOINC codes, the complementary TRE_A05 codes, and the
// titles under which documents of some codes are deposited.

import { InvalidLoincCodeError } from './errors.js';

/** A code system: its OID and name. */
export interface CodeSystem {
  readonly oid: string;
  readonly name: string;
}

export const LOINC_SYSTEM: CodeSystem = { oid: '2.16.840.1.113883.6.1', name: 'LOINC' };
export const TRE_A05_SYSTEM: CodeSystem = { oid: '1.2.250.1.213.1.1.4.12', name: 'TRE_A05-TypeDocComplementaire' };

/** The complementary document types accepted (compared exactly). */
export const TRE_A05_CODES: ReadonlySet<string> = new Set([
  'ATTEST-ASS-COMPL', 'ATTEST-DROITS-AM', 'ATTEST-HEBGT', 'ATTEST-RESID',
  'ATTEST-VITALE', 'AUTORIS-SOINS', 'BIL_AUTO', 'CERT_DECL',
  'CONTACTS-URGENCE', 'DISP_AUT', 'DOCPAT01', 'DOCPAT02',
  'DOCPAT03', 'DOCPAT04', 'DOCPAT05', 'DOCPAT06',
  'DOCPAT07', 'DOCPAT08', 'DOCPAT09', 'DOCPAT10',
  'EXPPAT_1', 'EXPPAT_2', 'EXPPAT_3', 'FICHE-CONTACTS',
  'PIECE-IDENTITE', 'PRESC-AAT', 'PRESC-BIO', 'PRESC-INF',
  'PRESC-KINE', 'PRESC-ORTHOPHO', 'PRESC-ORTHOPTIE', 'PRESC-PEDI',
  'PROT_ALD', 'SYNTH',
]);

/** The code system of a document type code; throws InvalidLoincCodeError for any other code. */
export function documentCodeSystem(code: string): CodeSystem {
  if (/^\d{1,6}-\d$/.test(code)) return LOINC_SYSTEM;
  if (TRE_A05_CODES.has(code)) return TRE_A05_SYSTEM;
  throw new InvalidLoincCodeError(code);
}

// A report of a remote act (85208-7) has one title per kind of act, and the fields do not say
// which kind it was: such deposits keep the title typed by the user.
const DEPOSIT_TITLES: ReadonlyMap<string, string> = new Map([
  ["101881-1", "Carte d'implant"],
  ["11488-4", "CR fiche de consultation ou de visite"],
  ["11505-5", "CR acte therapeutique"],
  ["11506-3", "CR ou fiche de suivi de soins par auxiliaire médical"],
  ["15507-7", "CR de passage aux urgences"],
  ["15508-5", "CR accouchement"],
  ["18776-5", "Plan personnalisé de soins"],
  ["28617-9", "Bilan Bucco-dentaire"],
  ["28653-4", "Document médico-social"],
  ["34112-3", "CR hospitalier"],
  ["34120-6", "Bilan par professionnel de santé"],
  ["34133-9", "Synthèse épisode de soins"],
  ["34842-5", "Grille d'évaluation médico-sociale"],
  ["34874-8", "CR opératoire"],
  ["34875-5", "Evaluation postopératoire et note de suivi"],
  ["34895-3", "Fiche d'information au patient"],
  ["47420-5", "CR de bilan fonctionnel"],
  ["51851-4", "Document administratif"],
  ["52040-3", "Document imagerie"],
  ["56445-0", "Bilan médicamenteux"],
  ["56446-8", "Notification rendez vous"],
  ["57828-6", "Prescription"],
  ["57832-8", "Prescription de soins"],
  ["59283-2", "CR d'examen de l'enfant"],
  ["59284-0", "Attestation de consentement"],
  ["60568-3", "CR d'anatomie et de cytologie pathologiques"],
  ["60593-1", "Dispensation de médicaments"],
  ["61357-0", "Intervention pharmaceutique"],
  ["67851-6", "CR d'admission"],
  ["68599-0", "Synthèse psychiatrique"],
  ["68817-6", "Bilan de santé et de prévention de l'enfant"],
  ["70004-7", "CR d'acte diagnostique"],
  ["74465-6", "Questionnaire patient"],
  ["75468-9", "Renouvellement ordonnance par pharmacien correspondant"],
  ["75482-0", "CR d'acte thérapeutique préventif"],
  ["75492-9", "CR d'acte diagnostique préventif ou dépistage"],
  ["77604-7", "Planification thérapeutique"],
  ["78513-9", "CR consultation ophtalmologie"],
  ["78601-2", "CR d'entretien pharmaceutique"],
  ["80565-5", "CR d'administration de médicaments"],
  ["80771-9", "Projet d'accueil individualisé"],
  ["80788-3", "Projet personnalisé d'accompagnement"],
  ["80820-4", "Formulaire de conciliation médicamenteuse"],
  ["83836-7", "Schéma dentaire"],
  ["83869-8", "Plan personnalisé de prévention"],
  ["83901-9", "Bilan psychologique"],
  ["83963-9", "Synthèse environnementale"],
  ["83981-1", "Lettre de liaison de sortie structure sociale ou medicosociale"],
  ["86531-1", "Attestation de sortie"],
  ["88348-8", "Lettre de liaison d'entrée en structure sociale ou médico-sociale"],
  ["89233-1", "CR de grossesse"],
  ["89601-9", "Certificat médical"],
  ["93024-8", "CR de consultation pharmaceutique"],
  ["96163-1", "Bilan de soins infirmiers"],
  ["96349-6", "Lettre d'adressage"],
  ["96874-3", "Attestation COVID 19"],
  ["ATTEST-ASS-COMPL", "Attestation assurance complémentaire"],
  ["ATTEST-DROITS-AM", "Attestation de droits à l'assurance maladie"],
  ["ATTEST-HEBGT", "Attestation d'hébergement"],
  ["ATTEST-RESID", "Attestation de résidence"],
  ["AUTORIS-SOINS", "Autorisation de soins et actes non usuels sanitaires"],
  ["BIL_AUTO", "CR de bilan d'évaluation de la perte d'autonomie"],
  ["CERT_DECL", "Certificat"],
  ["DISP_AUT", "Dispensation autre"],
  ["DOCPAT01", "Synthèse déposée par le patient"],
  ["DOCPAT02", "Traitement ou document de soins"],
  ["DOCPAT03", "CR déposé par le patient"],
  ["DOCPAT04", "Document imagerie"],
  ["DOCPAT05", "CR biologie"],
  ["DOCPAT06", "CR prévention"],
  ["DOCPAT07", "Certificat"],
  ["DOCPAT08", "Profil médical Mon espace sante"],
  ["DOCPAT09", "Document administratif"],
  ["EXPPAT_1", "Volontés et droits du patient"],
  ["EXPPAT_2", "Autre document du patient"],
  ["EXPPAT_3", "Directives anticipées"],
  ["FICHE-CONTACTS", "Fiche contacts"],
  ["PIECE-IDENTITE", "Copie pièce d'identité"],
  ["PRESC-AAT", "Prescription arrêt de travail"],
  ["PRESC-BIO", "Prescription d'actes de biologie médicale"],
  ["PRESC-INF", "Prescription d'actes infirmiers"],
  ["PRESC-KINE", "Prescription d'actes de kinésithérapie"],
  ["PRESC-ORTHOPHO", "Prescription d'actes d'orthophonie"],
  ["PRESC-ORTHOPTIE", "Prescription d'actes d'orthoptie"],
  ["PRESC-PEDI", "Prescription d'actes de pédicurie"],
  ["PROT_ALD", "Protocole de soins ALD"],
]);

/** The deposit title of a document code, or null when the typed title stands. */
export function depositTitle(code: string): string | null {
  return DEPOSIT_TITLES.get(code) ?? null;
}
