// What the page can do with an attachment, from its type and name: show it as an image, preview
// it (text or a document viewer), open it as a message or import it as contact cards.
import { fileRisk, type FileRisk } from './risk';

export type PreviewKind = 'image' | 'text' | 'pdf' | 'docx' | 'xlsx';

export const DELETED_TYPE = 'text/x-moz-deleted';

const IMAGE_TYPES: Record<string, string> = {
  'image/png': 'image/png',
  'image/jpeg': 'image/jpeg',
  'image/pjpeg': 'image/jpeg',
  'image/gif': 'image/gif',
  'image/webp': 'image/webp',
  'image/bmp': 'image/bmp',
  'image/x-ms-bmp': 'image/bmp',
  'image/x-bmp': 'image/bmp',
};
const IMAGE_EXTENSIONS: Record<string, string> = { png: 'image/png', jpg: 'image/jpeg', jpeg: 'image/jpeg', gif: 'image/gif', webp: 'image/webp', bmp: 'image/bmp' };
const TEXT_TYPES = new Set(['text/plain', 'text/csv', 'text/tab-separated-values', 'text/markdown']);
const TEXT_EXTENSIONS = new Set(['txt', 'csv', 'tsv', 'log', 'md', 'hpr', 'hpm', 'hprim']);
const DOCX = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';
const XLSX = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

export interface AttachmentLike {
  filename: string;
  mimeType: string;
}

const typeOf = (a: AttachmentLike): string => (a.mimeType ?? '').toLowerCase().split(';')[0]!.trim();
const extensionOf = (a: AttachmentLike): string => {
  const name = (a.filename ?? '').toLowerCase();
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1);
};

/** The image type shown for the attachment, or null when it is not one of the shown images. */
export function imageType(a: AttachmentLike): string | null {
  return IMAGE_TYPES[typeOf(a)] ?? IMAGE_EXTENSIONS[extensionOf(a)] ?? null;
}

/** How the attachment is previewed, or null; risky files never are. `documents`: the viewers can load. */
export function previewKind(a: AttachmentLike, documents: boolean): PreviewKind | null {
  if (fileRisk(a.filename ?? '') !== null || typeOf(a) === DELETED_TYPE) return null;
  if (imageType(a)) return 'image';
  const type = typeOf(a);
  const ext = extensionOf(a);
  if (documents) {
    if (type === 'application/pdf' || type === 'application/x-pdf' || ext === 'pdf') return 'pdf';
    if (type === DOCX || ext === 'docx') return 'docx';
    if (type === XLSX || ext === 'xlsx') return 'xlsx';
  }
  if (TEXT_TYPES.has(type) || TEXT_EXTENSIONS.has(ext)) return 'text';
  return null;
}

export function isAttachedMessage(a: AttachmentLike): boolean {
  return fileRisk(a.filename ?? '') === null && (typeOf(a) === 'message/rfc822' || (a.filename ?? '').toLowerCase().endsWith('.eml'));
}

export function isContactCard(a: AttachmentLike): boolean {
  const type = typeOf(a);
  return type === 'text/vcard' || type === 'text/x-vcard' || type === 'text/directory' || extensionOf(a) === 'vcf';
}

export function isDeleted(a: AttachmentLike): boolean {
  return typeOf(a) === DELETED_TYPE;
}

export type { FileRisk };
