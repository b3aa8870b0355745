// The fields of a document to deposit.

import type { ProducerIdentity } from '../producer.js';
import { InvalidDocumentUniqueIdError } from './errors.js';

/** The producer blocks of a CDA: who made it and when. */
export interface DepositProducer {
  readonly identity: ProducerIdentity;
  /** ISO instant or YYYY-MM-DD (midnight UTC). */
  readonly serviceEventTime: string;
  readonly encounterTime?: string;
}

/** A document to deposit. */
export interface DocumentFields {
  readonly loincCode: string;
  readonly loincDisplayName: string;
  readonly title: string;
  /** ISO instant. */
  readonly creationTime: string;
  readonly mimeType: string;
  readonly contentBase64: string;
  /** An OID: digits and dots. */
  readonly uniqueId: string;
  readonly languageCode?: string;
  readonly setId?: string;
  readonly versionNumber?: number | string;
  readonly producer?: DepositProducer;
}

/** Checks that a unique id is an OID (it also names the attached file); throws otherwise. */
export function checkUniqueId(uniqueId: string): string {
  if (!/^[0-9]+(\.[0-9]+)*$/.test(uniqueId)) throw new InvalidDocumentUniqueIdError(uniqueId);
  return uniqueId;
}
