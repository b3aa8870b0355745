// Favourite folders and the favourite bar's entries, as kept in the settings group "folders":
// favourite folders (unique, at most 50), the unified roles, the smart favourites and the recent
// moves. Reading tolerates anything; the edits are pure and answer the new lists.
import { isValidKeyword } from '../tags/keywords';
import { isUnder } from './registry';

export const FAVOURITES_MAX = 50;
export const SMART_MAX = 21;
export const RECENT_MOVES_MAX = 20;
export const UNIFIED_ROLES = ['inbox', 'sent', 'drafts', 'archive', 'junk', 'trash'] as const;
export type UnifiedRole = (typeof UNIFIED_ROLES)[number];

export interface FavouriteFolder {
  readonly accountId: string;
  readonly path: string;
}

export interface FolderPrefs {
  readonly favorites: readonly FavouriteFolder[];
  readonly unifiedFavorites: readonly UnifiedRole[];
  /** "flagged" and "tag:" keywords, in their fixed order (flagged first, then the tags as known). */
  readonly smartFavorites: readonly string[];
  readonly recentMoves: readonly FavouriteFolder[];
}

const same = (a: FavouriteFolder, b: FavouriteFolder): boolean => a.accountId === b.accountId && a.path === b.path;

function readFolders(raw: unknown, max: number): FavouriteFolder[] {
  if (!Array.isArray(raw)) return [];
  const out: FavouriteFolder[] = [];
  for (const r of raw) {
    if (typeof r !== 'object' || r === null) continue;
    const { accountId, path } = r as Record<string, unknown>;
    if (typeof accountId !== 'string' || accountId === '' || typeof path !== 'string' || path.length < 1 || path.length > 1024) continue;
    const f = { accountId, path };
    if (out.some((x) => same(x, f))) continue;
    out.push(f);
    if (out.length >= max) break;
  }
  return out;
}

export const isSmartFavourite = (v: unknown): v is string =>
  v === 'flagged' || (typeof v === 'string' && v.startsWith('tag:') && isValidKeyword(v.slice(4)));

/** The group "folders" of the settings as read. */
export function readFolderPrefs(group: unknown): FolderPrefs {
  const g = typeof group === 'object' && group !== null ? (group as Record<string, unknown>) : {};
  const roles = Array.isArray(g['unifiedFavorites']) ? UNIFIED_ROLES.filter((r) => (g['unifiedFavorites'] as unknown[]).includes(r)) : ['inbox' as const];
  const smart = Array.isArray(g['smartFavorites']) ? [...new Set((g['smartFavorites'] as unknown[]).filter(isSmartFavourite))].slice(0, SMART_MAX) : [];
  return { favorites: readFolders(g['favorites'], FAVOURITES_MAX), unifiedFavorites: roles, smartFavorites: smart, recentMoves: readFolders(g['recentMoves'], RECENT_MOVES_MAX) };
}

export type ToggleOutcome = { ok: true; favorites: FavouriteFolder[] } | { ok: false; reason: 'full' };

/** Adds the folder, or removes it when it is there; a 51st is refused. */
export function toggleFavourite(list: readonly FavouriteFolder[], folder: FavouriteFolder): ToggleOutcome {
  if (list.some((f) => same(f, folder))) return { ok: true, favorites: list.filter((f) => !same(f, folder)) };
  if (list.length >= FAVOURITES_MAX) return { ok: false, reason: 'full' };
  return { ok: true, favorites: [...list, folder] };
}

/** After a rename or move: favourites under the old path follow to the new one. */
export function renameFavourites(list: readonly FavouriteFolder[], accountId: string, from: string, to: string, delimiter: string): FavouriteFolder[] {
  return list.map((f) => (f.accountId === accountId && isUnder(f.path, from, delimiter) ? { accountId, path: to + f.path.slice(from.length) } : f));
}

/** After a deletion: favourites under the deleted folder go. */
export function dropFavourites(list: readonly FavouriteFolder[], accountId: string, path: string, delimiter: string): FavouriteFolder[] {
  return list.filter((f) => !(f.accountId === accountId && isUnder(f.path, path, delimiter)));
}

/** The dragged favourite takes the target's place. */
export function reorderFavourites(list: readonly FavouriteFolder[], dragged: FavouriteFolder, target: FavouriteFolder): FavouriteFolder[] {
  const from = list.findIndex((f) => same(f, dragged));
  const to = list.findIndex((f) => same(f, target));
  if (from < 0 || to < 0 || from === to) return [...list];
  const out = [...list];
  const [moved] = out.splice(from, 1);
  out.splice(to, 0, moved!);
  return out;
}

/** A unified role toggled, kept in the fixed role order. */
export function toggleRole(roles: readonly UnifiedRole[], role: UnifiedRole): UnifiedRole[] {
  const on = roles.includes(role);
  return UNIFIED_ROLES.filter((r) => (r === role ? !on : roles.includes(r)));
}

/** A smart favourite toggled, kept in the fixed order: flagged, then tags in the order known. */
export function toggleSmart(smart: readonly string[], entry: string, knownTags: readonly string[]): string[] {
  if (!isSmartFavourite(entry)) return [...smart];
  const next = smart.includes(entry) ? smart.filter((s) => s !== entry) : [...smart, entry];
  const order = ['flagged', ...knownTags.map((k) => `tag:${k}`)];
  const rank = (s: string): number => (order.includes(s) ? order.indexOf(s) : order.length);
  return next.sort((a, b) => rank(a) - rank(b)).slice(0, SMART_MAX);
}

/** The recent moves with a folder put first. */
export function noteRecentMove(list: readonly FavouriteFolder[], folder: FavouriteFolder): FavouriteFolder[] {
  return [folder, ...list.filter((f) => !same(f, folder))].slice(0, RECENT_MOVES_MAX);
}
