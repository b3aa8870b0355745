// Choosing the report document among a message's attachments.

/** An attachment of the message handed to the intake. */
export interface IntakeAttachment {
  readonly filename: string | null;
  readonly mimeType: string;
  readonly size: number;
  readonly contentBase64: string;
}

/** The message handed to the intake. */
export interface IntakeMessage {
  readonly text: string | null;
  readonly html: string | null;
  readonly attachments: readonly IntakeAttachment[];
}

const REPORT_TYPES = new Set(['application/pdf', 'application/xml', 'text/xml', 'text/plain']);

export type ReportDocumentChoice =
  | { readonly kind: 'document'; readonly document: IntakeAttachment }
  | { readonly outcome: 'no-document'; readonly reason: string }
  | { readonly outcome: 'ambiguous-document'; readonly reason: string; readonly candidates: IntakeAttachment[] };

/** The one named attachment of a report media type, or why there is none to take. */
export function chooseReportDocument(attachments: readonly IntakeAttachment[]): ReportDocumentChoice {
  const candidates = attachments.filter((a) => a.filename !== null && a.filename !== '' && REPORT_TYPES.has(a.mimeType.toLowerCase()));
  if (candidates.length === 0) {
    return { outcome: 'no-document', reason: 'Aucune pièce jointe de type compte-rendu (PDF/XML/texte) trouvée dans ce message.' };
  }
  if (candidates.length > 1) {
    return {
      outcome: 'ambiguous-document',
      reason: `${candidates.length} pièces jointes pourraient être le compte-rendu — sélection manuelle requise.`,
      candidates,
    };
  }
  return { kind: 'document', document: candidates[0]! };
}
