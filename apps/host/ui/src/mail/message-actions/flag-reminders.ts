// Flag reminders of Exchange and EWS messages: every 30 s (and at start) the flagged messages of
// those accounts are searched; reminders whose instant has passed since the account's last pass
// (never more than an hour back) are announced once, and each account's notified-until instant
// is stored as the time of the pass. The pending list is every reminder already due.
import type { AgentClient } from '../../agent/client';
import type { MessageSummary } from '../../agent/mail-types';

export const FLAG_REMINDER_PERIOD_MS = 30_000;
export const FLAG_REMINDER_LOOKBACK_MS = 3_600_000;

export interface FlagReminder {
  accountId: string;
  messageId: string;
  /** The folder the message lies in, when the search said. */
  folder: string | null;
  subject: string;
  at: number;
  due: string | null;
}

// An ISO instant with a zone ("Z" or an offset), seconds optional.
const INSTANT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d{1,3})?)?(?:Z|[+-]\d{2}:\d{2})$/;

const instantOf = (v: unknown): number | null => (typeof v === 'string' && INSTANT.test(v) && !Number.isNaN(Date.parse(v)) ? Date.parse(v) : null);

/** The reminders of an account's flagged messages (the listed `flagReminderTime`, or `flagReminder` as an instant). */
export function remindersOf(accountId: string, messages: readonly MessageSummary[]): FlagReminder[] {
  return messages.flatMap((m) => {
    const at = instantOf(m['flagReminderTime']) ?? instantOf(m['flagReminder']);
    if (m.flagged !== true || at === null) return [];
    const due = typeof m['flagDue'] === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(m['flagDue'] as string) ? (m['flagDue'] as string) : null;
    return [{ accountId, messageId: m.id, folder: typeof m.folder === 'string' && m.folder !== '' ? m.folder : null, subject: m.subject ?? '', at, due }];
  });
}

/** `notifications.flagRemindersNotifiedUntilByAccount` as instants. */
export function readNotifiedUntil(raw: unknown): Record<string, number> {
  const out: Record<string, number> = {};
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return out;
  for (const [k, v] of Object.entries(raw as Record<string, unknown>)) {
    const at = typeof v === 'string' ? Date.parse(v) : NaN;
    if (!Number.isNaN(at)) out[k] = at;
  }
  return out;
}

/** The first start point: the older single value when it is earlier than now, else now. */
export function startPoint(older: unknown, now: number): number {
  const at = typeof older === 'string' ? Date.parse(older) : NaN;
  return !Number.isNaN(at) && at < now ? at : now;
}

/** One pass: the pending reminders and those to announce now, both sorted by instant. */
export function reminderPass(byAccount: ReadonlyMap<string, readonly FlagReminder[]>, notifiedUntil: Readonly<Record<string, number>>, start: number, now: number): { pending: FlagReminder[]; due: FlagReminder[] } {
  const pending: FlagReminder[] = [];
  const due: FlagReminder[] = [];
  for (const [accountId, reminders] of byAccount) {
    const after = Math.max(notifiedUntil[accountId] ?? start, now - FLAG_REMINDER_LOOKBACK_MS);
    for (const r of reminders) {
      if (r.at > now) continue;
      pending.push(r);
      if (r.at > after) due.push(r);
    }
  }
  const byTime = (a: FlagReminder, b: FlagReminder) => a.at - b.at;
  return { pending: pending.sort(byTime), due: due.sort(byTime) };
}

export interface FlagReminderLoopDeps {
  /** The known real Exchange and EWS accounts. */
  accounts(): readonly string[];
  /** The account's flagged messages (the agent's flagged search). */
  searchFlagged(accountId: string): Promise<readonly MessageSummary[]>;
  readGroup(): Record<string, unknown> | undefined;
  writeGroup(patch: Record<string, unknown>): Promise<void>;
  onDue(due: readonly FlagReminder[]): void;
  onPending?(pending: readonly FlagReminder[]): void;
  now?(): number;
  every?(ms: number, run: () => void): () => void;
}

/** Starts the passes (the first at once); answers the stop. One pass at a time; a failed one is dropped. */
export function startFlagReminders(deps: FlagReminderLoopDeps): () => void {
  const now = deps.now ?? (() => Date.now());
  const start = startPoint(deps.readGroup()?.['flagRemindersNotifiedUntil'], now());
  let running = false;
  let lastPending = '';
  const pass = async (): Promise<void> => {
    if (running) return;
    running = true;
    try {
      const at = now();
      const byAccount = new Map<string, FlagReminder[]>();
      // An account whose search failed is left out of this pass (and keeps its instant).
      await Promise.all(deps.accounts().map(async (a) => {
        try {
          byAccount.set(a, remindersOf(a, await deps.searchFlagged(a)));
        } catch {
          // Left out.
        }
      }));
      if (byAccount.size === 0) return;
      const { pending, due } = reminderPass(byAccount, readNotifiedUntil(deps.readGroup()?.['flagRemindersNotifiedUntilByAccount']), start, at);
      const key = JSON.stringify(pending.map((p) => [p.accountId, p.messageId, p.at]));
      if (key !== lastPending) {
        lastPending = key;
        deps.onPending?.(pending);
      }
      if (due.length) deps.onDue(due);
      const stamp = new Date(at).toISOString();
      const previous = (deps.readGroup()?.['flagRemindersNotifiedUntilByAccount'] ?? {}) as Record<string, unknown>;
      await deps.writeGroup({ flagRemindersNotifiedUntilByAccount: { ...previous, ...Object.fromEntries([...byAccount.keys()].map((a) => [a, stamp])) } });
    } catch {
      // A background pass never stops the page.
    } finally {
      running = false;
    }
  };
  const every = deps.every ?? ((ms: number, run: () => void) => {
    const t = setInterval(run, ms);
    return () => clearInterval(t);
  });
  void pass();
  return every(FLAG_REMINDER_PERIOD_MS, () => void pass());
}

/** The page's loop over the agent: the accounts kept by Exchange or EWS, their flagged search, the notifications group. */
export function startPageFlagReminders(deps: {
  client: AgentClient;
  readGroup(): Record<string, unknown> | undefined;
  onDue(due: readonly FlagReminder[]): void;
  onPending?(pending: readonly FlagReminder[]): void;
}): () => void {
  const { client } = deps;
  return startFlagReminders({
    accounts: () => client.settings.listAccounts().filter((e) => (e.account as Record<string, unknown>)['protocol'] === 'exchange' || (e.account as Record<string, unknown>)['protocol'] === 'ews').map((e) => e.account.id),
    searchFlagged: async (accountId) => {
      const mail = client.mail;
      if (!mail?.searchMessages) throw new Error('recherche indisponible');
      return mail.searchMessages(accountId, { flagged: true });
    },
    readGroup: deps.readGroup,
    writeGroup: async (patch) => void (await client.settings.updateSettings((stored) => ({ notifications: { ...((stored['notifications'] ?? {}) as Record<string, unknown>), ...patch } }))),
    onDue: deps.onDue,
    ...(deps.onPending ? { onPending: deps.onPending } : {}),
  });
}
