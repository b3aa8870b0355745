// The last view record, "quillane.lastView": which mailbox was chosen and each account's folder.
import { readStored, writeStored, type KeyValueStorage } from '../socle/storage';

export const LAST_VIEW_KEY = 'quillane.lastView';
export const UNIFIED_ID = '*unified*';

export interface LastView {
  accountId?: string;
  unifiedRole?: string;
  folders: Record<string, string>;
}

export interface LastViewPatch {
  accountId?: string;
  unifiedRole?: string;
  /** One account's folder; replaces only that account's entry. */
  folder?: { accountId: string; path: string };
}

/** The stored record; absent or unreadable storage gives `{folders: {}}`. Never throws. */
export function readLastView(storage: KeyValueStorage | null | undefined): LastView {
  const text = readStored(storage, LAST_VIEW_KEY);
  if (text === null) return { folders: {} };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { folders: {} };
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return { folders: {} };
  const v = value as Record<string, unknown>;
  const view: LastView = { folders: {} };
  if (typeof v['accountId'] === 'string') view.accountId = v['accountId'];
  if (typeof v['unifiedRole'] === 'string') view.unifiedRole = v['unifiedRole'];
  const folders = v['folders'];
  if (typeof folders === 'object' && folders !== null && !Array.isArray(folders)) {
    for (const [id, path] of Object.entries(folders as Record<string, unknown>)) {
      if (typeof path === 'string') view.folders[id] = path;
    }
  }
  return view;
}

/** Merges a patch into the stored record; storage failures are ignored. The placeholder never writes a folder. */
export function writeLastView(storage: KeyValueStorage | null | undefined, patch: LastViewPatch, placeholderId = 'demo'): void {
  const view = readLastView(storage);
  if (patch.accountId !== undefined) view.accountId = patch.accountId;
  if (patch.unifiedRole !== undefined) view.unifiedRole = patch.unifiedRole;
  if (patch.folder && patch.folder.accountId !== placeholderId) view.folders[patch.folder.accountId] = patch.folder.path;
  writeStored(storage, LAST_VIEW_KEY, JSON.stringify(view));
}

const ROLES = new Set(['inbox', 'sent', 'drafts', 'archive', 'junk', 'trash', 'flagged']);
const TAG_KEYWORD = /^[A-Za-z0-9$_][A-Za-z0-9$_.-]*$/;

/** A unified role as read: the known roles, "tag:" and a keyword, else "inbox". */
export function unifiedRole(value: unknown): string {
  if (typeof value !== 'string') return 'inbox';
  if (ROLES.has(value)) return value;
  if (value.startsWith('tag:') && TAG_KEYWORD.test(value.slice(4))) return value;
  return 'inbox';
}
