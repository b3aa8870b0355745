// The intake of a received report: choose the document, establish the patient's identity while
// listing the directory's records, then attach it at once or queue it for validation. The plan
// of an automatic attachment is returned, not deposited: depositing is the caller's decision.

import { matchCandidates } from './candidate-match.js';
import { buildDepositPlan, type DepositPlan } from './deposit/plan.js';
import type { DocumentFields } from './deposit/fields.js';
import type { InsiClient } from './insi-client.js';
import type { PatientDirectory } from './patient-directory.js';
import { chooseReportDocument, type IntakeAttachment, type IntakeMessage } from './report-document.js';
import { establishReportIdentity } from './report-identity.js';
import { routeReport } from './report-routing.js';
import type { ValidationQueueEntry, ValidationQueueStore } from './validation-queue.js';

/** The document fields an intake starts from; the chosen attachment adds its type and content. */
export type IntakeDocumentFields = Omit<DocumentFields, 'mimeType' | 'contentBase64'>;

export interface IntakeOptions {
  readonly insiClient: InsiClient;
  readonly patientDirectory: PatientDirectory;
  readonly queueStore: ValidationQueueStore;
  readonly ruvassoApiAvailable: boolean;
}

export type IntakeOutcome =
  | { readonly outcome: 'no-document'; readonly reason: string }
  | { readonly outcome: 'ambiguous-document'; readonly reason: string; readonly candidates: IntakeAttachment[] }
  | { readonly outcome: 'queued'; readonly entry: ValidationQueueEntry }
  | { readonly outcome: 'auto-attached'; readonly plan: DepositPlan };

/**
 * Takes a report in. Identity problems never reject (they queue the report); the directory,
 * the queue store and the deposit builders may.
 */
export async function intakeReport(message: IntakeMessage, fields: IntakeDocumentFields, options: IntakeOptions): Promise<IntakeOutcome> {
  const choice = chooseReportDocument(message.attachments);
  if (!('kind' in choice)) return choice;
  const chosen = choice.document;
  const document: DocumentFields = { ...fields, mimeType: chosen.mimeType, contentBase64: chosen.contentBase64 };
  const [insResult, candidates] = await Promise.all([
    establishReportIdentity(message, chosen, options.insiClient),
    options.patientDirectory.listCandidates(),
  ]);
  const matches = insResult.status === 'qualified' ? matchCandidates(insResult.traits, candidates) : [];
  const route = routeReport(insResult, matches);
  if (route.kind === 'attach') {
    return {
      outcome: 'auto-attached',
      plan: buildDepositPlan(insResult, document, options.ruvassoApiAvailable, route.patientId, route.reasons),
    };
  }
  const entry = await options.queueStore.enqueue({
    reasons: route.reasons,
    insResult,
    candidates,
    document,
    ruvassoApiAvailable: options.ruvassoApiAvailable,
  });
  return { outcome: 'queued', entry };
}
