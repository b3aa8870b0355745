// Which folder of an account is its inbox: the one whose special use says so, else the path
// "INBOX" in any case. Folder lists are read once per account and kept; a failed read falls back
// to the name alone and is tried again next time.
import type { FolderRecord } from '../agent/mail-types';

export type ListFolders = ((accountId: string) => Promise<FolderRecord[]>) | undefined;

const isInboxSpecialUse = (use: string | null | undefined): boolean => typeof use === 'string' && /^\\?inbox$/i.test(use);
const isInboxName = (path: string): boolean => path.toUpperCase() === 'INBOX';

export interface InboxFinder {
  isInbox(accountId: string, path: string): Promise<boolean>;
  /**
   * The path to watch for new mail: the special-use inbox, else a folder named INBOX in any case,
   * else "INBOX"; null while the account's folders cannot be read.
   */
  inboxPath(accountId: string): Promise<string | null>;
  forget(accountId: string): void;
}

export function createInboxFinder(listFolders: ListFolders): InboxFinder {
  const known = new Map<string, { special: string[]; named: string[] }>();
  const inboxPaths = async (accountId: string): Promise<{ special: string[]; named: string[] } | null> => {
    const kept = known.get(accountId);
    if (kept) return kept;
    if (!listFolders) return null;
    try {
      const folders = await listFolders(accountId);
      const paths = {
        special: folders.filter((f) => isInboxSpecialUse(f.specialUse)).map((f) => f.path),
        named: folders.filter((f) => isInboxName(f.path)).map((f) => f.path),
      };
      known.set(accountId, paths);
      return paths;
    } catch {
      return null;
    }
  };
  return {
    async isInbox(accountId, path) {
      return isInboxName(path) || ((await inboxPaths(accountId))?.special.includes(path) ?? false);
    },
    async inboxPath(accountId) {
      const paths = await inboxPaths(accountId);
      return paths === null ? null : (paths.special[0] ?? paths.named[0] ?? 'INBOX');
    },
    forget: (accountId) => void known.delete(accountId),
  };
}
