// The validation queue of received reports: entries wait until a person attaches them to a
// patient record or rejects them, each exactly once. The in-memory store lives as long as the
// page; the agent's store behaves the same and persists the queue.

import { makeIdentifier } from '../mail/format/index.js';
import { matchCandidates, type CandidateMatch } from './candidate-match.js';
import { buildDepositPlan, type DepositPlan } from './deposit/plan.js';
import type { DocumentFields } from './deposit/fields.js';
import type { InsResult } from './ins-result.js';
import type { PatientCandidate } from './patient-directory.js';

export type ValidationStatus = 'pending' | 'resolved' | 'rejected';

export interface ValidationQueueEntry {
  /** "cr-validation_" and a random UUID. */
  readonly id: string;
  /** ISO instant of queuing. */
  readonly createdAt: string;
  readonly reasons: string[];
  readonly insResult: InsResult;
  readonly candidateMatches: CandidateMatch[];
  readonly document: DocumentFields;
  readonly ruvassoApiAvailable: boolean;
  readonly status: ValidationStatus;
}

/** What an intake hands to the queue. */
export interface ValidationQueueInput {
  readonly reasons: readonly string[];
  readonly insResult: InsResult;
  readonly candidates: readonly PatientCandidate[];
  readonly document: DocumentFields;
  readonly ruvassoApiAvailable: boolean;
}

export interface ValidationQueueStore {
  /** The pending entries, oldest first. */
  list(): Promise<ValidationQueueEntry[]>;
  enqueue(input: ValidationQueueInput): Promise<ValidationQueueEntry>;
  /** Attaches an entry to one of its candidates; the plan is returned, not deposited. */
  resolve(id: string, patientId: string): Promise<DepositPlan>;
  reject(id: string, reason: string): Promise<void>;
}

export class CrValidationQueueEntryNotFoundError extends Error {
  override readonly name = 'CrValidationQueueEntryNotFoundError';
  constructor(id: string) {
    super(`Entrée de file de validation introuvable : "${id}".`);
  }
}

export class CrValidationQueueEntryAlreadyHandledError extends Error {
  override readonly name = 'CrValidationQueueEntryAlreadyHandledError';
  constructor(id: string) {
    super(`Entrée de file de validation "${id}" déjà résolue ou rejetée — ne peut pas être traitée deux fois.`);
  }
}

export class CrValidationRequiresQualifiedInsError extends Error {
  override readonly name = 'CrValidationRequiresQualifiedInsError';
  constructor() {
    super(
      "Impossible de résoudre cette entrée : l'INS n'a jamais été qualifié par l'INSi pour ce compte-rendu — une confirmation manuelle du dossier ne fabrique pas un INS qualifié (garde-fou dur, règle n°1).",
    );
  }
}

export class CrValidationCandidateNotFoundError extends Error {
  override readonly name = 'CrValidationCandidateNotFoundError';
  constructor(patientId: string) {
    super(`Dossier patient "${patientId}" absent des candidats proposés pour cette entrée — un dossier hors liste ne peut pas être choisi en 1 clic.`);
  }
}

/** The candidate matches of a queued report: computed only for a qualified identity. */
export function queuedCandidateMatches(ins: InsResult, candidates: readonly PatientCandidate[]): CandidateMatch[] {
  if (ins.status === 'qualified') return matchCandidates(ins.traits, candidates);
  return candidates.map((candidate) => ({ candidate, confidence: 'none', matchedFields: [] }));
}

export interface MemoryQueueOptions {
  readonly now?: () => Date;
  readonly newId?: () => string;
}

/** The queue's operations answered at once; each failure throws one of the named errors. */
export interface ValidationQueueState {
  list(): ValidationQueueEntry[];
  enqueue(input: ValidationQueueInput): ValidationQueueEntry;
  resolve(id: string, patientId: string): DepositPlan;
  reject(id: string, reason: string): void;
}

/** The queue's state and rules, shared by the in-memory store and the test agent's. */
export function createValidationQueueState(options: MemoryQueueOptions = {}): ValidationQueueState {
  const now = options.now ?? (() => new Date());
  const newId = options.newId ?? (() => makeIdentifier('cr-validation'));
  const entries = new Map<string, ValidationQueueEntry>();

  const pending = (id: string): ValidationQueueEntry => {
    const entry = entries.get(id);
    if (entry === undefined) throw new CrValidationQueueEntryNotFoundError(id);
    if (entry.status !== 'pending') throw new CrValidationQueueEntryAlreadyHandledError(id);
    return entry;
  };

  return {
    list: () =>
      [...entries.values()]
        .filter((e) => e.status === 'pending')
        .sort((a, b) => (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0))
        .map((e) => structuredClone(e)),

    enqueue: (input) => {
      const entry: ValidationQueueEntry = structuredClone({
        id: newId(),
        createdAt: now().toISOString(),
        reasons: [...input.reasons],
        insResult: input.insResult,
        candidateMatches: queuedCandidateMatches(input.insResult, input.candidates),
        document: input.document,
        ruvassoApiAvailable: input.ruvassoApiAvailable,
        status: 'pending',
      });
      entries.set(entry.id, entry);
      return structuredClone(entry);
    },

    resolve: (id, patientId) => {
      const entry = pending(id);
      if (entry.insResult.status !== 'qualified') throw new CrValidationRequiresQualifiedInsError();
      const match = entry.candidateMatches.find((m) => m.candidate.patientId === patientId);
      if (match === undefined) throw new CrValidationCandidateNotFoundError(patientId);
      const reasons = [
        ...entry.reasons,
        `Résolu manuellement (file de validation) : dossier patient "${patientId}" choisi parmi les candidats proposés (correspondance ${match.confidence}).`,
      ];
      // The plan is built before the entry changes: a document that cannot be deposited leaves it pending.
      const plan = buildDepositPlan(entry.insResult, entry.document, entry.ruvassoApiAvailable, patientId, reasons);
      entries.set(id, { ...entry, reasons, status: 'resolved' });
      return plan;
    },

    reject: (id, reason) => {
      const entry = pending(id);
      entries.set(id, { ...entry, reasons: [...entry.reasons, `Rejeté manuellement : ${reason}`], status: 'rejected' });
    },
  };
}

function settle<T>(run: () => T): Promise<T> {
  try {
    return Promise.resolve(run());
  } catch (error) {
    return Promise.reject(error instanceof Error ? error : new Error(String(error)));
  }
}

/** The queue held in memory. */
export function createMemoryValidationQueue(options: MemoryQueueOptions = {}): ValidationQueueStore {
  const state = createValidationQueueState(options);
  return {
    list: () => settle(() => state.list()),
    enqueue: (input) => settle(() => state.enqueue(input)),
    resolve: (id, patientId) => settle(() => state.resolve(id, patientId)),
    reject: (id, reason) => settle(() => state.reject(id, reason)),
  };
}
