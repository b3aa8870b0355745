// The validation screen's controller: the pending reports of the queue, attaching one to a
// proposed record (then offering its plan to the deposit when the screen was given a sender) or
// rejecting it, and the notice of the last action. No document access.

import type { ActionTable, Controller } from '../core/contract';
import { createModelStore } from '../core/store';
import { depositPlan, type DepositEnvelope, type DepositMailSender, type DepositPlan } from './deposit/plan.js';
import type { MatchConfidence } from './candidate-match.js';
import type { InsResult } from './ins-result.js';
import type { ValidationQueueEntry, ValidationQueueStore } from './validation-queue.js';

/** The deposit statuses an attach can end with. */
export type ValidationDepositStatus = 'sent' | 'send-failed' | 'producer-missing' | 'unsupported-route';

export type ValidationLastAction =
  | { readonly kind: 'resolved'; readonly deposit: ValidationDepositStatus | null }
  | { readonly kind: 'rejected' }
  | { readonly kind: 'error' };

export interface ValidationEntryModel {
  readonly id: string;
  readonly createdAt: string;
  readonly reasons: readonly string[];
  readonly insStatus: InsResult['status'];
  /** The INSi's reason, for a not-qualified or failed identity only. */
  readonly insReason: string | null;
  /** Only a qualified identity can be attached. */
  readonly canAttach: boolean;
  readonly title: string;
  readonly loincDisplayName: string;
  readonly candidates: readonly { readonly patientId: string; readonly displayName: string; readonly confidence: MatchConfidence }[];
}

export interface ValidationScreenModel {
  readonly entries: readonly ValidationEntryModel[];
  readonly lastAction: ValidationLastAction | null;
  /** Entries whose attach is under way. */
  readonly attaching: readonly string[];
}

export interface ValidationScreenDeps {
  readonly store: ValidationQueueStore;
  /** Both given, an attached plan is deposited; the frame gives neither. */
  readonly sender?: DepositMailSender;
  readonly envelope?: (plan: DepositPlan) => DepositEnvelope;
}

export type ValidationScreenController = Controller<ValidationScreenModel>;

/** The screen's line for one queue entry. */
export function validationEntryModel(entry: ValidationQueueEntry): ValidationEntryModel {
  const ins = entry.insResult;
  return {
    id: entry.id,
    createdAt: entry.createdAt,
    reasons: [...entry.reasons],
    insStatus: ins.status,
    insReason: ins.status === 'not-qualified' || ins.status === 'error' ? ins.reason : null,
    canAttach: ins.status === 'qualified',
    title: entry.document.title,
    loincDisplayName: entry.document.loincDisplayName,
    candidates: entry.candidateMatches.map((m) => ({
      patientId: m.candidate.patientId,
      displayName: m.candidate.displayName,
      confidence: m.confidence,
    })),
  };
}

async function depositStatus(plan: DepositPlan, deps: ValidationScreenDeps): Promise<ValidationDepositStatus | null> {
  if (deps.sender === undefined || deps.envelope === undefined) return null;
  const outcome = await depositPlan(plan, deps.envelope(plan), deps.sender);
  return outcome.status === 'not-a-deposit' ? null : outcome.status;
}

export function createValidationScreen(deps: ValidationScreenDeps): ValidationScreenController {
  const store = createModelStore<ValidationScreenModel>({ entries: [], lastAction: null, attaching: [] });
  const attaching = new Set<string>();
  const set = (next: Partial<ValidationScreenModel>): void => store.set({ ...store.get(), ...next, attaching: [...attaching] });

  // A list that cannot be read keeps the entries shown last.
  const load = async (): Promise<void> => {
    try {
      set({ entries: (await deps.store.list()).map(validationEntryModel) });
    } catch {
      set({});
    }
  };

  const resolve = async (entryId: string, patientId: string): Promise<void> => {
    attaching.add(entryId);
    set({});
    let lastAction: ValidationLastAction;
    try {
      const plan = await deps.store.resolve(entryId, patientId);
      lastAction = { kind: 'resolved', deposit: await depositStatus(plan, deps).catch(() => 'send-failed' as const) };
    } catch {
      lastAction = { kind: 'error' };
    }
    attaching.delete(entryId);
    set({ lastAction });
    await load();
  };

  const actions: ActionTable = {
    'crValidation.resolve': (el) => {
      const entryId = el.getAttribute('data-entry-id') ?? '';
      const patientId = el.getAttribute('data-patient-id') ?? '';
      if (entryId === '' || patientId === '' || attaching.has(entryId)) return;
      return resolve(entryId, patientId);
    },
    'crValidation.reject': async (form) => {
      const entryId = form.getAttribute('data-entry-id') ?? '';
      const field = form.getFormFieldValue('reason');
      const reason = typeof field === 'string' ? field.trim() : '';
      if (entryId === '' || reason === '') return;
      let lastAction: ValidationLastAction;
      try {
        await deps.store.reject(entryId, reason);
        lastAction = { kind: 'rejected' };
      } catch {
        lastAction = { kind: 'error' };
      }
      set({ lastAction });
      await load();
    },
  };

  return { getModel: store.get, subscribe: store.subscribe, actions, load };
}
