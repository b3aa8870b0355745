// The patient records a report may be attached to.

import type { IdentityTraits } from './ins-result.js';

/** A patient record of the directory. */
export interface PatientCandidate {
  readonly patientId: string;
  readonly displayName: string;
  readonly traits: IdentityTraits;
}

/** Lists the records a report may belong to. */
export interface PatientDirectory {
  listCandidates(): Promise<PatientCandidate[]>;
}

/** The directory held in memory, empty at start. */
export interface MemoryPatientDirectory extends PatientDirectory {
  /** Adds a record, replacing one with the same `patientId`. */
  add(candidate: PatientCandidate): void;
  /** Removes the record of that `patientId`, if any. */
  remove(patientId: string): void;
}

export function createMemoryPatientDirectory(): MemoryPatientDirectory {
  const records = new Map<string, PatientCandidate>();
  return {
    listCandidates: () => Promise.resolve([...records.values()]),
    add: (candidate) => {
      records.set(candidate.patientId, candidate);
    },
    remove: (patientId) => {
      records.delete(patientId);
    },
  };
}
