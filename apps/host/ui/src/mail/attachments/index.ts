// Attachments: risk of a name, names from a subject, saving files, the archive of all.
export { attachmentsArchive } from './archive';
export { safeEntryName, safeEntryNames } from './entry-names';
export { fileNameFromText } from './file-name';
export { displayFileName, fileRisk, isRiskyFile, type FileRisk } from './risk';
export { browserDownload, createFileSaver, type RawInvoke, type SavedFile, type SaveOutcome } from './save-file';
export { crc32, storedZip, ZipTooLargeError, type ZipInput } from './zip-writer';
