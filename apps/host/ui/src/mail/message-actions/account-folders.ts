// The folders of the accounts whose messages are opened, read once per account and kept for the
// part's life (a failed read is tried again next time); `known` answers at once for the views.
import type { FolderRecord, MailTransport } from '../../agent/mail-types';

export interface AccountFolders {
  read(accountId: string): Promise<readonly FolderRecord[]>;
  /** The folders read so far, or null (a read is started, and `onRead` told when it ends). */
  known(accountId: string): readonly FolderRecord[] | null;
}

export function createAccountFolders(transportOf: (accountId: string) => Pick<MailTransport, 'listFolders'>, onRead: () => void): AccountFolders {
  const reads = new Map<string, Promise<readonly FolderRecord[]>>();
  const done = new Map<string, readonly FolderRecord[]>();
  const read = (accountId: string): Promise<readonly FolderRecord[]> => {
    let found = reads.get(accountId);
    if (!found) {
      const t = transportOf(accountId);
      found = t.listFolders ? t.listFolders(accountId) : Promise.resolve([]);
      reads.set(accountId, found);
      found.then((folders) => {
        done.set(accountId, folders);
        onRead();
      }, () => reads.delete(accountId));
    }
    return found;
  };
  return {
    read,
    known(accountId) {
      const folders = done.get(accountId);
      if (folders) return folders;
      void read(accountId).catch(() => undefined);
      return null;
    },
  };
}
