// The pending flag reminders shown above the message list: each can be opened, repeated later
// (only when its message has a due day) or ignored, which removes the reminder on the server;
// "Ignorer tout" ignores them all. A reminder repeated or ignored leaves the list at once; the
// next pass of the reminder loop brings it back only when it falls due again.
import type { ActionTable } from '../../core/contract';
import type { MessageFlags } from '../../agent/mail-types';
import { createModelStore } from '../../core/store';
import { createPendingWork } from '../attachments/pending-work';
import { REPEAT_MINUTES, repeatReminder } from './flag-due';
import type { FlagReminder } from './flag-reminders';

export interface ReminderListDeps {
  setMessageFlags(accountId: string, messageId: string, flags: MessageFlags): Promise<void>;
  /** Opens the reminder's message in the list; false when it is not found there. */
  reveal(reminder: FlagReminder): Promise<boolean>;
  now(): Date;
}

export interface ReminderListState {
  pending: readonly FlagReminder[];
  /** The reminders being changed, by key. */
  busy: ReadonlySet<string>;
  error: 'productivity.followUp.openError' | 'productivity.flagReminder.error' | null;
}

export const reminderKey = (r: Pick<FlagReminder, 'accountId' | 'messageId' | 'at'>): string => `${r.accountId}\u0000${r.messageId}\u0000${r.at}`;

export function createReminderList(deps: ReminderListDeps) {
  let shown: readonly FlagReminder[] = [];
  // Repeated or ignored here: kept out until the loop reports them with another instant.
  const gone = new Set<string>();
  let state: ReminderListState = { pending: [], busy: new Set(), error: null };
  const store = createModelStore(state);
  const { track, settled } = createPendingWork();
  const set = (patch: Partial<ReminderListState>): void => {
    state = { ...state, ...patch };
    store.set(state);
  };
  const visible = (): FlagReminder[] => shown.filter((r) => !gone.has(reminderKey(r)));
  const find = (el: { getAttribute(name: string): string | null }): FlagReminder | undefined =>
    state.pending.find((r) => r.accountId === el.getAttribute('data-account-id') && r.messageId === el.getAttribute('data-message-id'));

  // One change of a reminder on the server; it leaves the list once written.
  const change = async (r: FlagReminder, flags: MessageFlags): Promise<boolean> => {
    const key = reminderKey(r);
    if (state.busy.has(key)) return true;
    set({ busy: new Set([...state.busy, key]), error: null });
    try {
      await deps.setMessageFlags(r.accountId, r.messageId, flags);
      gone.add(key);
      return true;
    } catch {
      return false;
    } finally {
      const busy = new Set(state.busy);
      busy.delete(key);
      set({ busy, pending: visible() });
    }
  };
  const report = (ok: boolean): void => {
    if (!ok) set({ error: 'productivity.flagReminder.error' });
  };

  const actions: ActionTable = {
    'flagReminder.open': (el) => {
      const r = find(el);
      if (!r) return;
      set({ error: null });
      track(deps.reveal(r).then((found) => found || set({ error: 'productivity.followUp.openError' }), () => set({ error: 'productivity.followUp.openError' })));
    },
    'flagReminder.snooze': (el) => {
      const r = find(el);
      const minutes = Number(el.getAttribute('data-minutes'));
      if (!r || r.due === null || !REPEAT_MINUTES.includes(minutes)) return;
      track(change(r, { flagReminder: repeatReminder(minutes, deps.now()) }).then(report));
    },
    'flagReminder.dismiss': (el) => {
      const r = find(el);
      if (r) track(change(r, { flagReminder: null }).then(report));
    },
    'flagReminder.dismissAll': () => {
      const all = [...state.pending];
      track((async () => {
        let ok = true;
        for (const r of all) ok = (await change(r, { flagReminder: null })) && ok;
        report(ok);
      })());
    },
  };

  return {
    actions,
    getModel: () => state,
    subscribe: (listener: () => void) => store.subscribe(() => listener()),
    /** The loop's pending list (every reminder already due), sorted by instant. */
    show(pending: readonly FlagReminder[]): void {
      shown = pending;
      const keys = new Set(pending.map(reminderKey));
      for (const k of [...gone]) if (!keys.has(k)) gone.delete(k);
      set({ pending: visible() });
    },
    settled,
  };
}
