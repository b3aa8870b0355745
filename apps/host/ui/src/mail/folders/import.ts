// Importing messages into a folder: which picked files are read, how a local-folders directory
// maps to folder paths, and how messages are cut into deposit batches. Pure.
import { MBOX_MAX_BYTES } from '../format/mbox';
import { checkFolderName } from './manage';

export const IMPORT_MAX_BYTES = MBOX_MAX_BYTES;
export const BATCH_MESSAGES = 25;
export const BATCH_BYTES = 8 * 1024 * 1024;

/** Cuts items into batches of at most 25 and at most 8 MiB; a larger item goes alone. */
export function depositBatches<T>(items: readonly T[], size: (item: T) => number): T[][] {
  const out: T[][] = [];
  let batch: T[] = [];
  let bytes = 0;
  for (const item of items) {
    const n = size(item);
    if (batch.length > 0 && (batch.length >= BATCH_MESSAGES || bytes + n > BATCH_BYTES)) {
      out.push(batch);
      batch = [];
      bytes = 0;
    }
    batch.push(item);
    bytes += n;
  }
  if (batch.length > 0) out.push(batch);
  return out;
}

const IGNORED_ENDINGS = ['.msf', '.dat', '.json', '.sqlite', '.html', '.htm', '.js', '.log', '.ini'];
const TOP_LEVEL: Readonly<Record<string, string>> = { inbox: 'INBOX', sent: 'Sent', drafts: 'Drafts', trash: 'Trash' };

export type LocalFolderFile = { kind: 'folder'; components: string[] } | { kind: 'ignored' } | { kind: 'rejected' };

/**
 * The folder a file of a local-folders directory fills, from its path inside the picked
 * directory: ".sbd" directories give the parents, the file's name without ".mbox"/".mbx" the
 * folder. Index and other side files are ignored; a ".." component, an empty result or a
 * component that is not a valid folder name rejects the file.
 */
export function localFolderOf(relativePath: string): LocalFolderFile {
  const parts = relativePath.split(/[\\/]/).filter((p) => p !== '');
  if (parts.includes('..') || parts.length === 0) return { kind: 'rejected' };
  const file = parts[parts.length - 1]!;
  const lower = file.toLowerCase();
  if (file.startsWith('.') || IGNORED_ENDINGS.some((e) => lower.endsWith(e))) return { kind: 'ignored' };
  const name = file.replace(/\.(mbox|mbx)$/i, '');
  const parents = parts.slice(0, -1).filter((p) => p.toLowerCase().endsWith('.sbd')).map((p) => p.slice(0, -4));
  const components = [...parents, name];
  if (components.length === 1 && TOP_LEVEL[name.toLowerCase()]) components[0] = TOP_LEVEL[name.toLowerCase()]!;
  if (components.some((c) => checkFolderName(c, null, []) !== 'ok')) return { kind: 'rejected' };
  return { kind: 'folder', components };
}
