// "Download all": the message's attachments as one stored ZIP named after its subject.
import { fileNameFromText } from './file-name';
import { safeEntryNames } from './entry-names';
import type { SavedFile } from './save-file';
import { storedZip } from './zip-writer';

/** The archive to save; throws ZipTooLargeError past the format's limits. */
export function attachmentsArchive(subject: string, files: ReadonlyArray<{ filename: string; data: Uint8Array }>): SavedFile {
  const names = safeEntryNames(files.map((f) => f.filename));
  return {
    filename: fileNameFromText(subject, 'attachments', '.zip'),
    mimeType: 'application/zip',
    data: storedZip(files.map((f, i) => ({ name: names[i]!, data: f.data }))),
  };
}
