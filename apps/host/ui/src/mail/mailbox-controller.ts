// The mail view's controller: which mailbox is shown, its messages, the accounts' connections and
// the banners fed by the agent's events. It never touches the document.
import { AccountConnections, type ConnectableAccount } from '../agent/adapters/account-connection';
import type { AgentCall } from '../agent/call';
import type { InMemoryMail } from '../agent/demo-seed';
import type { AgentMailTransport } from '../agent/agent-mail-transport';
import type { MailTransport, MessageSummary } from '../agent/mail-types';
import type { ActionTable, Controller } from '../core/contract';
import { errorText } from '../core/errors';
import type { KeyValueStorage } from '../socle/storage';
import { readLastView, unifiedRole, writeLastView } from '../frame/last-view';
import { awaitingCredentials, chooseTarget, openMailboxKey, shownIds, type AccountLike } from './mailbox';
import { readFirstSync, type FirstSyncStatus } from '../frame/first-sync';
import { connectionFromFailure, failureKind, type AccountHealthStore } from '../frame/account-health';
import { coalescedRefresh, type After } from '../frame/coalesce';
import type { BannerState, InboxState, PendingAction } from './mail-view';
import { FIRST_PAGE, fetchWholeFolder, firstListing, mergeWholeFolder, refreshedListing, sortByDateDesc, type Listed } from './screen/loading';

export interface MailboxModel {
  inbox: InboxState;
  banners: BannerState;
  /** Unread messages of the shown inbox. */
  unread: number;
  /** The account ids shown (none for the placeholder). */
  shown: readonly string[];
  /** First synchronisations not yet done, by account, with the account's name. */
  firstSync: readonly { accountId: string; name: string; status: FirstSyncStatus }[];
}

type Entry = AccountLike & { account: ConnectableAccount & { displayName?: string } };

export interface MailboxDeps {
  /** The agent, or undefined: then the in-memory transport is all there is and no agent method is called. */
  call: AgentCall | undefined;
  inMemory: InMemoryMail;
  mail: AgentMailTransport | undefined;
  /** The page's shared connections (the account setup connects a new account through them too); made here when absent. */
  connections?: AccountConnections | undefined;
  accounts: {
    loadAccounts(): Promise<void>;
    reloadAccounts(): Promise<{ added: string[]; removed: string[] }>;
    listAccounts(): Entry[] | AccountLike[];
    /** Hears the page's own registry changes once written (the shown accounts follow them). */
    onAccountsWritten?(listener: () => void): () => void;
  };
  storage: KeyValueStorage | null | undefined;
  /** The shell's text when it reported the agent down at boot: shown as the local-agent-unavailable banner. */
  unavailable?: string | null;
  /** Timer for the debounced re-listing of pending actions and the pause between list refreshes. */
  after?: After;
  /** Where connections and online reports are noted for the account health summary. */
  health?: AccountHealthStore;
  /** Prepares the rows of a large listing before it is shown, yielding between slices. */
  warm?: (messages: readonly Listed[]) => Promise<void>;
  /**
   * The folder of a special use in an account (the unified view in another role than the inbox
   * lists it in each account), or null when the account has none.
   */
  roleFolder?: (accountId: string, role: string) => Promise<string | null>;
}

/** The unified roles that list a folder of each account (the others are searches over the inbox). */
const FOLDER_ROLES = new Set(['sent', 'drafts', 'archive', 'junk', 'trash']);

/** How a listing came to be asked: each fails in its own way. */
export type ListingCause =
  /** The first open of a selection: a failure shows the connection error. */
  | 'open'
  /** Another folder: a failure empties the list and shows the error. */
  | 'folder'
  /** The same folder again after an operation: a failure keeps the list. */
  | 'reload';

export interface ReloadOptions {
  /** The ids the operation just touched (agent ids). */
  touched?: readonly string[];
}

/** The wait for a mailbox opened by address: its first load, or this long. */
export const OPEN_BY_ADDRESS_WAIT_MS = 15_000;

export interface MailboxController extends Controller<MailboxModel> {
  /** Chooses and opens the mailbox; settles once this selection's first open has ended. */
  selectMailbox(): Promise<void>;
  /** Settles when every connection started so far has settled (never rejects). */
  connectionsSettled(): Promise<void>;
  /** Asks for a refresh of the shown list: one at a time, a pause after each, one more when asked meanwhile. */
  requestRefresh(): void;
  /**
   * Opens the mailbox of the account with this address (case-insensitive) in the inbox role and
   * waits for the end of its own first open (loaded or failed) or 15 s. Answers false when no
   * account matches or it is already shown.
   */
  openMailboxByAddress(address: string): Promise<boolean>;
  /** The known account ids and their names, in display order (the placeholder left out). */
  accountLabels(): { id: string; label: string }[];
  /** Opens another folder of the shown account; settles once its first page is shown. */
  openFolder(accountId: string, path: string): Promise<void>;
  /** Lists the shown folder again as a new load (after an operation); settles once its first page is shown. */
  reload(options?: ReloadOptions): Promise<void>;
  /** The folder shown for an account; `unified` false asks for the folder its own view opens on. */
  folderOf(accountId: string, unified?: boolean): string;
  /** The accounts whose messages are listed (the placeholder's on the demo transport). */
  listedAccounts(): readonly string[];
  /** Settles once the background fetch of the whole folder has ended (for tests and benchmarks). */
  wholeFolder(): Promise<void>;
  stop(): void;
}

export const PENDING_DEBOUNCE_MS = 250;

function asPending(accountId: string, answer: unknown): PendingAction[] {
  if (!Array.isArray(answer)) return [];
  return answer.flatMap((raw): PendingAction[] => {
    if (typeof raw !== 'object' || raw === null) return [];
    const r = raw as Record<string, unknown>;
    if (typeof r['id'] !== 'string') return [];
    return [{
      accountId,
      id: r['id'],
      kind: typeof r['kind'] === 'string' ? r['kind'] : '',
      subject: typeof r['subject'] === 'string' ? r['subject'] : '',
      attempts: typeof r['attempts'] === 'number' ? r['attempts'] : 0,
      lastError: typeof r['lastError'] === 'string' ? r['lastError'] : '',
    }];
  });
}


export function createMailboxController(deps: MailboxDeps): MailboxController {
  const after = deps.after ?? ((ms: number, fn: () => void) => void setTimeout(fn, ms));
  const call = deps.call;
  const connections = deps.connections ?? (call ? new AccountConnections(call) : null);
  let model: MailboxModel = {
    inbox: { phase: call ? 'waiting' : 'busy' },
    banners: { localAgentError: null, offline: [], pending: [], pendingBusy: false, discarding: null },
    unread: 0,
    shown: [],
    firstSync: [],
  };
  const syncs = new Map<string, FirstSyncStatus>();
  const listeners = new Set<(m: MailboxModel) => void>();
  const known = new Set<string>();
  const offline = new Set<string>();
  const pending = new Map<string, PendingAction[]>();
  const pendingTimers = new Set<string>();
  let openKey: string | null = null;
  const stops: Array<() => void> = [];
  // Connections not yet settled, and the one outcome of each connection promise.
  const unsettled = new Set<Promise<unknown>>();
  const outcomes = new WeakMap<Promise<boolean>, Promise<boolean>>();
  const watches = new Map<string, () => void>();
  // The list shown last, so that a refresh can show it again.
  let shownList: { transport: MailTransport; ids: string[]; title: string; unified: boolean; key: string } | null = null;
  // Each listing of a folder takes a number; an answer of an older one is dropped.
  let loads = 0;
  // The listing shown: its folder, whether it holds the whole folder, and the background fetch.
  let listed: { folderKey: string; complete: boolean; messages: readonly Listed[] } | null = null;
  let background: Promise<void> = Promise.resolve();

  const set = (patch: Partial<MailboxModel>): void => {
    model = { ...model, ...patch };
    for (const l of [...listeners]) {
      try {
        l(model);
      } catch {
        // A failing listener does not stop the others.
      }
    }
  };
  const entries = (): Entry[] => deps.accounts.listAccounts() as Entry[];
  const nameOf = (id: string): string => {
    const e = entries().find((x) => x.account.id === id);
    return e?.account.displayName || e?.account.email || id;
  };
  const banners = (patch: Partial<BannerState> = {}): BannerState => {
    const shown = new Set(model.shown);
    const failed = [...pending.entries()].filter(([id]) => known.has(id)).flatMap(([, list]) => list.filter((p) => p.attempts > 0));
    return {
      ...model.banners,
      offline: [...offline].filter((id) => shown.has(id)).map(nameOf),
      pending: failed.map((p) => ({ ...p, accountName: nameOf(p.accountId) })),
      ...patch,
    };
  };
  const refreshBanners = (patch: Partial<BannerState> = {}): void => set({ banners: banners(patch) });
  // The placeholder is ignored; "done" removes the entry.
  const noteFirstSync = (accountId: string, raw: unknown): void => {
    const status = readFirstSync(raw);
    if (!status || accountId === deps.inMemory.account.account.id) return;
    if (status.state === 'done') syncs.delete(accountId);
    else syncs.set(accountId, status);
    set({ firstSync: [...syncs].map(([id, s]) => ({ accountId: id, name: nameOf(id), status: s })) });
  };

  const listPending = async (accountId: string): Promise<void> => {
    if (!call) return;
    try {
      pending.set(accountId, asPending(accountId, await call('listPendingActions', { accountId })));
    } catch {
      // A background read: the banner keeps what it had.
      return;
    }
    refreshBanners();
  };

  const noteOnline = (accountId: string, online: boolean): void => {
    if (online) offline.delete(accountId);
    else offline.add(accountId);
    deps.health?.noteConnection(accountId, online ? 'ok' : 'network-error');
    if (online) deps.health?.noteSync(accountId);
  };
  // Mail changes of a watched inbox refresh the list when that account is shown.
  const watch = (accountId: string): void => {
    if (!deps.mail || watches.has(accountId)) return;
    watches.set(accountId, deps.mail.subscribe(accountId, 'INBOX', () => {
      if (model.shown.includes(accountId)) requestRefresh();
    }));
  };
  // Every request for a shared connection gets the same outcome, so its answer is noted, its
  // pending actions listed and the banners redrawn once per connection, not once per request.
  const connect = (entry: Entry): Promise<boolean> => {
    const id = entry.account.id;
    const attempt = connections!.connect(entry.account);
    const known = outcomes.get(attempt);
    if (known) return known;
    const outcome = attempt.then(
      (online) => {
        noteOnline(id, online);
        void listPending(id);
        if (connections!.isCurrent(id, attempt)) watch(id);
        refreshBanners();
        return online;
      },
      (error: unknown) => {
        deps.health?.noteConnection(id, connectionFromFailure(failureKind(error)));
        refreshBanners();
        throw error;
      },
    );
    const settled: Promise<unknown> = outcome.catch(() => undefined).then(() => void unsettled.delete(settled));
    outcomes.set(attempt, outcome);
    unsettled.add(settled);
    return outcome;
  };

  // The folders opened while the page runs (the placeholder's too, which the last view never keeps).
  const opened = new Map<string, string>();
  // The unified view's folder in each account: its role's folder (the inbox by default).
  let roleFolders = new Map<string, string>();
  const folderFor = (accountId: string, unified: boolean): string => (unified ? roleFolders.get(accountId) ?? 'INBOX' : opened.get(accountId) ?? readLastView(deps.storage).folders[accountId] ?? 'INBOX');
  const folderKeyOf = (ids: readonly string[], unified: boolean): string => ids.map((id) => `${id}:${folderFor(id, unified)}`).join('|');
  const shownMessages = (): readonly Listed[] => (model.inbox.phase === 'mail' ? model.inbox.messages : []);
  // The role shown by the unified view ("inbox" otherwise).
  let shownRole = 'inbox';
  const showListing = (title: string, unified: boolean, messages: readonly Listed[], folder: string, error?: string): void => {
    set({
      inbox: { phase: 'mail', title, unified, messages, folder, ...(unified ? { role: shownRole } : {}), ...(error !== undefined ? { error } : {}) },
      unread: messages.filter((m) => m.seen !== true).length,
    });
  };

  // A listing of the shown folder as a new load: the first page of each account, then (when a
  // folder holds more) the whole folder in the background. Only the first open of a selection may
  // show the connection error (and clear the key so the next selection retries); another folder
  // that cannot be listed shows an empty list with the error; a reload that fails keeps the list.
  const showMessages = async (transport: MailTransport, ids: string[], title: string, unified: boolean, key: string, cause: ListingCause, touched: readonly string[] = []): Promise<void> => {
    const ticket = ++loads;
    const current = (): boolean => ticket === loads && key === openKey;
    const folderKey = folderKeyOf(ids, unified);
    const results = await Promise.allSettled(ids.map(async (id) => ({ accountId: id, messages: await transport.listMessages(id, folderFor(id, unified), { limit: FIRST_PAGE }) })));
    if (!current()) return;
    const answered = results.some((r) => r.status === 'fulfilled');
    const failure = results.find((r): r is PromiseRejectedResult => r.status === 'rejected');
    if (!answered && failure) {
      if (cause === 'open') {
        openKey = null;
        set({ inbox: { phase: 'error', error: errorText(failure.reason) } });
      } else if (cause === 'folder') {
        listed = { folderKey, complete: true, messages: [] };
        showListing(title, unified, [], folderFor(ids[0]!, unified), errorText(failure.reason));
      }
      return;
    }
    // An account that did not answer keeps what it showed when the folder is the same.
    const sameFolder = listed?.folderKey === folderKey;
    const kept = sameFolder ? shownMessages() : [];
    const pages = results.flatMap((r, i) => (r.status === 'fulfilled' ? [r.value] : []));
    const first = firstListing(pages, folderKey, listed, cause === 'reload' && touched.length ? new Set(touched) : null);
    const missing = ids.filter((_, i) => results[i]!.status === 'rejected');
    const messages = missing.length ? sortByDateDesc([...first.messages, ...kept.filter((m) => missing.includes(m.accountId))]) : first.messages;
    shownList = { transport, ids, title, unified, key };
    listed = { folderKey, complete: first.partial.length === 0, messages };
    showListing(title, unified, messages, folderFor(ids[0]!, unified));
    if (first.partial.length) background = wholeFolder(transport, first.partial, unified, title, messages, current).catch(() => undefined);
  };

  // The whole folder of the partial accounts, merged into what is shown by then.
  const wholeFolder = async (transport: MailTransport, accounts: readonly string[], unified: boolean, title: string, partial: readonly Listed[], current: () => boolean): Promise<void> => {
    const lists = await Promise.all(accounts.map(async (accountId) => {
      const folder = folderFor(accountId, unified);
      const all = await fetchWholeFolder((options) => transport.listMessages(accountId, folder, options), current);
      return all.map((m): Listed => ({ ...m, accountId }));
    }));
    const full = lists.flat();
    await deps.warm?.(full);
    if (!current()) return;
    const messages = mergeWholeFolder(partial, shownMessages(), full);
    listed = { folderKey: listed?.folderKey ?? '', complete: true, messages };
    showListing(title, unified, messages, folderFor(accounts[0]!, unified));
  };

  // A refresh lists the first page again (no new load): the older known messages stay, and an
  // account that does not answer keeps its messages; when none answers nothing changes.
  const refreshMessages = async (transport: MailTransport, ids: string[], title: string, unified: boolean, key: string): Promise<void> => {
    const ticket = loads;
    const results = await Promise.allSettled(ids.map(async (id) => ({ accountId: id, messages: await transport.listMessages(id, folderFor(id, unified), { limit: FIRST_PAGE }) })));
    if (ticket !== loads || key !== openKey) return;
    const pages = results.flatMap((r) => (r.status === 'fulfilled' ? [r.value] : []));
    if (!pages.length) return;
    const before = shownMessages();
    const answeredIds = new Set(pages.map((p) => p.accountId));
    const messages = sortByDateDesc([...refreshedListing(pages, before), ...before.filter((m) => !answeredIds.has(m.accountId))]);
    if (listed) listed = { ...listed, messages };
    showListing(title, unified, messages, folderFor(ids[0]!, unified));
  };
  const requestRefresh = coalescedRefresh(async () => {
    const list = shownList;
    if (list && list.key === openKey) await refreshMessages(list.transport, list.ids, list.title, list.unified, list.key);
  }, after);

  // A selection that gives way to a newer one ends here too: its open will never come.
  // The selection whose open runs now: set when a selection changes the open key (which it does
  // before its first wait), so a caller can follow a selection that overtook its own.
  let opening: Promise<void> = Promise.resolve();
  const selectMailbox = (): Promise<void> => {
    const before = openKey;
    const run = selectOnce();
    if (openKey !== before) opening = run;
    return run;
  };

  const selectOnce = async (): Promise<void> => {
    if (!call || !connections) return;
    const registered = entries();
    const ids = new Set(registered.map((e) => e.account.id));
    for (const id of [...known]) {
      if (ids.has(id)) continue;
      known.delete(id);
      offline.delete(id);
      pending.delete(id);
      watches.get(id)?.();
      watches.delete(id);
      connections.forget(id);
    }
    const connecting = new Map<string, Promise<boolean>>();
    for (const e of registered) {
      known.add(e.account.id);
      if (awaitingCredentials(e)) continue;
      const connection = connect(e);
      connection.catch(() => undefined);
      connecting.set(e.account.id, connection);
    }
    const view = readLastView(deps.storage);
    const role = unifiedRole(view.unifiedRole);
    const target = chooseTarget(view.accountId, registered);
    const awaiting = registered.filter(awaitingCredentials).map((e) => e.account.id);
    const key = openMailboxKey(target, role, awaiting);
    const shown = shownIds(target);
    set({ shown, banners: { ...model.banners } });
    refreshBanners();
    if (key === openKey) return;
    openKey = key;
    if (target.kind === 'placeholder') {
      set({ inbox: { phase: 'setup' }, unread: 0 });
      return;
    }
    const open = registered.filter((e) => shown.includes(e.account.id) && !awaitingCredentials(e));
    if (!open.length) {
      set({ inbox: { phase: 'awaiting-credentials' }, unread: 0 });
      return;
    }
    set({ inbox: { phase: 'busy' } });
    const connected = await Promise.allSettled(open.map((e) => connecting.get(e.account.id)!));
    if (key !== openKey) return;
    const failure = connected.find((r): r is PromiseRejectedResult => r.status === 'rejected');
    const reachable = open.filter((_, i) => connected[i]!.status === 'fulfilled');
    if (!reachable.length && failure) {
      openKey = null;
      set({ inbox: { phase: 'error', error: errorText(failure.reason) } });
      return;
    }
    const unified = target.kind === 'unified';
    const title = unified ? '' : nameOf(reachable[0]!.account.id);
    let listedIds = reachable.map((e) => e.account.id);
    if (unified) {
      // Another role lists that role's folder of each account; an account without one is left out.
      const folders = FOLDER_ROLES.has(role) && deps.roleFolder
        ? await Promise.all(listedIds.map((id) => deps.roleFolder!(id, role).catch(() => null)))
        : listedIds.map(() => 'INBOX');
      if (key !== openKey) return;
      roleFolders = new Map(listedIds.flatMap((id, i) => (folders[i] ? [[id, folders[i]!] as [string, string]] : [])));
      listedIds = listedIds.filter((id) => roleFolders.has(id));
      shownRole = role;
    }
    await showMessages(deps.mail!, listedIds, title, unified, key, 'open');
  };

  const load = async (): Promise<void> => {
    if (!call) {
      if (deps.unavailable) refreshBanners({ localAgentError: deps.unavailable });
      const { transport, account } = deps.inMemory;
      openKey = 'demo';
      await showMessages(transport, [account.account.id], account.account.displayName, false, 'demo', 'open');
      return;
    }
    try {
      await deps.accounts.loadAccounts();
      refreshBanners({ localAgentError: null });
    } catch (error) {
      refreshBanners({ localAgentError: errorText(error) });
    }
    await selectMailbox();
    try {
      const all = await call('firstSyncStatuses', {});
      if (typeof all === 'object' && all !== null) for (const [id, status] of Object.entries(all)) noteFirstSync(id, status);
    } catch {
      // A background read: the status bar shows nothing for it.
    }
  };

  // An account added, opened, removed or moved by the page is shown as it now is.
  const stopWritten = deps.accounts.onAccountsWritten?.(() => void selectMailbox().catch(() => undefined));
  if (stopWritten) stops.push(stopWritten);
  if (deps.mail) {
    const mail = deps.mail;
    stops.push(mail.onAccountStatus((accountId, online) => {
      noteOnline(accountId, online);
      refreshBanners();
    }));
    stops.push(mail.onAccountsChanged(() => {
      void deps.accounts.reloadAccounts().then(() => selectMailbox()).catch(() => undefined);
    }));
    stops.push(mail.onFirstSync((accountId, status) => noteFirstSync(accountId, status)));
    stops.push(mail.onPendingActionsChange((accountId) => {
      if (pendingTimers.has(accountId)) return;
      pendingTimers.add(accountId);
      after(PENDING_DEBOUNCE_MS, () => {
        pendingTimers.delete(accountId);
        void listPending(accountId);
      });
    }));
  }

  // While a retry or a discard runs, every button of the banner is disabled and clicks are ignored.
  const pendingStep = (run: (accountId: string, actionId: string) => Promise<unknown>) => async (el: { getAttribute(n: string): string | null }): Promise<void> => {
    const accountId = el.getAttribute('data-account-id') ?? '';
    const actionId = el.getAttribute('data-pending-id') ?? '';
    if (!call || model.banners.pendingBusy || !accountId) return;
    refreshBanners({ pendingBusy: true, discarding: null });
    try {
      await run(accountId, actionId);
    } catch {
      // The list read again below shows what the agent kept.
    }
    await listPending(accountId);
    refreshBanners({ pendingBusy: false });
  };
  const actions: ActionTable = {
    'pending-retry': pendingStep((accountId) => call!('retryPendingActions', { accountId })),
    'pending-discard': (el) => {
      if (!model.banners.pendingBusy) refreshBanners({ discarding: el.getAttribute('data-pending-id') });
    },
    'pending-discard-cancel': () => refreshBanners({ discarding: null }),
    'pending-discard-confirm': pendingStep(async (accountId, actionId) => {
      await call!('discardPendingAction', { accountId, actionId });
      openKey = null;
      void selectMailbox();
    }),
  };

  const openMailboxByAddress = async (address: string): Promise<boolean> => {
    const wanted = address.trim().toLowerCase();
    const entry = wanted ? entries().find((e) => (e.account.email ?? '').toLowerCase() === wanted) : undefined;
    if (!entry || !call) return false;
    const id = entry.account.id;
    if (model.shown.length === 1 && model.shown[0] === id) return false;
    writeLastView(deps.storage, { accountId: id, unifiedRole: 'inbox' });
    // The wait follows this selection's open, or the one that overtook it (an accounts change
    // meanwhile): a refresh or another mailbox's load does not end it early, and a failed open
    // ends it at once instead of after the whole wait.
    let timer: ReturnType<typeof setTimeout> | undefined;
    const waited = new Promise<'late'>((resolve) => (timer = setTimeout(() => resolve('late'), OPEN_BY_ADDRESS_WAIT_MS)));
    let followed = selectMailbox();
    for (;;) {
      const outcome = await Promise.race([followed.then(() => 'done' as const, () => 'done' as const), waited]);
      if (outcome === 'late' || opening === followed) break;
      followed = opening;
    }
    clearTimeout(timer);
    return true;
  };

  return {
    getModel: () => model,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    actions,
    load,
    selectMailbox,
    connectionsSettled: async () => {
      // Connections started while waiting are waited for too.
      while (unsettled.size > 0) await Promise.all([...unsettled]);
    },
    requestRefresh,
    openMailboxByAddress,
    accountLabels: () => entries().map((e) => ({ id: e.account.id, label: nameOf(e.account.id) })),
    openFolder: async (accountId, path) => {
      const list = shownList;
      if (!list || list.key !== openKey || list.unified || list.ids[0] !== accountId) return;
      opened.set(list.ids[0]!, path);
      writeLastView(deps.storage, { folder: { accountId: list.ids[0]!, path } });
      await showMessages(list.transport, list.ids, list.title, list.unified, list.key, 'folder');
    },
    reload: async (options = {}) => {
      const list = shownList;
      if (list && list.key === openKey) await showMessages(list.transport, list.ids, list.title, list.unified, list.key, 'reload', options.touched);
    },
    folderOf: (accountId, unified = shownList?.unified === true) => folderFor(accountId, unified),
    listedAccounts: () => (shownList && shownList.key === openKey ? shownList.ids : []),
    wholeFolder: async () => {
      let seen: Promise<void> | null = null;
      while (seen !== background) {
        seen = background;
        await seen;
      }
    },
    stop() {
      for (const s of stops.splice(0)) s();
      for (const w of watches.values()) w();
      watches.clear();
    },
  };
}

/** Stores the chosen mailbox; the next selection opens it. */
export function chooseMailbox(storage: KeyValueStorage | null | undefined, accountId: string): void {
  writeLastView(storage, { accountId });
}
