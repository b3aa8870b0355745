// Where a report goes once its identity is known: attached at once to the one record that
// matches a qualified identity exactly, else the validation queue.

import type { CandidateMatch } from './candidate-match.js';
import type { InsResult } from './ins-result.js';

export type ReportRoute =
  | { readonly kind: 'queue'; readonly reasons: string[] }
  | { readonly kind: 'attach'; readonly patientId: string; readonly reasons: string[] };

/** The route of a report; the matches are those of the qualified traits. */
export function routeReport(ins: InsResult, matches: readonly CandidateMatch[]): ReportRoute {
  switch (ins.status) {
    case 'not-qualified':
      return { kind: 'queue', reasons: [`Identité non qualifiée par l'INSi (${ins.reason}).`] };
    case 'no-match':
      return { kind: 'queue', reasons: ["Aucune identité trouvée par l'INSi."] };
    case 'error':
      return { kind: 'queue', reasons: [`Erreur du téléservice INSi (${ins.reason}).`] };
    case 'qualified':
      break;
  }
  const exact = matches.filter((m) => m.confidence === 'exact');
  if (exact.length === 0) {
    return { kind: 'queue', reasons: ['INS qualifié mais aucun dossier patient ruvasso ne correspond exactement.'] };
  }
  if (exact.length > 1) {
    const ids = exact.map((m) => m.candidate.patientId).join(', ');
    return {
      kind: 'queue',
      reasons: [`INS qualifié mais ${exact.length} dossiers patient ruvasso correspondent exactement (doublon possible) : ${ids}.`],
    };
  }
  const patientId = exact[0]!.candidate.patientId;
  return { kind: 'attach', patientId, reasons: [`INS qualifié et correspondance exacte au dossier patient ${patientId}.`] };
}
