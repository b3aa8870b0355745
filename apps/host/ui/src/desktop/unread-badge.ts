// The unread count of the inboxes on the application icon and on the mail navigation badge.
// Refreshes are debounced and run one at a time; the icon is told only when its number changed,
// and a failed send is retried by the next refresh.
import type { SettingsRecord } from '../settings/record';

export const BADGE_DEBOUNCE_MS = 500;

export interface UnreadBadgeDeps {
  getSettings(): Promise<SettingsRecord>;
  /** The known real accounts. */
  accounts(): readonly string[];
  folderUnreadCounts(accountId: string): Promise<Record<string, number>>;
  isInbox(accountId: string, path: string): Promise<boolean>;
  /** The sum for the mail panel's navigation badge. */
  setNavUnread?(count: number): void;
  /** Shows the number on the icon (0: none). */
  sendBadge(count: number): Promise<unknown>;
  after(ms: number, run: () => void): () => void;
}

export interface UnreadBadge {
  /** Asks for a refresh (debounced). */
  request(): void;
  /** Settles when the refresh now running has ended. */
  settled(): Promise<void>;
  stop(): void;
}

const inboxUnread = async (deps: UnreadBadgeDeps, accountId: string, counts: Record<string, number>): Promise<number> => {
  let sum = 0;
  for (const [path, value] of Object.entries(counts)) {
    if (typeof value === 'number' && Number.isFinite(value) && value > 0 && (await deps.isInbox(accountId, path))) sum += Math.floor(value);
  }
  return sum;
};

export function startUnreadBadge(deps: UnreadBadgeDeps): UnreadBadge {
  let sent = 0;
  let cancelTimer: (() => void) | null = null;
  let running: Promise<void> = Promise.resolve();
  let again = false;
  let busy = false;
  let stopped = false;

  const compute = async (): Promise<void> => {
    const settings = await deps.getSettings().catch(() => null);
    const notifications = (settings?.['notifications'] ?? {}) as Record<string, unknown>;
    const accounts = deps.accounts();
    const answers = await Promise.all(accounts.map((id) => deps.folderUnreadCounts(id).then((c) => inboxUnread(deps, id, c), () => null)));
    const arrived = answers.filter((a): a is number => a !== null);
    if (accounts.length > 0 && arrived.length === 0) return;
    const sum = arrived.reduce((a, b) => a + b, 0);
    deps.setNavUnread?.(sum);
    const icon = notifications['unreadBadge'] === false ? 0 : sum;
    if (icon === sent || stopped) return;
    try {
      await deps.sendBadge(icon);
      sent = icon;
    } catch {
      // Left as it was: the next refresh sends again.
    }
  };
  const run = (): void => {
    cancelTimer = null;
    if (busy) {
      again = true;
      return;
    }
    busy = true;
    running = compute()
      .catch(() => undefined)
      .finally(() => {
        busy = false;
        if (again && !stopped) {
          again = false;
          run();
        }
      });
  };
  return {
    request() {
      if (stopped) return;
      cancelTimer?.();
      cancelTimer = deps.after(BADGE_DEBOUNCE_MS, run);
    },
    settled: () => running,
    stop() {
      stopped = true;
      cancelTimer?.();
    },
  };
}
