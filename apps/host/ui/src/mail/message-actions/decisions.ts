// The user's decisions about the open message beyond the row operations: its tags (on the server),
// and muting its conversation, its sender among the VIPs and pinning it (in the settings, which
// the list follows). Each records the message it started for and shows its outcome only while
// that message is open; a second start while one runs is ignored.
import type { ActionTable } from '../../core/contract';
import type { MessageFlags } from '../../agent/mail-types';
import type { SettingsRecord } from '../../settings/record';
import type { SettingsChange } from '../../settings/service';
import { readMuted, readPinnedMessages, readVipSenders, setMuted, setPinned, toggleVip } from '../list/personal';
import { normalizeAddress } from '../list/address';
import { createOpenState, openKey } from './open-state';

/** A member of the open message's row, as listed. */
export interface DecisionMember {
  accountId: string;
  id: string;
  seen?: boolean | undefined;
  messageId?: string | undefined;
  inReplyTo?: string | undefined;
  references?: readonly string[] | undefined;
}

/** The open message, its row's members and what its row shows. */
export interface DecisionSubject {
  accountId: string;
  messageId: string;
  rowId: string;
  from: string;
  tags: readonly string[];
  members: readonly DecisionMember[];
  row: { muted: boolean; vip: boolean; pinned: boolean };
}

export interface DecisionsDeps {
  updateSettings(change: SettingsChange): Promise<unknown>;
  setMessageFlags(accountId: string, messageId: string, flags: MessageFlags): Promise<void>;
  /** Conversations are grouped in the list (pinning then takes the conversation's ids too). */
  groupThreads(): boolean;
  refresh(): void;
}

export type Decision = 'tags' | 'mute' | 'vip' | 'pin';

export interface DecisionsState {
  key: string | null;
  /** The open message's tags as last written (null: as listed). */
  tags: readonly string[] | null;
  pending: Decision | null;
  /** A text key, or a French refusal. */
  error: string | null;
}

const ERRORS: Record<Decision, string> = {
  tags: 'readingPane.tags.error',
  mute: 'readingPane.muteConversation.error',
  vip: 'readingPane.vip.error',
  pin: 'readingPane.pin.error',
};

/** A refusal of an edit, shown as it is. */
class Refusal extends Error {}

const group = (stored: SettingsRecord, name: string): Record<string, unknown> => (stored[name] ?? {}) as Record<string, unknown>;

/** Every Message-ID, In-Reply-To and References value of the members, once each. */
export function conversationIds(members: readonly DecisionMember[]): string[] {
  return [...new Set(members.flatMap((m) => [m.messageId, m.inReplyTo, ...(m.references ?? [])]).filter((x): x is string => typeof x === 'string' && x !== ''))];
}

export function senderAddress(from: string): string {
  const address = normalizeAddress(from);
  return /^[^\s<>@]+@[^\s<>@]+$/.test(address) ? address : '';
}

export function createDecisions(deps: DecisionsDeps) {
  const s = createOpenState<DecisionsState>({ key: null, tags: null, pending: null, error: null });
  // The open message as listed at the last drawing; kept out of the model, which it would redraw.
  let subject: DecisionSubject | null = null;
  const tagsOf = (): readonly string[] => s.get().tags ?? subject?.tags ?? [];

  const run = (decision: Decision, work: (subject: DecisionSubject) => Promise<void>): void => {
    const { pending } = s.get();
    if (!subject || pending) return;
    const open = subject;
    s.set({ pending: decision, error: null });
    s.run(async (still) => {
      try {
        await work(open);
        if (still()) s.set({ pending: null });
      } catch (e) {
        if (still()) s.set({ pending: null, error: e instanceof Refusal ? e.message : ERRORS[decision] });
      }
    });
  };
  // A settings edit computed from the stored record in its turn; a refusal stops it.
  const edit = (change: (stored: SettingsRecord) => SettingsRecord): Promise<unknown> => deps.updateSettings((stored) => change(stored));
  const accepted = <T>(result: { ok: true; value: T } | { ok: false; error: string }): T => {
    if (!result.ok) throw new Refusal(result.error);
    return result.value;
  };

  const writeTags = (change: Record<string, boolean>, next: readonly string[]): void =>
    run('tags', async (open) => {
      if (Object.keys(change).length === 0) return;
      await deps.setMessageFlags(open.accountId, open.messageId, { tags: change });
      s.set({ tags: next });
      deps.refresh();
    });

  const actions: ActionTable = {
    'message.toggleTag': (el) => {
      const tag = el.getAttribute('data-tag') ?? '';
      if (tag === '') return;
      const current = tagsOf();
      const on = !current.some((t) => t.toLowerCase() === tag.toLowerCase());
      writeTags({ [tag]: on }, on ? [...current, tag] : current.filter((t) => t.toLowerCase() !== tag.toLowerCase()));
    },
    'message.clearTags': (el) => {
      // Only the known tags the view offered are removed; other keywords stay.
      const known = (el.getAttribute('data-known-tags') ?? '').split(' ').filter((t) => t !== '').map((t) => t.toLowerCase());
      const carried = tagsOf().filter((t) => known.includes(t.toLowerCase()));
      writeTags(Object.fromEntries(carried.map((t) => [t, false])), tagsOf().filter((t) => !known.includes(t.toLowerCase())));
    },
    'message.toggleMute': () =>
      run('mute', async (open) => {
        const on = !open.row.muted;
        const ids = conversationIds(open.members);
        await edit((stored) => {
          const conversations = group(stored, 'conversations');
          return { conversations: { ...conversations, muted: setMuted(readMuted(conversations['muted']), ids, on) } };
        });
        // A muted conversation is read: its unread members are marked so (a failure leaves them unread).
        if (on) for (const m of open.members.filter((x) => x.seen !== true)) await deps.setMessageFlags(m.accountId, m.id, { seen: true }).catch(() => undefined);
        deps.refresh();
      }),
    'message.toggleVip': () =>
      run('vip', async (open) => {
        await edit((stored) => {
          const sorting = group(stored, 'sorting');
          return { sorting: { ...sorting, vipSenders: accepted(toggleVip(readVipSenders(sorting['vipSenders']), open.from, !open.row.vip)) } };
        });
      }),
    'message.togglePin': () =>
      run('pin', async (open) => {
        const own = open.members.find((m) => m.id === open.messageId && m.accountId === open.accountId);
        const ids = deps.groupThreads() ? [own?.messageId, ...open.members.map((m) => m.messageId)] : [own?.messageId];
        await edit((stored) => {
          const sorting = group(stored, 'sorting');
          return { sorting: { ...sorting, pinnedMessages: accepted(setPinned(readPinnedMessages(sorting['pinnedMessages']), ids, !open.row.pinned)) } };
        });
      }),
  };

  return {
    actions,
    getModel: s.get,
    subscribe: s.subscribe,
    /** The open message as listed now: a new message starts afresh, the same one takes the new listing. */
    follow(next: DecisionSubject | null): void {
      subject = next;
      s.follow(openKey(next), () => ({ key: openKey(next), tags: null, pending: null, error: null }));
    },
    /** The open message's tags: as written last, else as listed. */
    tags: tagsOf,
    settled: s.settled,
  };
}
