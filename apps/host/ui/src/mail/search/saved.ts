// Saved searches as stored in the settings (group "search", member "saved"): read back
// normalised, saved by name (a name already used, in any letter case, is replaced in place),
// pinned as search folders and removed. Pure; the controller writes through the settings queue.
import { isEmptyCriteria, normaliseCriteria, type SearchCriteria } from './criteria';

export const SAVED_LIMIT = 100;
export const SAVED_NAME_MAX = 64;

export interface SavedSearch {
  id: string;
  name: string;
  criteria: SearchCriteria;
  createdAt: string;
  pinned?: true;
}

/** The stored list as it may be used: invalid entries and repeated ids or names skipped. */
export function readSavedSearches(raw: unknown): SavedSearch[] {
  if (!Array.isArray(raw)) return [];
  const out: SavedSearch[] = [];
  const ids = new Set<string>();
  const names = new Set<string>();
  for (const entry of raw) {
    if (typeof entry !== 'object' || entry === null) continue;
    const e = entry as Record<string, unknown>;
    const id = e['id'];
    const name = typeof e['name'] === 'string' ? e['name'].trim() : '';
    const criteria = normaliseCriteria(e['criteria']);
    if (typeof id !== 'string' || !id.startsWith('search_') || name.length < 1 || name.length > SAVED_NAME_MAX || isEmptyCriteria(criteria)) continue;
    if (ids.has(id) || names.has(name.toLowerCase())) continue;
    ids.add(id);
    names.add(name.toLowerCase());
    const createdAt = typeof e['createdAt'] === 'string' && !Number.isNaN(Date.parse(e['createdAt'])) ? e['createdAt'] : new Date(0).toISOString();
    out.push({ id, name, criteria, createdAt, ...(e['pinned'] === true ? { pinned: true as const } : {}) });
    if (out.length >= SAVED_LIMIT) break;
  }
  return out;
}

export type SaveOutcome = { ok: true; list: SavedSearch[]; entry: SavedSearch } | { ok: false };

/**
 * The list with a search saved under a name: an existing name (any case) is replaced in place,
 * keeping its id and pin unless the new entry pins; else appended while fewer than 100 exist.
 */
export function saveSearch(list: readonly SavedSearch[], input: { name: string; criteria: SearchCriteria; pinned?: boolean }, now: Date, newId: () => string): SaveOutcome {
  const name = input.name.trim();
  const criteria = normaliseCriteria(input.criteria);
  if (name.length < 1 || name.length > SAVED_NAME_MAX || isEmptyCriteria(criteria)) return { ok: false };
  const at = list.findIndex((s) => s.name.toLowerCase() === name.toLowerCase());
  if (at >= 0) {
    const old = list[at]!;
    const pinned = input.pinned === true || (input.pinned === undefined && old.pinned === true);
    const entry: SavedSearch = { id: old.id, name, criteria, createdAt: now.toISOString(), ...(pinned ? { pinned: true as const } : {}) };
    return { ok: true, entry, list: list.map((s, i) => (i === at ? entry : s)) };
  }
  if (list.length >= SAVED_LIMIT) return { ok: false };
  const entry: SavedSearch = { id: newId(), name, criteria, createdAt: now.toISOString(), ...(input.pinned ? { pinned: true as const } : {}) };
  return { ok: true, entry, list: [...list, entry] };
}

export function togglePinned(list: readonly SavedSearch[], id: string): SavedSearch[] {
  return list.map((s) => {
    if (s.id !== id) return s;
    if (s.pinned) {
      const { pinned: _, ...rest } = s;
      return rest;
    }
    return { ...s, pinned: true as const };
  });
}

export const removeSaved = (list: readonly SavedSearch[], id: string): SavedSearch[] => list.filter((s) => s.id !== id);
