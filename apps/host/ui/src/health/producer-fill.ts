// Filling the producer identity from the health professional card.

import type { CpsActivity, CpsHolder, CpsProfessional } from './cps-card.js';
import { PRODUCER_CODE_TABLES, codeEntry, type ProducerCodeTables, type ProducerIdentity } from './producer.js';

/** An identity with every field empty. */
export const EMPTY_PRODUCER_IDENTITY: ProducerIdentity = {
  professional: { idNatPs: '', specialtyCode: '', family: '' },
  organization: { idNatSt: '', name: '', practiceSettingCode: '', healthcareFacilityTypeCode: '' },
};

/** The filled identity and how many fields the card set. */
export interface CpsFill {
  readonly identity: ProducerIdentity;
  readonly count: number;
}

/**
 * The specialty key of a profession code and an ordinal specialty: the pair when the table has
 * it, else the profession alone, else none. The profession byte reads as decimal text (10 → "10").
 */
export function cardSpecialtyCode(
  professionCode: number | undefined,
  specialty: string | undefined,
  tables: ProducerCodeTables = PRODUCER_CODE_TABLES,
): string | undefined {
  if (professionCode === undefined) return undefined;
  const profession = `G15_${String(professionCode)}`;
  if (specialty !== undefined && codeEntry(tables.specialties, `${profession}/${specialty}`) !== null) {
    return `${profession}/${specialty}`;
  }
  return codeEntry(tables.specialties, profession) !== null ? profession : undefined;
}

/**
 * Sets, over the stored identity (or an empty one), each field the card gives a value for, and
 * counts them. The practice setting is never on the card. Never fails.
 */
export function fillProducerFromCard(
  stored: ProducerIdentity | null | undefined,
  card: { readonly holder: CpsHolder; readonly professional: CpsProfessional; readonly activity?: CpsActivity | undefined },
  tables: ProducerCodeTables = PRODUCER_CODE_TABLES,
): CpsFill {
  const professional: { -readonly [K in keyof ProducerIdentity['professional']]: ProducerIdentity['professional'][K] } = {
    ...(stored ?? EMPTY_PRODUCER_IDENTITY).professional,
  };
  const organization: { -readonly [K in keyof ProducerIdentity['organization']]: string } = {
    ...(stored ?? EMPTY_PRODUCER_IDENTITY).organization,
  };
  let count = 0;
  const set = <T extends object, K extends keyof T>(target: T, key: K, value: T[K] | undefined): void => {
    if (value === undefined || value === '') return;
    target[key] = value;
    count += 1;
  };
  const { holder, professional: pro, activity } = card;
  set(professional, 'idNatPs', pro.idNatPs);
  set(professional, 'family', pro.practisingName || holder.birthName);
  set(professional, 'given', holder.usualGivenName);
  set(professional, 'specialtyCode', cardSpecialtyCode(pro.professionCode, pro.specialty, tables));
  if (activity !== undefined) {
    set(organization, 'idNatSt', activity.organizationId);
    set(organization, 'name', activity.organizationName);
    const sector = activity.sectorCode;
    if (sector !== undefined && codeEntry(tables.activitySectors, sector) !== null) {
      set(organization, 'healthcareFacilityTypeCode', sector);
    }
  }
  return { identity: { professional, organization }, count };
}
