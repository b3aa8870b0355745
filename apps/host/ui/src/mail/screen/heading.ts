// The name of what the list shows, for the messages pane's header: the open folder of an account
// (a special folder by its own name, whatever the server calls it), or the unified view's role.
import type { Texts } from '../../frame/texts-type';

const SPECIAL = new Set(['inbox', 'sent', 'drafts', 'trash', 'junk', 'archive', 'all', 'flagged']);
const UNIFIED_ROLES = new Set(['sent', 'drafts', 'archive', 'junk', 'trash']);

export interface ShownFolder {
  readonly unified: boolean;
  readonly folder?: string;
  readonly role?: string;
}

/** A listed folder as the folder pane knows it. */
export interface KnownFolder {
  readonly name: string;
  readonly specialUse: string | null;
}

export function folderHeading(texts: Texts, shown: ShownFolder, known: (path: string) => KnownFolder | null): string {
  if (shown.unified) {
    const role = shown.role ?? 'inbox';
    if (role === 'inbox') return texts.t('accounts.switcher.unifiedInbox');
    return texts.t(UNIFIED_ROLES.has(role) ? `folders.favorites.unified.${role}` : 'app.mail.unified');
  }
  const path = shown.folder ?? 'INBOX';
  const folder = known(path);
  const use = folder?.specialUse ?? (path.toUpperCase() === 'INBOX' ? 'inbox' : null);
  if (use !== null && SPECIAL.has(use)) return texts.t(`folders.special.${use}`);
  return folder?.name || path;
}
