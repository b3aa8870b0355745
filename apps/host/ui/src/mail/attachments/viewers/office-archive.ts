// Word-processing and spreadsheet files are ZIP archives: each is read first by the page's one
// ZIP reader with its limits, and the viewer then gets the entries that passed, written again
// stored, so that it unpacks exactly what was checked (a compression bomb never reaches it).
import { readZipEntries, type ZipLimits } from '../../../health/zip';
import { storedZip } from '../zip-writer';

const MIB = 1024 * 1024;

export const OFFICE_ZIP_LIMITS: ZipLimits = {
  maxEntries: 1000,
  maxEntryBytes: 32 * MIB,
  maxArchiveBytes: 64 * MIB,
};

/** The archive's checked entries as a stored archive; rejects with InvalidZipArchiveError. */
export async function checkedOfficeArchive(bytes: Uint8Array, limits: ZipLimits = OFFICE_ZIP_LIMITS): Promise<Uint8Array> {
  const entries = await readZipEntries(bytes, () => true, limits);
  return storedZip(entries.map((e) => ({ name: e.path, data: e.content })));
}
