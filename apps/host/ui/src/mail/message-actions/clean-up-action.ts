// "Nettoyer la conversation": the row's messages read in full, the redundant ones (see clean-up.ts)
// moved to the trash or the archive as one undoable batch, or the reason nothing moved.
import type { ActionTable } from '../../core/contract';
import type { FullMessage } from '../../agent/mail-types';
import { createOpenState, openKey } from './open-state';
import { redundantMessages, type CleanUpKeeps } from './clean-up';
import { moveUndoably, type MovePort } from './undoable-move';

export interface CleanUpSubject {
  accountId: string;
  messageId: string;
  members: ReadonlyArray<{ id: string; messageId?: string | undefined; folder: string; hasAttachments?: boolean | undefined }>;
  /** The destination and the kind of its undo, or null when the account has none. */
  destination: { path: string; kind: 'trash' | 'archive' } | null;
}

export interface CleanUpDeps extends MovePort {
  getMessage(accountId: string, messageId: string): Promise<FullMessage>;
  keeps(): CleanUpKeeps;
  isPinned(messageId: string | undefined): boolean;
  parse(html: string): Document;
  refresh(): void;
}

export interface CleanUpState {
  key: string | null;
  pending: boolean;
  outcome: 'nothing' | 'error' | null;
}

export function createCleanUp(deps: CleanUpDeps) {
  const s = createOpenState<CleanUpState>({ key: null, pending: false, outcome: null });
  let subject: CleanUpSubject | null = null;
  const actions: ActionTable = {
    'message.cleanUpConversation': () => {
      const open = subject;
      if (!open || s.get().pending) return;
      s.set({ pending: true, outcome: null });
      s.run(async (still) => {
        try {
          const full = await Promise.all(open.members.map(async (m) => ({ m, full: await deps.getMessage(open.accountId, m.id) })));
          const redundant = redundantMessages(full.map(({ m, full: f }) => ({
            id: m.id,
            messageId: f.messageId ?? m.messageId,
            inReplyTo: f.inReplyTo,
            references: f.references,
            text: f.text,
            html: f.html,
            hasAttachments: (f.attachments?.length ?? 0) > 0 || f.hasAttachments === true || m.hasAttachments === true,
            seen: f.seen === true,
            flagged: f.flagged === true,
            tagged: (f.tags?.length ?? 0) > 0,
            pinned: deps.isPinned(f.messageId ?? m.messageId),
          })), deps.keeps(), open.destination !== null, deps.parse);
          if (!redundant.length) return void (still() && s.set({ pending: false, outcome: 'nothing' }));
          const moved = open.members.filter((m) => redundant.some((r) => r.id === m.id));
          await moveUndoably(deps, open.destination!.kind, open.accountId, moved, open.destination!.path);
          deps.refresh();
          if (still()) s.set({ pending: false, outcome: null });
        } catch {
          if (still()) s.set({ pending: false, outcome: 'error' });
        }
      });
    },
  };
  return {
    actions,
    getModel: s.get,
    subscribe: s.subscribe,
    follow(next: CleanUpSubject | null): void {
      subject = next;
      s.follow(openKey(next), () => ({ key: openKey(next), pending: false, outcome: null }));
    },
    settled: s.settled,
  };
}
