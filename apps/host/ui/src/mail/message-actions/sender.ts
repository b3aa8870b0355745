// Decisions about the open message's sender and its side of the focused inbox: the screener's
// destination, moving the message to the other focus side or always for
// this sender (a rule the agent keeps), and sweeping every listed message of the sender in this
// folder to the trash with an undo offer. Outcomes show only while the message is open.
import type { ActionTable } from '../../core/contract';
import type { MessageFlags } from '../../agent/mail-types';
import type { SettingsRecord } from '../../settings/record';
import type { SettingsChange } from '../../settings/service';
import { moveUndoably, type MovePort } from './undoable-move';
import { recordScreenerDecision } from '../list/personal';
import { createOpenState, openKey } from './open-state';

type Focus = 'focused' | 'other';

/** A listed message of the open message's account and folder. */
export interface ListedOfSender {
  accountId: string;
  id: string;
  from: string;
  messageId?: string | undefined;
  folder: string;
  inboxFocus?: Focus | undefined;
}

export interface SenderSubject {
  accountId: string;
  messageId: string;
  /** The sender's normalised address ('' when it has none). */
  sender: string;
  folder: string;
  /** The open message's row members, with their focus sides. */
  members: readonly ListedOfSender[];
  /** Every listed message of this account. */
  listed: readonly ListedOfSender[];
  /** The open message's focus side, when the focused inbox applies. */
  focus: Focus | null;
  /** The account's trash folder, or null. */
  trash: string | null;
}

export interface SenderDeps extends MovePort {
  updateSettings(change: SettingsChange): Promise<unknown>;
  setMessageFlags(accountId: string, messageId: string, flags: MessageFlags): Promise<void>;
  /** False when the agent keeps no such rule; absent, "always" is not offered. */
  setInboxFocusOverride?(accountId: string, sender: string, focus: Focus): Promise<boolean>;
  refresh(): void;
}

export interface SenderState {
  key: string | null;
  pending: 'screener' | 'focus' | 'focusRule' | 'sweep' | null;
  /** A text key, or a French refusal. */
  error: string | null;
  /** The side the sender's rule now sends mail to. */
  focusRule: Focus | null;
  /** The sweep question: the count asked about. */
  sweep: number | null;
}

class Refusal extends Error {}
const other = (f: Focus): Focus => (f === 'focused' ? 'other' : 'focused');
const group = (stored: SettingsRecord, name: string): Record<string, unknown> => (stored[name] ?? {}) as Record<string, unknown>;

/** The listed messages of this folder and account from the sender's address: the sweep's messages. */
export function sweepable(subject: SenderSubject, normalise: (from: string) => string): ListedOfSender[] {
  if (subject.sender === '' || subject.trash === null || subject.folder === subject.trash) return [];
  return subject.listed.filter((m) => m.accountId === subject.accountId && m.folder === subject.folder && normalise(m.from) === subject.sender);
}

export function createSenderDecisions(deps: SenderDeps, normalise: (from: string) => string) {
  const s = createOpenState<SenderState>({ key: null, pending: null, error: null, focusRule: null, sweep: null });
  let subject: SenderSubject | null = null;

  const run = (kind: NonNullable<SenderState['pending']>, error: string, work: (open: SenderSubject, still: () => boolean) => Promise<void>): void => {
    const open = subject;
    if (!open || s.get().pending) return;
    s.set({ pending: kind, error: null });
    s.run(async (still) => {
      try {
        await work(open, still);
        if (still()) s.set({ pending: null });
      } catch (e) {
        if (still()) s.set({ pending: null, error: e instanceof Refusal ? e.message : error });
      }
    });
  };
  const accepted = <T>(r: { ok: true; value: T } | { ok: false; error: string }): T => {
    if (!r.ok) throw new Refusal(r.error);
    return r.value;
  };
  const setFocus = async (items: readonly ListedOfSender[], to: Focus): Promise<void> => {
    let failed = false;
    for (const m of items) await deps.setMessageFlags(m.accountId, m.id, { inboxFocus: to }).catch(() => (failed = true));
    deps.refresh();
    if (failed) throw new Error('déplacement incomplet');
  };

  const actions: ActionTable = {
    'message.screenerDecide': (el) => {
      const destination = el.getAttribute('data-destination') ?? '';
      run('screener', 'productivity.screener.error', async (open) => {
        await deps.updateSettings((stored) => {
          const sorting = group(stored, 'sorting');
          const edit = accepted(recordScreenerDecision(sorting['screenerDecisions'] as Record<string, unknown> ?? {}, sorting['senderCategories'] as Record<string, unknown> ?? {}, open.sender, destination));
          return { sorting: { ...sorting, screenerDecisions: edit.decisions, senderCategories: edit.senderCategories } };
        });
      });
    },
    'message.toggleInboxFocus': () =>
      run('focus', 'readingPane.inboxFocus.error', async (open) => {
        if (!open.focus) return;
        await setFocus(open.members.filter((m) => (m.inboxFocus ?? open.focus) === open.focus), other(open.focus));
      }),
    'message.alwaysInboxFocus': () =>
      run('focusRule', 'readingPane.inboxFocusRule.error', async (open, still) => {
        if (!open.focus || open.sender === '' || !deps.setInboxFocusOverride) return;
        const to = other(open.focus);
        if (!(await deps.setInboxFocusOverride(open.accountId, open.sender, to))) throw new Refusal('readingPane.inboxFocusRule.unavailable');
        // The rule holds from now on; the sender's listed mail on the old side follows it at once.
        await setFocus(open.listed.filter((m) => m.accountId === open.accountId && normalise(m.from) === open.sender && (m.inboxFocus ?? 'focused') === open.focus), to).catch(() => undefined);
        if (still()) s.set({ focusRule: to });
      }),
    'message.sweep': () => {
      const count = subject ? sweepable(subject, normalise).length : 0;
      if (count >= 2 && !s.get().pending) s.set({ sweep: count, error: null });
    },
    'message.cancelSweep': () => s.set({ sweep: null }),
    'message.confirmSweep': () => {
      if (s.get().sweep === null) return;
      run('sweep', 'readingPane.sweep.error', async (open) => {
        await moveUndoably(deps, 'trash', open.accountId, sweepable(open, normalise), open.trash!);
        s.set({ sweep: null });
        deps.refresh();
      });
    },
  };

  return {
    actions,
    getModel: s.get,
    subscribe: s.subscribe,
    follow(next: SenderSubject | null): void {
      subject = next;
      s.follow(openKey(next), () => ({ key: openKey(next), pending: null, error: null, focusRule: null, sweep: null }));
    },
    /** Whether sweeping is offered for the open message. */
    sweepOffered: (): boolean => subject !== null && sweepable(subject, normalise).length >= 2,
    settled: s.settled,
  };
}
