// Which files hold contacts and how they are read: mail attachments and files from the picker.
import { isRiskyFile } from '../mail/attachments/risk';
import { readContactsCsv } from './csv';
import { isVcardText, readVcards } from './vcard';
import type { ParsedCard } from './vcard';

const VCARD_TYPES = new Set(['text/vcard', 'text/x-vcard', 'text/directory']);

// A mail attachment is offered for import when its name is not risky and its type or its name
// says vCard. The type is compared without its parameters and case.
export function isContactsAttachment(filename: string, mimeType: string): boolean {
  if (isRiskyFile(filename)) return false;
  const type = (mimeType.split(';')[0] ?? '').trim().toLowerCase();
  return VCARD_TYPES.has(type) || /\.(?:vcf|vcard)$/i.test(filename.trim());
}

// vCard when a line starts with BEGIN:VCARD, else contacts CSV. Never throws; an unreadable file
// gives no cards.
export function readContactsFile(text: string): ParsedCard[] {
  return isVcardText(text) ? readVcards(text) : readContactsCsv(text);
}
