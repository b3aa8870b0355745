// Folder management rules: which folders may be edited, the name check, the parents a folder may
// be given and how a failed transfer is told. Pure.
import { isUnder, type Folder } from './registry';

export type NameCheck = 'ok' | 'invalid' | 'duplicate';

/**
 * A folder name: 1 to 128 characters, no "%", "*", control character, "/" nor any of the
 * account's delimiters; and no other folder of that name (any case) under the same parent.
 */
export function checkFolderName(name: string, parentPath: string | null, folders: readonly Folder[], self: string | null = null): NameCheck {
  if (name.length < 1 || name.length > 128 || /[%*/\u0000-\u001f\u007f]/.test(name) || name.trim() === '') return 'invalid';
  for (const d of new Set(folders.map((f) => f.delimiter))) if (d !== '' && name.includes(d)) return 'invalid';
  const lower = name.toLowerCase();
  const clash = folders.some((f) => f.path !== self && (f.parentPath ?? null) === parentPath && f.name.toLowerCase() === lower);
  return clash ? 'duplicate' : 'ok';
}

/**
 * A folder may be renamed, moved or deleted when it exists, has no special use, its rights allow
 * deleting it, and neither it nor a folder under it is a special-folder override of the account.
 */
export function canEditFolder(folder: Folder | undefined, overrides: readonly string[]): boolean {
  if (!folder || folder.specialUse !== null) return false;
  if (folder.rights && folder.rights.canDeleteMailbox === false) return false;
  return !overrides.some((p) => isUnder(p, folder.path, folder.delimiter));
}

export interface ParentChoice {
  /** The parent path; null for the top level. */
  readonly path: string | null;
  /** "root" for the top level, "archive-root" for the online archive's root, else "folder". */
  readonly kind: 'root' | 'archive-root' | 'folder';
}

/** Where the top-level folders of the online archive hang, or null when there is none. */
export function onlineArchiveParent(folders: readonly Folder[]): string | null {
  const top = folders.find((f) => f.namespace === 'archive' && f.parentPath !== null && !folders.some((p) => p.path === f.parentPath));
  return top ? top.parentPath : null;
}

/**
 * The parents a folder may be created under or moved to: every real folder except "all" and
 * "flagged", the folder itself and its descendants; with an online archive that refuses moves
 * from the mailbox, only the same side's.
 */
export function parentChoices(folders: readonly Folder[], moving: Folder | null): ParentChoice[] {
  const archive = onlineArchiveParent(folders);
  const refuses = folders.some((f) => f.namespace === 'archive' && f.bankTransfer === false);
  const side = moving ? (moving.namespace === 'archive' ? 'archive' : 'personal') : null;
  const sameSide = (ns: string): boolean => !refuses || side === null || (ns === 'archive') === (side === 'archive');
  const out: ParentChoice[] = [];
  if (sameSide('personal')) out.push({ path: null, kind: 'root' });
  if (archive !== null && sameSide('archive')) out.push({ path: archive, kind: 'archive-root' });
  for (const f of folders) {
    if (f.specialUse === 'all' || f.specialUse === 'flagged' || !f.selectable && f.path === archive) continue;
    if (moving && isUnder(f.path, moving.path, moving.delimiter)) continue;
    if (!sameSide(f.namespace)) continue;
    if (f.path === archive) continue;
    out.push({ path: f.path, kind: 'folder' });
  }
  return out;
}

export type TransferError = 'transferUnsupported' | 'transferSpecialFolder' | 'transferStopped' | 'transferFailed' | 'failed';

/** The text key of a failed rename or move, from the agent's text. */
export function classifyTransferError(text: string, transfer: boolean): TransferError {
  if (/Transfert de dossier refusé\s*\(unsupported\)/.test(text)) return 'transferUnsupported';
  if (/Transfert de dossier refusé\s*\(special-folder\)/.test(text)) return 'transferSpecialFolder';
  if (text.includes('Transfert de dossier arrêté : ')) return 'transferStopped';
  return transfer ? 'transferFailed' : 'failed';
}

/** Whether a move crosses between the mailbox and the online archive. */
export function crossesArchive(folder: Folder, parentPath: string | null, folders: readonly Folder[]): boolean {
  const parent = parentPath === null ? null : folders.find((f) => f.path === parentPath);
  const archive = onlineArchiveParent(folders);
  const target = parent ? parent.namespace : parentPath !== null && parentPath === archive ? 'archive' : 'personal';
  return (folder.namespace === 'archive') !== (target === 'archive');
}

/** The path a folder takes under a new parent. */
export function pathUnder(parentPath: string | null, name: string, delimiter: string): string {
  return parentPath === null || parentPath === '' ? name : `${parentPath}${delimiter}${name}`;
}
