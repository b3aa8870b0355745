// Where calendars come from: CalDAV servers synchronised by the agent, published calendars copied
// read-only, and iCalendar files imported and exported. Credentials go straight to the agent's
// secret store; only references are kept. No document.
import type { AgentCall } from '../agent/call';
import type { SecretStore } from '../agent/secrets';
import type { ActionTable, ElementRef } from '../core/contract';
import type { AgendaController } from './agenda-controller';
import type { FreeBusyAnswer, FreeBusyService } from './event-editor';
import { exportCalendar, importCalendar, parseEvents } from './events';
import type { DavTarget } from './items';
import { pageIdentifier } from './itip';
import { isCalendarColor, type CalendarInfo, type CalendarStore } from './store';

export interface CalDavAccount {
  serverUrl: string;
  calendarUrl: string;
  calendarId: string;
  displayName?: string;
  credentialsSecretRef: string;
  lastSyncAt?: string;
  fullListingOnly?: boolean;
}

export interface IcsSubscription {
  calendarId: string;
  url: string;
  displayName?: string;
  lastRefreshAt?: string;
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

export interface RefreshCounts {
  created: number;
  updated: number;
  deleted: number;
  unchanged: number;
}

export interface SubscriptionsSection {
  list: IcsSubscription[];
  form: { url: string; invalid: boolean } | null;
  /** The calendar being refreshed; "" while adding. */
  busy: string | null;
  error: 'add' | 'refresh' | null;
  outcome: RefreshCounts | null;
}

export type IcsFileResult =
  | { kind: 'error'; reason: 'read' | 'write' | 'notCalendar' }
  | { kind: 'imported'; imported: number; skipped: number }
  | { kind: 'exported'; count: number };

export interface IcsFileSection {
  canImport: boolean;
  canExport: boolean;
  busy: boolean;
  result: IcsFileResult | null;
}

export const MAX_ICS_BYTES = 10 * 1024 * 1024;

export class InvalidIcsSubscriptionError extends Error {
  override name = 'InvalidIcsSubscriptionError';
}

export const ICS_MESSAGES = {
  scheme: "L'adresse d'un agenda publié doit être une URL https:// ou webcal:// (aucun transport en clair pour un agenda).",
  credentials: "L'adresse ne doit pas porter d'identifiants (ils fuiraient dans les journaux et les redirections).",
} as const;

/** A published calendar's address: https (webcal becomes https), no credentials, host in lower case. */
export function normaliseSubscriptionUrl(text: string): string {
  let t = text.trim();
  if (/^webcal:\/\//i.test(t)) t = `https://${t.slice('webcal://'.length)}`;
  const m = /^https:\/\/([^/?#\s]+)([^\s]*)$/i.exec(t);
  if (!m || !/^https:\/\//.test(t.replace(/^https/i, 'https'))) throw new InvalidIcsSubscriptionError(ICS_MESSAGES.scheme);
  const host = m[1]!;
  if (host.includes('@')) throw new InvalidIcsSubscriptionError(ICS_MESSAGES.credentials);
  const path = m[2] ?? '';
  return `https://${host.toLowerCase()}${path === '' ? '/' : path.startsWith('/') ? path : `/${path}`}`;
}

/** The CalDAV server form's address check: https and a host. */
export function isServerAddress(text: string): boolean {
  return /^https:\/\/[^/?#@]/.test(text.trim());
}

/** An export's file name: the name in lower-case ASCII words joined by "-", or "agenda", and ".ics". */
export function exportFileName(name: string): string {
  const slug = name
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .replace(/[^A-Za-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 60)
    .replace(/-+$/g, '')
    .toLowerCase();
  return `${slug || 'agenda'}.ics`;
}

/** The CalDAV and CardDAV bases of the server presets the address fields suggest. */
export const DAV_PRESETS: ReadonlyArray<{ name: string; caldav: string; carddav: string }> = [
  { name: 'Fastmail', caldav: 'https://caldav.fastmail.com/', carddav: 'https://carddav.fastmail.com/' },
  { name: 'Posteo', caldav: 'https://posteo.de:8443/', carddav: 'https://posteo.de:8843/' },
  { name: 'Infomaniak', caldav: 'https://sync.infomaniak.com/', carddav: 'https://sync.infomaniak.com/' },
  { name: 'GMX', caldav: 'https://caldav.gmx.net/', carddav: 'https://carddav.gmx.net/' },
  { name: 'Yahoo', caldav: 'https://caldav.calendar.yahoo.com/', carddav: 'https://carddav.address.yahoo.com/' },
  { name: 'mailbox.org', caldav: 'https://dav.mailbox.org/', carddav: 'https://dav.mailbox.org/' },
];

function readAccounts(v: unknown): CalDavAccount[] {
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

function readSubscriptions(v: unknown): IcsSubscription[] {
  return (Array.isArray(v) ? v : []).flatMap((s): IcsSubscription[] => {
    const r = s as Record<string, unknown>;
    if (typeof r['calendarId'] !== 'string' || typeof r['url'] !== 'string') return [];
    return [{
      calendarId: r['calendarId'], url: r['url'],
      ...(typeof r['displayName'] === 'string' ? { displayName: r['displayName'] } : {}),
      ...(typeof r['lastRefreshAt'] === 'string' ? { lastRefreshAt: r['lastRefreshAt'] } : {}),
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

export interface PickedFile {
  filename: string;
  mimeType: string;
  data: Uint8Array;
}

export interface SourcesDeps {
  agenda: AgendaController;
  call: AgentCall;
  store: CalendarStore;
  secrets: SecretStore;
  /** The settings group `calendar` at load, and patches of it. */
  readGroup: () => Readonly<Record<string, unknown>> | undefined;
  writeGroup: (patch: Readonly<Record<string, unknown>>) => Promise<void>;
  pickFiles?: ((accept: string) => Promise<PickedFile[]>) | null;
  saveFile?: ((file: { name: string; type: string; bytes: Uint8Array }) => Promise<boolean>) | null;
  now?: () => number;
}

export interface CalendarSources {
  actions: ActionTable;
  /** Reads the stored accounts and subscriptions into the model. */
  load(): void;
  accountFor(calendar: CalendarInfo): DavTarget | null;
  freeBusy: FreeBusyService;
  backgroundSync(): Promise<void>;
  connectServer(serverUrl: string, credentialsSecretRef: string): Promise<'connected' | 'already' | 'none' | 'failed'>;
  /** True when a reference is held by an account or is the pending one. */
  holdsSecret(ref: string): boolean;
}

export function createCalendarSources(deps: SourcesDeps): CalendarSources {
  const { agenda, call, store, secrets } = deps;
  const now = deps.now ?? Date.now;
  let accounts: CalDavAccount[] = [];
  let subscriptions: IcsSubscription[] = [];
  let pending: string | null = null;

  const caldav = (): CalDavSection => agenda.getModel().caldav as CalDavSection;
  const subs = (): SubscriptionsSection => agenda.getModel().subscriptions as SubscriptionsSection;
  const files = (): IcsFileSection => agenda.getModel().icsFile as IcsFileSection;
  const display = (): CalDavSection['accounts'] =>
    accounts.map((a) => ({ serverUrl: a.serverUrl, calendarUrl: a.calendarUrl, ...(a.displayName ? { displayName: a.displayName } : {}), ...(a.lastSyncAt ? { lastSyncAt: a.lastSyncAt } : {}) }));
  const setCaldav = (change: Partial<CalDavSection>): void => agenda.patch({ caldav: { ...caldav(), ...change, accounts: display() } });
  const setSubs = (change: Partial<SubscriptionsSection>): void => agenda.patch({ subscriptions: { ...subs(), ...change, list: subscriptions } });
  const setFiles = (change: Partial<IcsFileSection>): void => agenda.patch({ icsFile: { ...files(), ...change } });

  const holdsSecret = (ref: string): boolean => ref === pending || accounts.some((a) => a.credentialsSecretRef === ref);
  /** Forgets a reference no holder uses any more. */
  const release = async (ref: string | null): Promise<void> => {
    if (!ref || holdsSecret(ref)) return;
    try {
      await secrets.deleteSecret(ref);
    } catch {
      // The agent keeps an unused secret; nothing the user sees depends on it.
    }
  };
  const dropPending = async (): Promise<void> => {
    const ref = pending;
    pending = null;
    await release(ref);
  };
  const storeAccounts = (): Promise<void> => deps.writeGroup({ caldav: accounts.length ? accounts.map((a) => ({ ...a })) : undefined });

  const discover = async (serverUrl: string, ref: string): Promise<FoundCalendar[]> =>
    readFound(await call('calendarCalDavDiscover', { serverUrl, credentialsSecretRef: ref }));

  const connected = (url: string): boolean => accounts.some((a) => a.calendarUrl === url);

  const choose = async (serverUrl: string, found: FoundCalendar, ref: string): Promise<void> => {
    const calendars = agenda.getModel().calendars;
    const mirror = calendars.find((c) => c.caldavUrl === found.url);
    const calendar: CalendarInfo = { id: mirror?.id ?? pageIdentifier('calendar'), displayName: found.displayName ?? found.url, color: found.color, caldavUrl: found.url, readOnly: found.readOnly, visible: true };
    await store.save(calendar);
    const account: CalDavAccount = { serverUrl, calendarUrl: found.url, calendarId: calendar.id, credentialsSecretRef: ref, ...(found.displayName ? { displayName: found.displayName } : {}) };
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
    const calendars = agenda.getModel().calendars;
    for (const a of list) {
      try {
        if (!calendars.some((c) => c.id === a.calendarId)) {
          await store.save({ id: a.calendarId, displayName: a.displayName ?? a.calendarUrl, color: null, caldavUrl: a.calendarUrl, readOnly: false, visible: true });
        }
        const r = (await call('calendarCalDavSync', {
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

  const sync = async (foreground: boolean, list: readonly CalDavAccount[] = accounts): Promise<void> => {
    if (caldav().status || list.length === 0) return;
    setCaldav({ status: 'syncing', ...(foreground ? { error: null, outcome: null } : {}) });
    const { counts, failed } = await syncAccounts(list);
    await agenda.reload();
    setCaldav({ status: null, ...(failed ? { error: 'sync' as const } : foreground ? { outcome: counts } : {}) });
  };

  const field = (el: ElementRef, name: string): string => {
    const v = el.getFormFieldValue(name);
    return typeof v === 'string' ? v : '';
  };
  const chosenCalendar = (el: ElementRef, formName: string, writable: boolean): CalendarInfo | null => {
    const form = el.closest(`form[data-form="${formName}"]`) ?? el;
    const id = field(form, 'calendarId');
    const list = agenda.getModel().calendars.filter((c) => !writable || !c.readOnly);
    return list.find((c) => c.id === id) ?? list[0] ?? null;
  };

  const subscribe = async (url: string): Promise<void> => {
    const existing = subscriptions.find((s) => s.url === url);
    if (existing) {
      await refresh(existing.calendarId);
      setSubs({ form: null });
      return;
    }
    const calendarId = pageIdentifier('calendar');
    setSubs({ busy: '', error: null, outcome: null });
    try {
      const r = (await call('calendarIcsRefresh', { url, calendarId })) as Record<string, unknown> | null;
      const name = typeof r?.['displayName'] === 'string' && r['displayName'] ? (r['displayName'] as string) : null;
      await store.save({ id: calendarId, displayName: name ?? url, color: isCalendarColor(r?.['color']) ? (r!['color'] as string) : null, caldavUrl: null, readOnly: true, visible: true });
      const next = [...subscriptions, { calendarId, url, ...(name ? { displayName: name } : {}), lastRefreshAt: new Date(now()).toISOString() }];
      await deps.writeGroup({ subscriptions: next.map((s) => ({ ...s })) });
      subscriptions = next;
      await agenda.reload();
      setSubs({ busy: null, form: null, outcome: { created: num(r?.['created']), updated: num(r?.['updated']), deleted: num(r?.['deleted']), unchanged: num(r?.['unchanged']) } });
    } catch {
      setSubs({ busy: null, error: 'add', form: { url, invalid: false } });
    }
  };

  const refresh = async (calendarId: string): Promise<void> => {
    const s = subscriptions.find((x) => x.calendarId === calendarId);
    if (!s || subs().busy !== null) return;
    setSubs({ busy: calendarId, error: null, outcome: null });
    try {
      const r = (await call('calendarIcsRefresh', { url: s.url, calendarId })) as Record<string, unknown> | null;
      const name = typeof r?.['displayName'] === 'string' && r['displayName'] ? (r['displayName'] as string) : null;
      const next = subscriptions.map((x) => (x.calendarId === calendarId ? { ...x, ...(name ? { displayName: name } : {}), lastRefreshAt: new Date(now()).toISOString() } : x));
      await deps.writeGroup({ subscriptions: next.map((x) => ({ ...x })) });
      subscriptions = next;
      const known = agenda.getModel().calendars.find((c) => c.id === calendarId);
      await store.save({
        id: calendarId, displayName: known?.displayName ?? name ?? s.url, color: known ? known.color : isCalendarColor(r?.['color']) ? (r!['color'] as string) : null,
        caldavUrl: null, readOnly: true, visible: known?.visible ?? true,
      });
      await agenda.reload();
      setSubs({ busy: null, outcome: { created: num(r?.['created']), updated: num(r?.['updated']), deleted: num(r?.['deleted']), unchanged: num(r?.['unchanged']) } });
    } catch {
      setSubs({ busy: null, error: 'refresh' });
    }
  };

  const actions: ActionTable = {
    'agenda.caldav.connect': () => setCaldav({ form: { serverUrl: '', username: '', invalid: false }, found: [], error: null, outcome: null }),
    'agenda.caldav.cancel': async () => {
      await dropPending();
      setCaldav({ form: null, found: [] });
    },
    caldavServer: async (el) => {
      if (caldav().status) return;
      const serverUrl = field(el, 'serverUrl').trim();
      const username = field(el, 'username').trim();
      const password = field(el, 'password');
      if (!isServerAddress(serverUrl) || !username || !password) {
        setCaldav({ form: { serverUrl, username, invalid: true } });
        return;
      }
      await dropPending();
      setCaldav({ form: { serverUrl, username, invalid: false }, status: 'discovering', error: null, outcome: null, found: [] });
      try {
        pending = await secrets.setSecret(JSON.stringify({ username, password }));
        const found = (await discover(serverUrl, pending)).filter((f) => !connected(f.url));
        if (found.length === 0) throw new Error('aucun agenda');
        setCaldav({ status: null, found });
      } catch {
        await dropPending();
        setCaldav({ status: null, error: 'discover', found: [] });
      }
    },
    'agenda.caldav.choose': async (el) => {
      const url = el.getAttribute('data-caldav-url');
      const section = caldav();
      const found = section.found.find((f) => f.url === url);
      if (!pending || !section.form || section.status || !found || connected(found.url)) return;
      const ref = pending;
      try {
        await choose(section.form.serverUrl, found, ref);
      } catch {
        setCaldav({ error: 'sync' });
        return;
      }
      await agenda.reload();
      if (section.found.every((f) => connected(f.url))) {
        pending = null;
        setCaldav({ form: null, found: [] });
      } else setCaldav({ found: section.found.filter((f) => !connected(f.url)) });
      await sync(true, accounts.filter((a) => a.calendarUrl === found.url));
    },
    'agenda.caldav.sync': () => sync(true),
    'agenda.caldav.forget': async (el) => {
      const url = el.getAttribute('data-caldav-url');
      const gone = accounts.find((a) => a.calendarUrl === url);
      if (!gone) return;
      accounts = accounts.filter((a) => a !== gone);
      try {
        await storeAccounts();
      } catch {
        // The account stays forgotten for this session; the next save stores the list again.
      }
      await release(gone.credentialsSecretRef);
      setCaldav({});
      await agenda.reload();
    },
    'agenda.ics.subscribe': () => setSubs({ form: { url: '', invalid: false }, error: null, outcome: null }),
    'agenda.ics.cancel': () => setSubs({ form: null, error: null }),
    icsSubscription: async (el) => {
      if (subs().busy !== null) return;
      const typed = field(el, 'url');
      let url: string;
      try {
        url = normaliseSubscriptionUrl(typed);
      } catch {
        setSubs({ form: { url: typed, invalid: true } });
        return;
      }
      await subscribe(url);
    },
    'agenda.ics.refresh': (el) => refresh(el.getAttribute('data-calendar-id') ?? ''),
    'agenda.ics.remove': async (el) => {
      const id = el.getAttribute('data-calendar-id');
      const s = subscriptions.find((x) => x.calendarId === id);
      if (!s || subs().busy !== null) return;
      const next = subscriptions.filter((x) => x !== s);
      try {
        await deps.writeGroup({ subscriptions: next.map((x) => ({ ...x })) });
      } catch {
        agenda.setNotice('error');
        return;
      }
      subscriptions = next;
      try {
        await store.remove(s.calendarId);
      } catch {
        // The calendar stays listed until the agent lets it go; the subscription is gone.
      }
      setSubs({});
      await agenda.reload();
    },
    'agenda.file.import': async (el) => {
      if (!deps.pickFiles || files().busy) return;
      const target = chosenCalendar(el, 'agendaImportFile', true);
      if (!target) return;
      setFiles({ busy: true, result: null });
      let picked: PickedFile[];
      try {
        picked = await deps.pickFiles('.ics,text/calendar');
      } catch {
        setFiles({ busy: false, result: { kind: 'error', reason: 'read' } });
        return;
      }
      if (picked.length === 0) {
        setFiles({ busy: false });
        return;
      }
      const known = new Set<string>();
      try {
        for (const e of await store.events(target.id)) known.add(e.uid);
      } catch {
        setFiles({ busy: false, result: { kind: 'error', reason: 'read' } });
        return;
      }
      let imported = 0;
      let skipped = 0;
      let notCalendar = 0;
      for (const f of picked) {
        if (f.data.byteLength > MAX_ICS_BYTES) {
          notCalendar += 1;
          continue;
        }
        let result;
        try {
          result = importCalendar(new TextDecoder().decode(f.data), { calendarId: target.id, existingUids: known });
        } catch {
          notCalendar += 1;
          continue;
        }
        skipped += result.skipped;
        for (const resource of result.resources) {
          const events = parseEvents(resource, { calendarId: target.id });
          try {
            await store.saveEvent(target.id, resource);
            imported += events.length;
            for (const e of events) known.add(e.uid);
          } catch {
            // A resource the agent refused moves its events from imported to skipped.
            skipped += events.length;
          }
        }
      }
      if (imported === 0 && notCalendar === picked.length) {
        setFiles({ busy: false, result: { kind: 'error', reason: 'notCalendar' } });
        return;
      }
      await agenda.reload();
      setFiles({ busy: false, result: { kind: 'imported', imported, skipped } });
    },
    'agenda.file.export': async (el) => {
      if (!deps.saveFile || files().busy) return;
      const calendar = chosenCalendar(el, 'agendaExportFile', false);
      if (!calendar) return;
      setFiles({ busy: true, result: null });
      try {
        const events = await store.events(calendar.id);
        const text = exportCalendar(events, { name: calendar.displayName.trim() });
        const saved = await deps.saveFile({ name: exportFileName(calendar.displayName), type: 'text/calendar', bytes: new TextEncoder().encode(text) });
        setFiles({ busy: false, result: saved ? { kind: 'exported', count: events.length } : null });
      } catch {
        setFiles({ busy: false, result: { kind: 'error', reason: 'write' } });
      }
    },
  };

  return {
    actions,
    load() {
      const group = deps.readGroup() ?? {};
      accounts = readAccounts(group['caldav']);
      subscriptions = readSubscriptions(group['subscriptions']);
      agenda.patch({
        caldav: { form: null, found: [], status: null, error: null, outcome: null, accounts: display() },
        subscriptions: { list: subscriptions, form: null, busy: null, error: null, outcome: null },
        icsFile: { canImport: Boolean(deps.pickFiles), canExport: Boolean(deps.saveFile), busy: false, result: null },
      });
    },
    accountFor(calendar) {
      const a = accounts.find((x) => x.calendarId === calendar.id);
      return a ? { calendarUrl: a.calendarUrl, credentialsSecretRef: a.credentialsSecretRef } : null;
    },
    freeBusy({ organizer, attendees, from, to }) {
      const first = accounts[0];
      if (!first) return null;
      return (async (): Promise<FreeBusyAnswer[]> => {
        const r = await call('calendarCalDavFreeBusy', { serverUrl: first.serverUrl, credentialsSecretRef: first.credentialsSecretRef, organizer, attendees, from: String(from), to: String(to) });
        return (Array.isArray(r) ? r : []).flatMap((x): FreeBusyAnswer[] => {
          const o = x as Record<string, unknown>;
          if (typeof o['email'] !== 'string') return [];
          const busy = (Array.isArray(o['busy']) ? o['busy'] : []).flatMap((b) => {
            const i = b as Record<string, unknown>;
            return typeof i['start'] === 'number' && typeof i['end'] === 'number' ? [{ start: i['start'], end: i['end'] }] : [];
          });
          return [{ email: o['email'].toLowerCase(), status: typeof o['status'] === 'string' ? o['status'] : 'ok', busy }];
        });
      })();
    },
    backgroundSync: () => sync(false),
    async connectServer(serverUrl, ref) {
      try {
        const found = await discover(serverUrl, ref);
        if (found.length === 0) return 'none';
        const fresh = found.filter((f) => !connected(f.url));
        if (fresh.length === 0) return 'already';
        pending = ref;
        for (const f of fresh) {
          try {
            await choose(serverUrl, f, ref);
          } catch {
            // The others are still tried.
          }
        }
        pending = null;
        await agenda.reload();
        return fresh.some((f) => connected(f.url)) ? 'connected' : 'failed';
      } catch {
        pending = null;
        return 'failed';
      }
    },
    holdsSecret,
  };
}
