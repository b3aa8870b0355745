// Comparing the producer identity with a directory of health professionals: the state of each
// field, the divergences, and the verification record kept in the settings. The directory service
// itself is outside this system; it plugs in as a `lookup` function.

import type { ProducerField } from './producer-form.js';
import { ACTIVITY_SECTORS, codeEntry, type ProducerIdentity } from './producer.js';
import { ACTIVITY_SECTOR_SYSTEM } from './producer-codes.js';

export interface DirectoryPractitioner {
  readonly idNatPs: string;
  readonly active: boolean;
  readonly family: string;
  readonly given?: string;
  readonly specialtyCodes: readonly string[];
}

export interface DirectoryOrganization {
  readonly idNatSt: string;
  readonly active: boolean;
  readonly name: string;
  readonly activitySectors?: readonly string[];
}

/** The reasons of an unavailable directory that have a text of their own. */
export type DirectoryUnavailableReason = 'cle-refusee' | 'poste-non-reconnu' | 'quota-depasse';

export type DirectoryAnswer =
  | { readonly practitioner?: DirectoryPractitioner | null; readonly organization?: DirectoryOrganization | null }
  | { readonly status: 'indisponible'; readonly reason?: string };

export type DirectoryLookup = (idNatPs: string, idNatSt: string) => Promise<DirectoryAnswer>;

export type FieldState = 'non-verifie' | 'non-verifiable' | 'conforme' | 'divergent';

export type Divergence =
  | 'ps-inactif'
  | 'ps-inconnu'
  | 'nom-different'
  | 'prenom-different'
  | 'specialite-absente'
  | 'structure-fermee'
  | 'structure-inconnue'
  | 'nom-structure-different'
  | 'secteur-different';

export interface DirectoryCheck {
  readonly outcome: 'verifiee' | 'divergente' | 'non-verifiee';
  /** The directory's reason, for an unavailable check. */
  readonly reason?: string;
  readonly fields: Readonly<Record<ProducerField, FieldState>>;
  readonly divergences: readonly Divergence[];
}

/** The verification record of the `health` settings group. */
export interface ProducerVerification {
  readonly identityKey: string;
  readonly attemptedAt: string;
  readonly result?: { readonly checkedAt: string; readonly check: DirectoryCheck };
}

/** Names compared without accents, case and punctuation. */
export function normaliseDirectoryName(name: string): string {
  return name
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .toUpperCase()
    .replace(/[^\p{L}\p{N}]+/gu, ' ')
    .trim();
}

/** The identity's key: the fields a check depends on, as a JSON array. */
export function producerIdentityKey(identity: ProducerIdentity): string {
  const p = identity.professional;
  const o = identity.organization;
  return JSON.stringify([p.idNatPs, p.family, p.given ?? null, p.specialtyCode, o.idNatSt, o.name, o.healthcareFacilityTypeCode]);
}

function initialFields(): Record<ProducerField, FieldState> {
  return {
    idNatPs: 'non-verifie',
    family: 'non-verifie',
    given: 'non-verifie',
    specialtyCode: 'non-verifie',
    telecom: 'non-verifie',
    idNatSt: 'non-verifie',
    organizationName: 'non-verifie',
    practiceSettingCode: 'non-verifiable',
    healthcareFacilityTypeCode: 'non-verifie',
  };
}

/** The check of an identity against what the directory answered. */
export function compareWithDirectory(identity: ProducerIdentity, answer: DirectoryAnswer): DirectoryCheck {
  const fields = initialFields();
  if ('status' in answer) {
    return { outcome: 'non-verifiee', ...(answer.reason === undefined ? {} : { reason: answer.reason }), fields, divergences: [] };
  }
  const divergences: Divergence[] = [];
  const mark = (field: ProducerField, same: boolean, divergence: Divergence): void => {
    fields[field] = same ? 'conforme' : 'divergent';
    if (!same) divergences.push(divergence);
  };
  const p = identity.professional;
  const found = answer.practitioner;
  if (found && found.idNatPs === p.idNatPs) {
    mark('idNatPs', found.active, 'ps-inactif');
    mark('family', normaliseDirectoryName(found.family) === normaliseDirectoryName(p.family), 'nom-different');
    if (p.given !== undefined && found.given !== undefined) {
      mark('given', normaliseDirectoryName(found.given) === normaliseDirectoryName(p.given), 'prenom-different');
    }
    mark('specialtyCode', found.specialtyCodes.includes(p.specialtyCode), 'specialite-absente');
  } else {
    mark('idNatPs', false, 'ps-inconnu');
  }
  const o = identity.organization;
  const place = answer.organization;
  if (place && place.idNatSt === o.idNatSt) {
    mark('idNatSt', place.active, 'structure-fermee');
    mark('organizationName', normaliseDirectoryName(place.name) === normaliseDirectoryName(o.name), 'nom-structure-different');
    if (place.activitySectors !== undefined && codeEntry(ACTIVITY_SECTORS, o.healthcareFacilityTypeCode)?.system === ACTIVITY_SECTOR_SYSTEM) {
      mark('healthcareFacilityTypeCode', place.activitySectors.includes(o.healthcareFacilityTypeCode), 'secteur-different');
    }
  } else {
    mark('idNatSt', false, 'structure-inconnue');
  }
  return { outcome: divergences.length > 0 ? 'divergente' : 'verifiee', fields, divergences };
}

/** The record to store after a check: an unavailable one keeps the previous result of the same identity. */
export function nextVerification(
  previous: ProducerVerification | undefined,
  identity: ProducerIdentity,
  check: DirectoryCheck,
  now: Date,
): ProducerVerification {
  const identityKey = producerIdentityKey(identity);
  const attemptedAt = now.toISOString();
  if (check.outcome !== 'non-verifiee') return { identityKey, attemptedAt, result: { checkedAt: attemptedAt, check } };
  const kept = previous?.identityKey === identityKey ? previous.result : undefined;
  return { identityKey, attemptedAt, ...(kept === undefined ? {} : { result: kept }) };
}

/** The stored verification record, or undefined when absent or malformed. */
export function storedVerification(value: unknown): ProducerVerification | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const v = value as Record<string, unknown>;
  if (typeof v['identityKey'] !== 'string' || typeof v['attemptedAt'] !== 'string') return undefined;
  const result = v['result'] as Record<string, unknown> | undefined;
  const check = result?.['check'] as Record<string, unknown> | undefined;
  const valid =
    typeof result?.['checkedAt'] === 'string' &&
    typeof check?.['outcome'] === 'string' &&
    typeof check['fields'] === 'object' &&
    check['fields'] !== null &&
    Array.isArray(check['divergences']);
  return {
    identityKey: v['identityKey'],
    attemptedAt: v['attemptedAt'],
    ...(valid ? { result: result as unknown as ProducerVerification['result'] & object } : {}),
  };
}

/**
 * Numbered checks: only the latest one started counts, so that a slow answer for an identity
 * since changed or cleared is dropped. A failed lookup counts as an unavailable directory.
 */
export function createDirectoryChecker(lookup: DirectoryLookup): {
  check(identity: ProducerIdentity): Promise<DirectoryCheck | null>;
  /** Drops the check under way (the identity was cleared). */
  invalidate(): void;
  running(): boolean;
} {
  let latest = 0;
  let pending = 0;
  return {
    async check(identity) {
      const number = ++latest;
      pending = number;
      let answer: DirectoryAnswer;
      try {
        answer = await lookup(identity.professional.idNatPs, identity.organization.idNatSt);
      } catch {
        answer = { status: 'indisponible' };
      }
      if (number !== latest) return null;
      pending = 0;
      return compareWithDirectory(identity, answer);
    },
    invalidate() {
      latest += 1;
      pending = 0;
    },
    running: () => pending !== 0,
  };
}
