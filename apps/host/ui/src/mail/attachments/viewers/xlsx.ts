// The spreadsheet viewer, a chunk of its own loaded on demand: every sheet read by read-excel-file
// from the checked archive.
import readXlsxFile from 'read-excel-file/browser';
import { checkedOfficeArchive } from './office-archive';
import { sheetsDocument, type SheetRows } from './sheets-document';

export async function xlsxSheets(bytes: Uint8Array): Promise<{ document: string; truncated: boolean }> {
  const archive = await checkedOfficeArchive(bytes);
  const sheets = await readXlsxFile(archive.buffer as ArrayBuffer);
  return sheetsDocument(sheets as unknown as SheetRows[]);
}
