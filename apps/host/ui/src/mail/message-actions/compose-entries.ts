// Forward as attachment, edit as new and edit draft: the open message handed to composition's own
// opening entries, with the reading pane's failure texts when composition could not start.
import type { ActionTable } from '../../core/contract';
import { createOpenState, openKey } from './open-state';

export type ComposeEntry = 'forwardAsAttachment' | 'editAsNew' | 'editDraft';

export interface ComposeEntriesDeps {
  /** Composition's entries; null while composition is unavailable. */
  compose(): {
    isOpen(): boolean;
    forwardAsAttachment(accountId: string, messageIds: string[]): Promise<boolean>;
    editAsNew(accountId: string, messageId: string, asDraft?: boolean): Promise<boolean>;
  } | null;
  /** The message's account and agent id, from a listed id. */
  resolve(id: string): { accountId: string; messageId: string } | null;
  /** Whether the message lies in its account's drafts folder. */
  isDraft(accountId: string, messageId: string): boolean;
}

export interface ComposeEntriesState {
  key: string | null;
  pending: ComposeEntry | null;
  error: string | null;
}

const ERRORS: Record<ComposeEntry, string> = {
  forwardAsAttachment: 'readingPane.forwardAsAttachment.error',
  editAsNew: 'readingPane.editAsNew.error',
  editDraft: 'readingPane.editDraft.error',
};

export function createComposeEntries(deps: ComposeEntriesDeps) {
  const s = createOpenState<ComposeEntriesState>({ key: null, pending: null, error: null });
  const start = (entry: ComposeEntry) => (el: { getAttribute(name: string): string | null }): void => {
    const target = deps.resolve(el.getAttribute('data-message-id') ?? '');
    const compose = deps.compose();
    // A composition already open stays as it is: nothing replaces it.
    if (!target || !compose || compose.isOpen() || s.get().pending) return;
    if (entry === 'editDraft' && !deps.isDraft(target.accountId, target.messageId)) return;
    s.follow(openKey(target), () => ({ key: openKey(target), pending: entry, error: null }));
    s.set({ pending: entry, error: null });
    s.run(async (still) => {
      const opened = await (entry === 'forwardAsAttachment'
        ? compose.forwardAsAttachment(target.accountId, [target.messageId])
        : compose.editAsNew(target.accountId, target.messageId, entry === 'editDraft')).catch(() => false);
      if (still()) s.set({ pending: null, error: opened ? null : ERRORS[entry] });
    });
  };
  const actions: ActionTable = {
    'message.forwardAsAttachment': start('forwardAsAttachment'),
    'message.editAsNew': start('editAsNew'),
    'message.editDraft': start('editDraft'),
  };
  return {
    actions,
    getModel: s.get,
    subscribe: s.subscribe,
    /** The open message: an error shown for another one is dropped. */
    follow(open: { accountId: string; messageId: string } | null): void {
      s.follow(openKey(open), () => ({ key: openKey(open), pending: null, error: null }));
    },
    settled: s.settled,
  };
}
