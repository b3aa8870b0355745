// Finding the health documents and laboratory reports of an opened message: its XDM packages
// and HPRIM attachments, fetched one after the other. Detection never fails: an attachment that
// cannot be fetched or read adds nothing. Results for a message no longer open are dropped.

import { isHprimCandidate, readHprim, type LabReport } from './hprim.js';
import type { HealthDocumentMetadata } from './metadata.js';
import { isXdmCandidate, readXdmPackage } from './xdm.js';

/** An attachment as the message lists it. */
export interface DetectedAttachment {
  readonly id: string;
  readonly filename: string | null;
  readonly mimeType: string;
  readonly size: number;
}

export type AttachmentBytes = (attachmentId: string) => Promise<Uint8Array>;

/** The metadata of every document in the message's XDM packages, in attachment order. */
export async function detectHealthDocuments(attachments: readonly DetectedAttachment[], bytes: AttachmentBytes): Promise<HealthDocumentMetadata[]> {
  const found: HealthDocumentMetadata[] = [];
  for (const a of attachments) {
    if (!isXdmCandidate(a.filename, a.mimeType, a.size)) continue;
    try {
      for (const doc of await readXdmPackage(await bytes(a.id))) found.push(doc.metadata);
    } catch {
      // An attachment that cannot be fetched or read is skipped.
    }
  }
  return found;
}

/** The laboratory reports of the message's HPRIM candidates, in attachment order. */
export async function detectLabReports(attachments: readonly DetectedAttachment[], bytes: AttachmentBytes): Promise<LabReport[]> {
  const found: LabReport[] = [];
  for (const a of attachments) {
    if (!isHprimCandidate(a.filename, a.mimeType, a.size)) continue;
    try {
      const report = readHprim(await bytes(a.id));
      if (report !== null) found.push(report);
    } catch {
      // Skipped like an unreadable package.
    }
  }
  return found;
}

export interface HealthDetectionState {
  /** The message the results belong to. */
  readonly messageId: string | null;
  readonly documents: readonly HealthDocumentMetadata[];
  readonly reports: readonly LabReport[];
}

/** The attachments of a message's list entries, with their names and sizes read defensively. */
export function detectedAttachments(list: unknown): DetectedAttachment[] {
  if (!Array.isArray(list)) return [];
  return list.flatMap((a: unknown): DetectedAttachment[] => {
    if (typeof a !== 'object' || a === null) return [];
    const r = a as Record<string, unknown>;
    if (typeof r['id'] !== 'string') return [];
    return [{
      id: r['id'],
      filename: typeof r['filename'] === 'string' ? r['filename'] : null,
      mimeType: typeof r['mimeType'] === 'string' ? r['mimeType'] : '',
      size: typeof r['size'] === 'number' && Number.isFinite(r['size']) ? r['size'] : Number.POSITIVE_INFINITY,
    }];
  });
}

/**
 * The per-message detection: opening a message clears the results and starts reading its
 * attachments; each result is kept only while that message is still the open one.
 */
export function createHealthDetection(onChange: () => void): {
  state(): HealthDetectionState;
  open(messageId: string, attachments: readonly DetectedAttachment[], bytes: AttachmentBytes): Promise<void>;
  close(): void;
} {
  let state: HealthDetectionState = { messageId: null, documents: [], reports: [] };
  const stillOpen = (messageId: string): boolean => state.messageId === messageId;
  return {
    state: () => state,
    async open(messageId, attachments, bytes) {
      state = { messageId, documents: [], reports: [] };
      const documents = await detectHealthDocuments(attachments, bytes);
      if (documents.length > 0 && stillOpen(messageId)) {
        state = { ...state, documents };
        onChange();
      }
      const reports = await detectLabReports(attachments, bytes);
      if (reports.length > 0 && stillOpen(messageId)) {
        state = { ...state, reports };
        onChange();
      }
    },
    close() {
      state = { messageId: null, documents: [], reports: [] };
    },
  };
}
