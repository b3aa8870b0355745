// The producer keys of the `health` settings group as stored: read defensively, since the
// record comes from the agent and may hold anything.

import type { ProducerIdentity } from './producer.js';
import type { ProducerOrganization, ProducerSituationSettings } from './producer-situations.js';

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const text = (v: unknown): string | undefined => (typeof v === 'string' ? v : undefined);

function organizationOf(value: unknown): ProducerOrganization | undefined {
  if (!isObject(value)) return undefined;
  const idNatSt = text(value['idNatSt']);
  const name = text(value['name']);
  const practiceSettingCode = text(value['practiceSettingCode']);
  const healthcareFacilityTypeCode = text(value['healthcareFacilityTypeCode']);
  if (idNatSt === undefined || name === undefined || practiceSettingCode === undefined || healthcareFacilityTypeCode === undefined) return undefined;
  return { idNatSt, name, practiceSettingCode, healthcareFacilityTypeCode };
}

/** The stored identity, or undefined when there is none or it is malformed. */
export function storedProducer(value: unknown): ProducerIdentity | undefined {
  if (!isObject(value) || !isObject(value['professional'])) return undefined;
  const p = value['professional'];
  const idNatPs = text(p['idNatPs']);
  const specialtyCode = text(p['specialtyCode']);
  const family = text(p['family']);
  const organization = organizationOf(value['organization']);
  if (idNatPs === undefined || specialtyCode === undefined || family === undefined || organization === undefined) return undefined;
  const professional: { -readonly [K in keyof ProducerIdentity['professional']]: ProducerIdentity['professional'][K] } = { idNatPs, specialtyCode, family };
  const given = text(p['given']);
  const telecom = text(p['telecom']);
  if (given !== undefined) professional.given = given;
  if (telecom !== undefined) professional.telecom = telecom;
  return { professional, organization };
}

/** The producer keys of a stored `health` group. */
export function producerSettingsOf(group: unknown): ProducerSituationSettings {
  const g = isObject(group) ? group : {};
  const situations = Array.isArray(g['producerSituations']) ? g['producerSituations'].map(organizationOf).filter((o) => o !== undefined) : [];
  const byAccount: Record<string, string> = {};
  if (isObject(g['producerSituationByAccount'])) {
    for (const [account, idNatSt] of Object.entries(g['producerSituationByAccount'])) if (typeof idNatSt === 'string') byAccount[account] = idNatSt;
  }
  return { producer: storedProducer(g['producer']), producerSituations: situations, producerSituationByAccount: byAccount };
}
