// The producer identity form: reading what was typed into an identity, and its problems by field.

import {
  PRODUCER_CODE_TABLES,
  producerIdentityProblems,
  type ProducerCodeTables,
  type ProducerIdentity,
  type ProducerProblem,
} from './producer.js';

/** The form's field names. */
export type ProducerField =
  | 'idNatPs'
  | 'family'
  | 'given'
  | 'specialtyCode'
  | 'telecom'
  | 'idNatSt'
  | 'organizationName'
  | 'practiceSettingCode'
  | 'healthcareFacilityTypeCode';

/** The field each problem concerns. */
export const PROBLEM_FIELDS: Readonly<Record<ProducerProblem, ProducerField>> = {
  'idNatPs-invalide': 'idNatPs',
  'specialite-inconnue': 'specialtyCode',
  'nom-absent': 'family',
  'telecom-invalide': 'telecom',
  'idNatSt-invalide': 'idNatSt',
  'structure-sans-nom': 'organizationName',
  'cadre-inconnu': 'practiceSettingCode',
  'secteur-inconnu': 'healthcareFacilityTypeCode',
};

/** What the form holds, by field name; missing fields read as empty. */
export type ProducerFormValues = Partial<Record<ProducerField, string>>;

function identifier(text: string): string {
  return text.replace(/\s+/g, '').toUpperCase();
}

/**
 * The stored form of a typed phone: spaces and dots dropped, "tel:" in front unless it is
 * already a "tel:" or "mailto:" value; undefined when empty. A mail address keeps its dots.
 */
export function normaliseTelecom(typed: string): string | undefined {
  const text = typed.trim();
  if (text === '') return undefined;
  if (text.startsWith('mailto:')) return text;
  const phone = text.replace(/[ .]+/g, '');
  if (phone === '') return undefined;
  return phone.startsWith('tel:') ? phone : `tel:${phone}`;
}

/** The phone as the form shows it: without "tel:". */
export function telecomForForm(telecom: string | undefined): string {
  if (telecom === undefined) return '';
  return telecom.startsWith('tel:') ? telecom.slice(4) : telecom;
}

/** The form values of an identity. */
export function producerFormValues(identity: ProducerIdentity): Required<ProducerFormValues> {
  const p = identity.professional;
  const o = identity.organization;
  return {
    idNatPs: p.idNatPs,
    family: p.family,
    given: p.given ?? '',
    specialtyCode: p.specialtyCode,
    telecom: telecomForForm(p.telecom),
    idNatSt: o.idNatSt,
    organizationName: o.name,
    practiceSettingCode: o.practiceSettingCode,
    healthcareFacilityTypeCode: o.healthcareFacilityTypeCode,
  };
}

/** The organisation part of the form. */
export function organizationFromForm(values: ProducerFormValues): ProducerIdentity['organization'] {
  const v = (k: ProducerField): string => (values[k] ?? '').trim();
  return {
    idNatSt: identifier(v('idNatSt')),
    name: v('organizationName'),
    practiceSettingCode: v('practiceSettingCode'),
    healthcareFacilityTypeCode: v('healthcareFacilityTypeCode'),
  };
}

/** The identity typed into the form, normalised for storage. Never fails. */
export function producerFromForm(values: ProducerFormValues): ProducerIdentity {
  const v = (k: ProducerField): string => (values[k] ?? '').trim();
  const professional: { -readonly [K in keyof ProducerIdentity['professional']]: ProducerIdentity['professional'][K] } = {
    idNatPs: identifier(v('idNatPs')),
    specialtyCode: v('specialtyCode'),
    family: v('family'),
  };
  if (v('given') !== '') professional.given = v('given');
  const telecom = normaliseTelecom(v('telecom'));
  if (telecom !== undefined) professional.telecom = telecom;
  return { professional, organization: organizationFromForm(values) };
}

/** The outcome of reading the form: the identity, its problems in test order and the fields concerned. */
export interface ProducerFormCheck {
  readonly identity: ProducerIdentity;
  readonly problems: readonly ProducerProblem[];
  readonly invalidFields: ReadonlySet<ProducerField>;
}

export function checkProducerForm(values: ProducerFormValues, tables: ProducerCodeTables = PRODUCER_CODE_TABLES): ProducerFormCheck {
  const identity = producerFromForm(values);
  const problems = producerIdentityProblems(identity, tables);
  return { identity, problems, invalidFields: new Set(problems.map((p) => PROBLEM_FIELDS[p])) };
}
