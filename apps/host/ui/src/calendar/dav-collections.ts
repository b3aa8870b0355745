// Collections mirrored from a CalDAV server by the agent (calendars, task lists): the server form,
// discovery, choosing what to mirror, synchronisation and forgetting, with the accounts kept in a
// settings group. Credentials go straight to the agent's secret store; only references are kept,
// and a reference is deleted only once nothing holds it any more. No document.
import type { AgentCall } from '../agent/call';
import { releaseSecret, type SecretStore } from '../agent/secrets';
import type { ActionTable, ElementRef } from '../core/contract';
import type { DavTarget } from './items';
import { pageIdentifier } from './itip';
import { isCalendarColor, type CalendarInfo } from './store';

export interface CalDavAccount {
  serverUrl: string;
  calendarUrl: string;
  calendarId: string;
  displayName?: string;
  credentialsSecretRef: string;
  lastSyncAt?: string;
  fullListingOnly?: boolean;
}

export interface FoundCalendar {
  url: string;
  displayName: string | null;
  color: string | null;
  readOnly: boolean;
}

export interface SyncCounts {
  created: number;
  updated: number;
  deleted: number;
  pushed: number;
  failed: number;
}

export interface CalDavSection {
  form: { serverUrl: string; username: string; invalid: boolean } | null;
  found: FoundCalendar[];
  status: 'discovering' | 'syncing' | null;
  error: 'discover' | 'sync' | null;
  outcome: SyncCounts | null;
  accounts: Array<Pick<CalDavAccount, 'serverUrl' | 'calendarUrl' | 'displayName' | 'lastSyncAt'>>;
}

export type ConnectOutcome = 'connected' | 'already' | 'none' | 'failed';

/** A DAV server form's address check: https and a host, no credentials and no blanks in it. */
export function isServerAddress(text: string): boolean {
  return /^https:\/\/[^/?#@\s]+(?:[/?#]\S*)?$/.test(text.trim());
}

export interface ServerForm {
  serverUrl: string;
  username: string;
  password: string;
}

/** A DAV server form's fields, and whether they can be sent (an address, a user name, a password). */
export function readServerForm(el: ElementRef): { form: ServerForm; valid: boolean } {
  const field = (name: string): string => {
    const v = el.getFormFieldValue(name);
    return typeof v === 'string' ? v : '';
  };
  const form = { serverUrl: field('serverUrl').trim(), username: field('username').trim(), password: field('password') };
  return { form, valid: isServerAddress(form.serverUrl) && form.username !== '' && form.password !== '' };
}

/**
 * The credentials of a server form between its discovery and the choice that makes them an
 * account's, and the forgetting of references: one is deleted only once neither the area's own
 * accounts (`held`), the pending form nor another holder (`heldElsewhere`) uses it.
 */
export interface ServerCredentials {
  pending(): string | null;
  /** Held by the area's accounts or by the pending form. */
  holds(ref: string): boolean;
  /**
   * Stores the typed credentials (the previous pending ones dropped) and discovers with them;
   * null, with the new reference dropped again, when discovery fails or finds nothing.
   */
  discover<T>(form: ServerForm, run: (ref: string) => Promise<T[]>): Promise<T[] | null>;
  /** The pending reference is now held elsewhere (an account, a connection in progress), or nothing. */
  setPending(ref: string | null): void;
  drop(): Promise<void>;
  release(ref: string | null | undefined): Promise<void>;
}

export function createServerCredentials(deps: { secrets: SecretStore; held: (ref: string) => boolean; heldElsewhere?: ((ref: string) => boolean) | undefined }): ServerCredentials {
  let pending: string | null = null;
  const holds = (ref: string): boolean => ref === pending || deps.held(ref);
  const release = async (ref: string | null | undefined): Promise<void> => {
    if (!ref) return;
    await releaseSecret(deps.secrets, ref, { pending: holds(ref) || deps.heldElsewhere?.(ref) ? [ref] : [] });
  };
  const drop = async (): Promise<void> => {
    const ref = pending;
    pending = null;
    await release(ref);
  };
  return {
    pending: () => pending,
    holds,
    async discover(form, run) {
      await drop();
      try {
        pending = await deps.secrets.setSecret(JSON.stringify({ username: form.username, password: form.password }));
        const found = await run(pending);
        if (found.length > 0) return found;
      } catch {
        // Refused, unreachable or not a server of this kind: the same answer to the user.
      }
      await drop();
      return null;
    },
    setPending: (ref) => void (pending = ref),
    drop,
    release,
  };
}

export function emptyCalDavSection(): CalDavSection {
  return { form: null, found: [], status: null, error: null, outcome: null, accounts: [] };
}

export function readCalDavAccounts(v: unknown): CalDavAccount[] {
  const list = Array.isArray(v) ? v : v && typeof v === 'object' ? [v] : [];
  return list.flatMap((a): CalDavAccount[] => {
    const r = a as Record<string, unknown>;
    const text = (k: string): string | null => (typeof r[k] === 'string' && r[k] !== '' ? (r[k] as string) : null);
    const serverUrl = text('serverUrl');
    const calendarUrl = text('calendarUrl');
    const calendarId = text('calendarId');
    const ref = text('credentialsSecretRef');
    if (!serverUrl || !calendarUrl || !calendarId || !ref) return [];
    return [{
      serverUrl, calendarUrl, calendarId, credentialsSecretRef: ref,
      ...(text('displayName') ? { displayName: text('displayName')! } : {}),
      ...(text('lastSyncAt') ? { lastSyncAt: text('lastSyncAt')! } : {}),
      ...(r['fullListingOnly'] === true ? { fullListingOnly: true } : {}),
    }];
  });
}

function readFound(v: unknown): FoundCalendar[] {
  return (Array.isArray(v) ? v : []).flatMap((f): FoundCalendar[] => {
    const r = f as Record<string, unknown>;
    if (typeof r['url'] !== 'string' || r['url'] === '') return [];
    return [{ url: r['url'], displayName: typeof r['displayName'] === 'string' && r['displayName'] ? r['displayName'] : null, color: isCalendarColor(r['color']) ? r['color'] : null, readOnly: r['readOnly'] === true }];
  });
}

const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export interface DavCollectionsDeps {
  call: AgentCall;
  secrets: SecretStore;
  /** The agent's discovery and synchronisation methods for this kind of collection. */
  methods: { discover: string; sync: string };
  /** The prefix of new collection ids ("calendar", "tasklist"). */
  idPrefix: string;
  /** The action names' prefix ("agenda", "tasks") and the server form's name. */
  actionPrefix: string;
  form: string;
  collections: () => readonly CalendarInfo[];
  saveCollection: (c: CalendarInfo) => Promise<void>;
  section: () => CalDavSection;
  setSection: (s: CalDavSection) => void;
  reload: () => Promise<void>;
  /** The stored accounts at load, and the list to store (undefined when empty). */
  readAccounts: () => unknown;
  writeAccounts: (list: CalDavAccount[] | undefined) => Promise<void>;
  /** Whether another holder (another area, a mail account) still holds a reference. */
  heldElsewhere?: (ref: string) => boolean;
  now?: () => number;
}

export interface DavCollections {
  actions: ActionTable;
  load(): void;
  accounts(): readonly CalDavAccount[];
  accountFor(collection: CalendarInfo): DavTarget | null;
  backgroundSync(): Promise<void>;
  connectServer(serverUrl: string, credentialsSecretRef: string): Promise<ConnectOutcome>;
  /** True when a reference is held by an account or is the pending one. */
  holdsSecret(ref: string): boolean;
}

export function createDavCollections(deps: DavCollectionsDeps): DavCollections {
  const { call, secrets } = deps;
  const now = deps.now ?? Date.now;
  let accounts: CalDavAccount[] = [];
  const credentials = createServerCredentials({ secrets, held: (ref) => accounts.some((a) => a.credentialsSecretRef === ref), heldElsewhere: deps.heldElsewhere });
  const display = (): CalDavSection['accounts'] =>
    accounts.map((a) => ({ serverUrl: a.serverUrl, calendarUrl: a.calendarUrl, ...(a.displayName ? { displayName: a.displayName } : {}), ...(a.lastSyncAt ? { lastSyncAt: a.lastSyncAt } : {}) }));
  const section = deps.section;
  const setSection = (change: Partial<CalDavSection>): void => deps.setSection({ ...section(), ...change, accounts: display() });

  const storeAccounts = (): Promise<void> => deps.writeAccounts(accounts.length ? accounts.map((a) => ({ ...a })) : undefined);
  const discover = async (serverUrl: string, ref: string): Promise<FoundCalendar[]> => readFound(await call(deps.methods.discover, { serverUrl, credentialsSecretRef: ref }));
  const connected = (url: string): boolean => accounts.some((a) => a.calendarUrl === url);

  const choose = async (serverUrl: string, found: FoundCalendar, ref: string): Promise<void> => {
    const mirror = deps.collections().find((c) => c.caldavUrl === found.url);
    const collection: CalendarInfo = { id: mirror?.id ?? pageIdentifier(deps.idPrefix), displayName: found.displayName ?? found.url, color: found.color, caldavUrl: found.url, readOnly: found.readOnly, visible: true };
    await deps.saveCollection(collection);
    const account: CalDavAccount = { serverUrl, calendarUrl: found.url, calendarId: collection.id, credentialsSecretRef: ref, ...(found.displayName ? { displayName: found.displayName } : {}) };
    const before = accounts;
    accounts = [...accounts.filter((a) => a.calendarUrl !== found.url), account];
    try {
      await storeAccounts();
    } catch (error) {
      accounts = before;
      throw error;
    }
  };

  /** Synchronises the accounts in turn; answers the summed counts and whether one failed. */
  const syncAccounts = async (list: readonly CalDavAccount[]): Promise<{ counts: SyncCounts; failed: boolean }> => {
    const counts: SyncCounts = { created: 0, updated: 0, deleted: 0, pushed: 0, failed: 0 };
    let failed = false;
    const known = deps.collections();
    for (const a of list) {
      try {
        if (!known.some((c) => c.id === a.calendarId)) {
          await deps.saveCollection({ id: a.calendarId, displayName: a.displayName ?? a.calendarUrl, color: null, caldavUrl: a.calendarUrl, readOnly: false, visible: true });
        }
        const r = (await call(deps.methods.sync, {
          calendarUrl: a.calendarUrl, calendarId: a.calendarId, credentialsSecretRef: a.credentialsSecretRef, ...(a.fullListingOnly ? { fullListingOnly: true } : {}),
        })) as Record<string, unknown> | null;
        counts.created += num(r?.['createdLocally']);
        counts.updated += num(r?.['updatedLocally']);
        counts.deleted += num(r?.['deletedLocally']);
        counts.pushed += num(r?.['pushedToServer']);
        counts.failed += num(r?.['failed']);
        accounts = accounts.map((x) => (x.calendarUrl === a.calendarUrl ? { ...x, lastSyncAt: new Date(now()).toISOString(), ...(r?.['fullListingOnly'] === true ? { fullListingOnly: true } : {}) } : x));
        await storeAccounts();
      } catch {
        failed = true;
      }
    }
    return { counts, failed };
  };

  // The pass under way, if any: a sync the user asked for waits for it, then runs with its own result
  // (a background pass starting just before must not swallow the user's sync).
  let pass: Promise<void> | null = null;
  const sync = async (foreground: boolean, list: readonly CalDavAccount[] = accounts): Promise<void> => {
    while (foreground && pass) await pass.catch(() => undefined);
    if (section().status || list.length === 0) return;
    const run = (async () => {
      setSection({ status: 'syncing', ...(foreground ? { error: null, outcome: null } : {}) });
      const { counts, failed } = await syncAccounts(list);
      await deps.reload();
      setSection({ status: null, ...(failed ? { error: 'sync' as const } : foreground ? { outcome: counts } : {}) });
    })();
    pass = run;
    try {
      await run;
    } finally {
      if (pass === run) pass = null;
    }
  };

  const p = deps.actionPrefix;

  const actions: ActionTable = {
    [`${p}.caldav.connect`]: () => setSection({ form: { serverUrl: '', username: '', invalid: false }, found: [], error: null, outcome: null }),
    [`${p}.caldav.cancel`]: async () => {
      await credentials.drop();
      setSection({ form: null, found: [] });
    },
    [deps.form]: async (el) => {
      if (section().status) return;
      const { form, valid } = readServerForm(el);
      const shown = { serverUrl: form.serverUrl, username: form.username };
      if (!valid) {
        setSection({ form: { ...shown, invalid: true } });
        return;
      }
      setSection({ form: { ...shown, invalid: false }, status: 'discovering', error: null, outcome: null, found: [] });
      const found = await credentials.discover(form, async (ref) => (await discover(form.serverUrl, ref)).filter((f) => !connected(f.url)));
      setSection(found ? { status: null, found } : { status: null, error: 'discover', found: [] });
    },
    [`${p}.caldav.choose`]: async (el) => {
      const url = el.getAttribute('data-caldav-url');
      const current = section();
      const found = current.found.find((f) => f.url === url);
      const ref = credentials.pending();
      if (!ref || !current.form || current.status || !found || connected(found.url)) return;
      try {
        await choose(current.form.serverUrl, found, ref);
      } catch {
        setSection({ error: 'sync' });
        return;
      }
      await deps.reload();
      if (current.found.every((f) => connected(f.url))) {
        credentials.setPending(null);
        setSection({ form: null, found: [] });
      } else setSection({ found: current.found.filter((f) => !connected(f.url)) });
      await sync(true, accounts.filter((a) => a.calendarUrl === found.url));
    },
    [`${p}.caldav.sync`]: () => sync(true),
    [`${p}.caldav.forget`]: async (el) => {
      const url = el.getAttribute('data-caldav-url');
      const gone = accounts.find((a) => a.calendarUrl === url);
      if (!gone) return;
      accounts = accounts.filter((a) => a !== gone);
      try {
        await storeAccounts();
      } catch {
        // The account stays forgotten for this session; the next save stores the list again.
      }
      await credentials.release(gone.credentialsSecretRef);
      setSection({});
      await deps.reload();
    },
  };

  return {
    actions,
    load() {
      accounts = readCalDavAccounts(deps.readAccounts());
      deps.setSection({ ...emptyCalDavSection(), accounts: display() });
    },
    accounts: () => accounts,
    accountFor(collection) {
      const a = accounts.find((x) => x.calendarId === collection.id);
      return a ? { calendarUrl: a.calendarUrl, credentialsSecretRef: a.credentialsSecretRef } : null;
    },
    backgroundSync: () => sync(false),
    async connectServer(serverUrl, ref) {
      try {
        const found = await discover(serverUrl, ref);
        if (found.length === 0) return 'none';
        const fresh = found.filter((f) => !connected(f.url));
        if (fresh.length === 0) return 'already';
        credentials.setPending(ref);
        for (const f of fresh) {
          try {
            await choose(serverUrl, f, ref);
          } catch {
            // The others are still tried.
          }
        }
        credentials.setPending(null);
        await deps.reload();
        return fresh.some((f) => connected(f.url)) ? 'connected' : 'failed';
      } catch {
        credentials.setPending(null);
        return 'failed';
      }
    },
    holdsSecret: credentials.holds,
  };
}
