// The contact cards of a vCard attachment: at most 5 MiB, read as UTF-8 by the contacts' reader.
import { readVcards, type ParsedCard } from '../../contacts/vcard';
import { decodeUtf8Lenient } from '../format';

export const CONTACT_CARDS_MAX_BYTES = 5 * 1024 * 1024;

/** The cards, or null when the file is too large to read. */
export function readCards(bytes: Uint8Array): ParsedCard[] | null {
  if (bytes.length > CONTACT_CARDS_MAX_BYTES) return null;
  return readVcards(decodeUtf8Lenient(bytes));
}
