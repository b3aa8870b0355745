// Where archiving puts a message: the account's archive root (its archive folder, else an all-mail
// folder right under "[Gmail]" or "[Google Mail]"), then the year and month folders of the layout
// and, kept on request, the source folder's structure; and the queue that creates missing folders.
import type { FolderRecord } from '../../agent/mail-types';

export type ArchiveGranularity = 'single' | 'yearly' | 'monthly';

export interface ArchiveLayout {
  granularity: ArchiveGranularity;
  keepStructure: boolean;
}

/** Folder paths longer than this go to the archive root. */
export const MAX_FOLDER_PATH = 1024;

/** The layout from the settings group `folders` (its member `archive`); anything unknown is the default. */
export function readArchiveLayout(folders: unknown): ArchiveLayout {
  const archive = typeof folders === 'object' && folders !== null ? (folders as Record<string, unknown>)['archive'] : undefined;
  const a = typeof archive === 'object' && archive !== null ? (archive as Record<string, unknown>) : {};
  const g = a['granularity'];
  return { granularity: g === 'yearly' || g === 'monthly' ? g : 'single', keepStructure: a['keepStructure'] === true };
}

const special = (f: FolderRecord): string => String(f.specialUse ?? '').replace(/^\\/, '').toLowerCase();

export function specialFolder(folders: readonly FolderRecord[], use: string): FolderRecord | null {
  return folders.find((f) => special(f) === use) ?? null;
}

export interface ArchiveRoot {
  folder: FolderRecord;
  /** The root is the account's all-mail folder: a message already there stays. */
  allMail: boolean;
}

export function archiveRoot(folders: readonly FolderRecord[]): ArchiveRoot | null {
  const archive = specialFolder(folders, 'archive');
  if (archive) return { folder: archive, allMail: false };
  const all = folders.find((f) => special(f) === 'all' && /^\[(Gmail|Google Mail)\]$/.test(f.parentPath ?? ''));
  return all ? { folder: all, allMail: true } : null;
}

export interface ArchiveTarget {
  /** The destination folder. */
  path: string;
  /** The folders from the root down to the destination that must exist, in creation order. */
  chain: string[];
}

const pad2 = (n: number): string => String(n).padStart(2, '0');

/**
 * The destination of a message archived from `source`, or null when it stays where it is (already
 * in an all-mail root). Year and month are the message date's, in local time.
 */
export function archiveTarget(input: {
  root: ArchiveRoot;
  layout: ArchiveLayout;
  source: string;
  inbox: string | null;
  date: string;
}): ArchiveTarget | null {
  const { root, layout, source } = input;
  const rootPath = root.folder.path;
  const d = root.folder.delimiter;
  if (root.allMail && source === rootPath) return null;
  const under = (path: string, base: string): boolean => d !== '' && path.startsWith(base + d);
  const parts: string[] = [];
  const when = new Date(input.date);
  if (layout.granularity !== 'single' && !Number.isNaN(when.getTime())) {
    const year = String(when.getFullYear());
    parts.push(year);
    if (layout.granularity === 'monthly') {
      const month = `${year}-${pad2(when.getMonth() + 1)}`;
      parts.push(d !== '' && month.includes(d) ? pad2(when.getMonth() + 1) : month);
    }
  }
  if (layout.keepStructure && source !== rootPath && !under(source, rootPath)) {
    const inbox = input.inbox;
    const relative = inbox && source === inbox ? '' : inbox && under(source, inbox) ? source.slice(inbox.length + d.length) : source;
    if (relative !== '') parts.push(...(d !== '' ? relative.split(d) : [relative]));
  }
  // Without a delimiter nothing can nest below the root.
  if (d === '' || parts.length === 0) return { path: rootPath, chain: [] };
  const chain: string[] = [];
  let path = rootPath;
  for (const part of parts) {
    path = `${path}${d}${part}`;
    chain.push(path);
  }
  if (path.length > MAX_FOLDER_PATH) return { path: rootPath, chain: [] };
  return { path, chain };
}

export interface FolderPort {
  listFolders(accountId: string): Promise<FolderRecord[]>;
  createFolder(accountId: string, name: string, parentPath: string | null): Promise<unknown>;
}

/**
 * Creates missing archive folders one chain at a time. What exists is taken from the folder list
 * read before each chain, never from a memory of earlier creations, so a folder deleted since is
 * created again; after a creation the list is read again and every folder of the chain must be in it.
 */
export function createArchiveFolders(port: FolderPort): (accountId: string, chain: readonly string[], delimiter: string) => Promise<boolean> {
  let queue: Promise<unknown> = Promise.resolve();
  return (accountId, chain, delimiter) => {
    const run = queue.then(async () => {
      if (!chain.length) return true;
      let known = new Set((await port.listFolders(accountId)).map((f) => f.path));
      let made = false;
      for (const path of chain) {
        if (known.has(path)) continue;
        const cut = path.lastIndexOf(delimiter);
        await port.createFolder(accountId, path.slice(cut + delimiter.length), path.slice(0, cut));
        made = true;
      }
      if (made) known = new Set((await port.listFolders(accountId)).map((f) => f.path));
      return chain.every((p) => known.has(p));
    });
    queue = run.catch(() => undefined);
    return run.catch(() => false);
  };
}
