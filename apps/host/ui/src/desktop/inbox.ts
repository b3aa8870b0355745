// Which folder of an account is its inbox: the one whose special use says so, else the path
// "INBOX" in any case. Folder lists are read once per account and kept; a failed read falls back
// to the name alone and is tried again next time.
import type { FolderRecord } from '../agent/mail-types';

export type ListFolders = ((accountId: string) => Promise<FolderRecord[]>) | undefined;

const isInboxSpecialUse = (use: string | null | undefined): boolean => typeof use === 'string' && /^\\?inbox$/i.test(use);

export function createInboxFinder(listFolders: ListFolders): {
  isInbox(accountId: string, path: string): Promise<boolean>;
  forget(accountId: string): void;
} {
  const known = new Map<string, string[]>();
  const inboxPaths = async (accountId: string): Promise<string[]> => {
    const kept = known.get(accountId);
    if (kept) return kept;
    if (!listFolders) return [];
    try {
      const paths = (await listFolders(accountId)).filter((f) => isInboxSpecialUse(f.specialUse)).map((f) => f.path);
      known.set(accountId, paths);
      return paths;
    } catch {
      return [];
    }
  };
  return {
    async isInbox(accountId, path) {
      return path.toUpperCase() === 'INBOX' || (await inboxPaths(accountId)).includes(path);
    },
    forget: (accountId) => void known.delete(accountId),
  };
}
