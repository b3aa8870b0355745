// XDS metadata of a deposited document.

import type { IdentityTraits, InsResult } from '../ins-result.js';
import { documentCodeSystem } from './codes.js';
import { UnqualifiedInsIdentityError } from './errors.js';
import { escapeHl7 } from './escape.js';
import { checkUniqueId, type DocumentFields } from './fields.js';

/** The registry metadata of one document. */
export interface XdsMetadata {
  readonly patientId: string;
  readonly sourcePatientInfo: string[];
  readonly loincCode: string;
  readonly loincDisplayName: string;
  readonly title: string;
  readonly creationTime: string;
  readonly mimeType: string;
  readonly uniqueId: string;
}

/** First names trimmed, empty ones dropped. */
export function cleanFirstNames(traits: IdentityTraits): string[] {
  return traits.firstNames.map((n) => n.trim()).filter((n) => n !== '');
}

/** The PID lines of the source patient information, each value HL7-escaped. */
export function sourcePatientInfo(traits: IdentityTraits): string[] {
  const names = cleanFirstNames(traits);
  const lines = [
    `PID-5|${escapeHl7(traits.birthLastName)}^${escapeHl7(names[0] ?? '')}^${escapeHl7(names.join(' '))}^^^^L`,
    `PID-7|${escapeHl7(traits.birthDate.replace(/-/g, ''))}`,
    `PID-8|${escapeHl7(traits.sex)}`,
  ];
  if (traits.birthPlaceCode !== undefined && traits.birthPlaceCode !== '') {
    lines.push(`PID-11|^^^^^^BDL^^${escapeHl7(traits.birthPlaceCode)}`);
  }
  return lines;
}

/**
 * Builds the XDS metadata. Throws UnqualifiedInsIdentityError when the identity is not qualified,
 * InvalidLoincCodeError for an unknown type code, InvalidDocumentUniqueIdError for an id that is
 * not an OID.
 */
export function buildXdsMetadata(ins: InsResult, fields: DocumentFields): XdsMetadata {
  if (ins.status !== 'qualified') throw new UnqualifiedInsIdentityError();
  documentCodeSystem(fields.loincCode);
  return {
    patientId: `${escapeHl7(ins.matricule)}^^^&${escapeHl7(ins.oid)}&ISO^NH`,
    sourcePatientInfo: sourcePatientInfo(ins.traits),
    loincCode: fields.loincCode,
    loincDisplayName: fields.loincDisplayName,
    title: fields.title,
    creationTime: fields.creationTime,
    mimeType: fields.mimeType,
    uniqueId: checkUniqueId(fields.uniqueId),
  };
}
