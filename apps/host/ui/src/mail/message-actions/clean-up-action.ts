// "Nettoyer la conversation" and "Nettoyer le dossier": the row's messages (or the listed reply
// chains of the folder) read in full, the redundant ones (see clean-up.ts) moved to the trash or
// the archive as one undoable batch, or the reason nothing moved.
import type { ActionTable } from '../../core/contract';
import type { FullMessage } from '../../agent/mail-types';
import { createOpenState } from './open-state';
import { redundantMessages, type CleanUpKeeps, type CleanUpMessage } from './clean-up';
import { moveUndoably, type MovePort } from './undoable-move';

export interface CleanUpSubject {
  accountId: string;
  /** What is cleaned: the open message's id, or the folder's path. */
  scope: string;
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

type CleanUpMember = CleanUpSubject['members'][number];

/** The members read in full as the clean-up weighs them, a few at a time. */
export async function readForCleanUp(deps: Pick<CleanUpDeps, 'getMessage' | 'isPinned'>, accountId: string, members: readonly CleanUpMember[]): Promise<CleanUpMessage[]> {
  const out: CleanUpMessage[] = [];
  for (let i = 0; i < members.length; i += READ_AT_ONCE) {
    out.push(...await Promise.all(members.slice(i, i + READ_AT_ONCE).map(async (m) => {
      const f = await deps.getMessage(accountId, m.id);
      return {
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
      };
    })));
  }
  return out;
}

const READ_AT_ONCE = 4;

export interface CleanUpState {
  key: string | null;
  pending: boolean;
  outcome: 'nothing' | 'error' | null;
}

/** The listed messages that are part of a listed reply chain: they reference, or are referenced by, another listed one. */
export function inReplyChains<M extends { messageId?: string | undefined; inReplyTo?: string | undefined; references?: readonly string[] | undefined }>(listed: readonly M[]): M[] {
  const refs = (m: M): string[] => [m.inReplyTo, ...(m.references ?? [])].filter((x): x is string => typeof x === 'string' && x !== '');
  const ids = new Set(listed.map((m) => m.messageId).filter((x): x is string => typeof x === 'string' && x !== ''));
  const referenced = new Set(listed.flatMap((m) => refs(m).filter((r) => r !== m.messageId)));
  return listed.filter((m) => refs(m).some((r) => r !== m.messageId && ids.has(r)) || (m.messageId !== undefined && referenced.has(m.messageId)));
}

export type CleanUpAction = 'message.cleanUpConversation' | 'messageList.cleanUpFolder';

export function createCleanUp(deps: CleanUpDeps, action: CleanUpAction = 'message.cleanUpConversation') {
  const s = createOpenState<CleanUpState>({ key: null, pending: false, outcome: null });
  let subject: CleanUpSubject | null = null;
  const actions: ActionTable = {
    [action]: () => {
      const open = subject;
      if (!open || s.get().pending) return;
      // Read once: a folder's members are worked out when asked for.
      const members = open.members;
      s.set({ pending: true, outcome: null });
      s.run(async (still) => {
        try {
          const redundant = redundantMessages(await readForCleanUp(deps, open.accountId, members), deps.keeps(), open.destination !== null, deps.parse);
          if (!redundant.length) return void (still() && s.set({ pending: false, outcome: 'nothing' }));
          const moved = members.filter((m) => redundant.some((r) => r.id === m.id));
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
      const key = next ? `${next.accountId}\u0000${next.scope}` : null;
      s.follow(key, () => ({ key, pending: false, outcome: null }));
    },
    settled: s.settled,
  };
}
