// What an account's folders allow the list: the trash, junk and inbox folders, the open folder's
// rights, the folders a message may be moved to, and the recent moves kept in the settings.
import type { FolderRecord } from '../../agent/mail-types';
import { specialFolder } from './archive';

export interface FolderRights {
  canSetFlags: boolean;
  canMarkSeen: boolean;
  canDelete: boolean;
}

const ALL_RIGHTS: FolderRights = { canSetFlags: true, canMarkSeen: true, canDelete: true };

/** The open folder's rights; a folder whose rights are unknown allows everything. */
export function folderRights(folder: FolderRecord | null | undefined): FolderRights {
  const raw = folder?.['rights'];
  if (typeof raw !== 'object' || raw === null) return ALL_RIGHTS;
  const r = raw as Record<string, unknown>;
  const allows = (name: string): boolean => r[name] !== false;
  const seen = r['canSetSeen'] === undefined ? allows('canSetFlags') : allows('canSetSeen');
  return { canSetFlags: seen || allows('canSetFlags'), canMarkSeen: seen, canDelete: allows('canDeleteMessages') };
}

export const pathOf = (folders: readonly FolderRecord[], use: string): string | null => specialFolder(folders, use)?.path ?? null;

/** The folders a message of `from` can be moved to: not placeholders, not its own, not the "all" and "flagged" folders. */
export function moveTargets(folders: readonly FolderRecord[], from: string): FolderRecord[] {
  return folders.filter((f) => {
    const use = String(f.specialUse ?? '').replace(/^\\/, '').toLowerCase();
    return f['selectable'] !== false && f['placeholder'] !== true && f.path !== from && use !== 'all' && use !== 'flagged';
  });
}

const NAMED_USES = new Set(['inbox', 'sent', 'drafts', 'trash', 'junk', 'archive']);

/**
 * The text keys of the special folders' names ("Drafts" on the server is "Brouillons" in a French
 * page), by path: the first folder of each special use, as the folder tree names them.
 */
export function specialNameKeys(folders: readonly { path: string; specialUse?: string | null }[]): Map<string, string> {
  const keys = new Map<string, string>();
  const named = new Set<string>();
  for (const f of folders) {
    const use = f.path.toUpperCase() === 'INBOX' ? 'inbox' : String(f.specialUse ?? '').replace(/^\\/, '').toLowerCase();
    if (!NAMED_USES.has(use) || named.has(use)) continue;
    named.add(use);
    keys.set(f.path, `folders.special.${use}`);
  }
  return keys;
}

/** Which of junk and not junk applies in a folder: "notJunk" in the junk folder, else "junk" when there is one. */
export function junkOperation(folders: readonly FolderRecord[], folder: string): 'junk' | 'notJunk' | null {
  const junk = pathOf(folders, 'junk');
  if (!junk) return null;
  return folder === junk ? 'notJunk' : 'junk';
}

export interface RecentMove {
  accountId: string;
  path: string;
}

export const MAX_RECENT_MOVES = 20;

export function readRecentMoves(raw: unknown): RecentMove[] {
  if (!Array.isArray(raw)) return [];
  return raw.flatMap((r): RecentMove[] => {
    if (typeof r !== 'object' || r === null) return [];
    const { accountId, path } = r as Record<string, unknown>;
    return typeof accountId === 'string' && typeof path === 'string' && path !== '' ? [{ accountId, path }] : [];
  });
}

/** The recent moves with this one first, without repeats, at most 20. */
export function withRecentMove(list: readonly RecentMove[], move: RecentMove): RecentMove[] {
  return [move, ...list.filter((m) => !(m.accountId === move.accountId && m.path === move.path))].slice(0, MAX_RECENT_MOVES);
}
