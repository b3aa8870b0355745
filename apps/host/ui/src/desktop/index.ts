// The page's desktop integration, started once by the frame: mailto: links from the shell, the
// composing flag, the unread count on the application icon, new-mail and reminder notifications,
// web links in the system browser and the message body frames' glue. Outside the shell the shell's parts do
// nothing; everything else still works. Background failures are swallowed here.
import type { AgentClient } from '../agent/client';
import type { DueReminder, DueTaskReminder } from '../calendar/queries';
import type { Texts } from '../frame/texts-type';
import type { PageBridge } from '../start/bridge';
import type { SettingsRecord } from '../settings/record';
import { startBodyFrames } from './body-frames';
import { watchComposing } from './composing';
import { createInboxFinder } from './inbox';
import { startMailtoIntake, type MailtoIntake } from './mailto-intake';
import { startNewMailWatch } from './new-mail';
import { notificationOptions, pageNotifier, type DesktopNotice } from './notifier';
import { eventReminderNotice, taskReminderNotice } from './reminders';
import { flagReminderNotice, followUpReminderNotice } from './flag-reminders';
import { startUnreadBadge } from './unread-badge';
import { startWebLinks } from './web-links';

export { notificationOptions, pageNotifier, type DesktopNotice, type NotificationOptions, type ShowNotice } from './notifier';

export interface DesktopDeps {
  doc: Document;
  /** The window: the bridge and `Notification` are looked up there. */
  scope: object;
  bridge: PageBridge | undefined;
  client: AgentClient;
  texts(): Texts;
  composeMailto(url: string): boolean;
  showMail(): void;
  setNavUnread(count: number): void;
  /** The settings the frame applied last (null before the first read): no read of its own. */
  settings(): SettingsRecord | null;
  /** True while the application lock is locked. */
  locked?(): boolean;
  now?(): Date;
}

export interface DesktopIntegration {
  /** Offers waiting mailto: links again (the mail screen mounted). */
  flushMailto(): void;
  /** Asks for a new unread count (connection, settings change, stale counts). */
  refreshBadge(): void;
  /** Follows the accounts known now: watches new ones' inboxes, forgets removed ones. */
  accountsChanged(): void;
  /** Announces the calendar reminders that fell due (the frame's reminder loop). */
  eventReminders(due: readonly DueReminder[]): void;
  /** Announces the task reminders that fell due. */
  taskReminders(due: readonly DueTaskReminder[]): void;
  /** Announces the flag reminders of messages that fell due. */
  flagReminders(due: readonly { subject: string }[]): void;
  /** Announces the follow-ups of sent messages that fell due (their scheduler's due callback). */
  followUpReminders(due: readonly { subject: string }[]): void;
  stop(): void;
}

type WindowOps = { setBadgeCount?: (count?: number | null) => Promise<unknown> };

const after = (ms: number, run: () => void): (() => void) => {
  const id = setTimeout(run, ms);
  return () => clearTimeout(id);
};

export function startDesktopIntegration(deps: DesktopDeps): DesktopIntegration {
  const { bridge, client } = deps;
  const now = deps.now ?? (() => new Date());
  const stops: Array<() => void> = [];
  const mail = client.mail;
  const settings = async (): Promise<SettingsRecord> => deps.settings() ?? {};

  let intake: MailtoIntake | null = null;
  if (bridge) {
    intake = startMailtoIntake({
      listen: (event, handler) => bridge.listen(event, (e) => handler(e.payload)),
      invoke: (command) => bridge.invoke(command),
      composeMailto: deps.composeMailto,
      showMail: deps.showMail,
    });
    stops.push(() => intake?.stop());
  }
  // A link received while composing waits for the composition to close.
  const composing = watchComposing(
    deps.doc,
    (value) => void bridge?.invoke('set_composing', { composing: value }).catch(() => undefined),
    (value) => (value ? undefined : intake?.flush()),
  );
  stops.push(composing.stop);

  const inbox = createInboxFinder(mail?.listFolders ? (id) => mail.listFolders!(id) : undefined);
  const realAccounts = (): string[] => client.settings.listAccounts().map((e) => e.account.id);
  const windowOps = (bridge as unknown as { window?: WindowOps } | undefined)?.window;
  const badge = startUnreadBadge({
    getSettings: settings,
    // Without an agent the demonstration inbox is the one account.
    accounts: () => (mail ? realAccounts() : [client.inMemory.account.account.id]),
    folderUnreadCounts: (id) => (mail ? mail.folderUnreadCounts(id) : client.inMemory.transport.folderUnreadCounts()),
    isInbox: (id, path) => inbox.isInbox(id, path),
    setNavUnread: deps.setNavUnread,
    sendBadge: (count) => (windowOps?.setBadgeCount ? windowOps.setBadgeCount(count > 0 ? count : null) : Promise.resolve()),
    after,
  });
  stops.push(badge.stop);

  const show = pageNotifier(deps.scope);
  const newMail = startNewMailWatch({
    texts: deps.texts,
    getSettings: settings,
    options: (settings) => notificationOptions(settings, now(), deps.locked?.() ?? false),
    markSeen: (accountId, messageId) => (mail ? mail.setMessageFlags(accountId, messageId, { seen: true }) : Promise.resolve()),
    show,
    after,
  });
  stops.push(newMail.stop);
  const notify = (notice: (previews: boolean) => DesktopNotice): void => {
    const options = notificationOptions(deps.settings(), now(), deps.locked?.() ?? false);
    if (options) show(notice(options.previews), options);
  };

  // Inbox watches, from the first time an account is known (or connects) until its removal. The
  // inbox is found by its special use; while the folders cannot be read the watch is on "INBOX"
  // and is placed again once the account connects.
  const watches = new Map<string, { stop: () => void; provisional: boolean }>();
  const accountName = (id: string): string => {
    const entry = client.settings.listAccounts().find((e) => e.account.id === id);
    const a = (entry?.account ?? {}) as Record<string, unknown>;
    return String(a['displayName'] || a['email'] || id);
  };
  const watch = (accountId: string): void => {
    if (!mail || watches.has(accountId) || !realAccounts().includes(accountId)) return;
    let unsubscribe: (() => void) | null = null;
    let ended = false;
    const entry = {
      provisional: false,
      stop: () => {
        ended = true;
        unsubscribe?.();
      },
    };
    watches.set(accountId, entry);
    void inbox.inboxPath(accountId).then((path) => {
      if (ended) return;
      entry.provisional = path === null;
      unsubscribe = mail.subscribe(accountId, path ?? 'INBOX', (change) => {
        newMail.change(accountId, accountName(accountId), change);
        badge.request();
      });
    });
  };
  const unwatch = (accountId: string): void => {
    watches.get(accountId)?.stop();
    watches.delete(accountId);
  };
  const accountsChanged = (): void => {
    const known = new Set(realAccounts());
    for (const id of known) watch(id);
    for (const id of [...watches.keys()]) {
      if (known.has(id)) continue;
      unwatch(id);
      newMail.forget(id);
      inbox.forget(id);
    }
    badge.request();
  };
  if (mail) {
    stops.push(mail.onAccountStatus((accountId, online) => {
      if (!online) return;
      if (watches.get(accountId)?.provisional) unwatch(accountId);
      watch(accountId);
      badge.request();
    }));
    stops.push(mail.onAccountsChanged(accountsChanged));
  }
  stops.push(() => {
    for (const id of [...watches.keys()]) unwatch(id);
  });

  const call = client.agent();
  if (call) stops.push(startWebLinks(deps.doc, (url) => call('openExternalLink', { url })));
  stops.push(startBodyFrames(deps.doc.documentElement));
  badge.request();

  return {
    flushMailto: () => {
      // The mail screen is there: its accounts are known now.
      accountsChanged();
      intake?.flush();
    },
    refreshBadge: () => badge.request(),
    accountsChanged,
    eventReminders: (due) => notify((previews) => eventReminderNotice(deps.texts(), due, previews)),
    taskReminders: (due) => notify((previews) => taskReminderNotice(deps.texts(), due, previews)),
    flagReminders: (due) => notify((previews) => flagReminderNotice(deps.texts(), due, previews)),
    followUpReminders: (due) => notify((previews) => followUpReminderNotice(deps.texts(), due, previews)),
    stop() {
      for (const stop of stops.splice(0).reverse()) stop();
    },
  };
}
