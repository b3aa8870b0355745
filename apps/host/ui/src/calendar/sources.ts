// Where calendars come from: CalDAV servers synchronised by the agent, published calendars copied
// read-only, and iCalendar files imported and exported. Credentials go straight to the agent's
// secret store; only references are kept. No document.
import type { AgentCall } from '../agent/call';
import type { SecretStore } from '../agent/secrets';
import type { ActionTable, ElementRef } from '../core/contract';
import type { AgendaController } from './agenda-controller';
import type { FreeBusyAnswer, FreeBusyService } from './event-editor';
import { exportCalendar, importCalendar, parseEvents } from './events';
import { createDavCollections, emptyCalDavSection, type CalDavSection, type ConnectOutcome } from './dav-collections';
import type { DavTarget } from './items';
import { pageIdentifier } from './itip';
import { isCalendarColor, type CalendarInfo, type CalendarStore } from './store';

export { isServerAddress, type CalDavAccount, type CalDavSection, type FoundCalendar, type SyncCounts } from './dav-collections';

export interface IcsSubscription {
  calendarId: string;
  url: string;
  displayName?: string;
  lastRefreshAt?: string;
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
  /** Whether another area still holds a credentials reference (task lists, the address book). */
  heldElsewhere?: (ref: string) => boolean;
  now?: () => number;
}

export interface CalendarSources {
  actions: ActionTable;
  /** Reads the stored accounts and subscriptions into the model. */
  load(): void;
  accountFor(calendar: CalendarInfo): DavTarget | null;
  freeBusy: FreeBusyService;
  backgroundSync(): Promise<void>;
  connectServer(serverUrl: string, credentialsSecretRef: string): Promise<ConnectOutcome>;
  /** True when a reference is held by an account or is the pending one. */
  holdsSecret(ref: string): boolean;
}

export function createCalendarSources(deps: SourcesDeps): CalendarSources {
  const { agenda, call, store, secrets } = deps;
  const now = deps.now ?? Date.now;
  let subscriptions: IcsSubscription[] = [];
  const dav = createDavCollections({
    call, secrets, methods: { discover: 'calendarCalDavDiscover', sync: 'calendarCalDavSync' }, idPrefix: 'calendar', actionPrefix: 'agenda', form: 'caldavServer',
    collections: () => agenda.getModel().calendars,
    saveCollection: (c) => store.save(c),
    section: () => (agenda.getModel().caldav as CalDavSection | null) ?? emptyCalDavSection(),
    setSection: (caldav) => agenda.patch({ caldav }),
    reload: () => agenda.reload(),
    readAccounts: () => deps.readGroup()?.['caldav'],
    writeAccounts: (caldav) => deps.writeGroup({ caldav }),
    ...(deps.heldElsewhere ? { heldElsewhere: deps.heldElsewhere } : {}),
    now,
  });

  const subs = (): SubscriptionsSection => agenda.getModel().subscriptions as SubscriptionsSection;
  const files = (): IcsFileSection => agenda.getModel().icsFile as IcsFileSection;
  const setSubs = (change: Partial<SubscriptionsSection>): void => agenda.patch({ subscriptions: { ...subs(), ...change, list: subscriptions } });
  const setFiles = (change: Partial<IcsFileSection>): void => agenda.patch({ icsFile: { ...files(), ...change } });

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
    ...dav.actions,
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
      dav.load();
      subscriptions = readSubscriptions(group['subscriptions']);
      agenda.patch({
        subscriptions: { list: subscriptions, form: null, busy: null, error: null, outcome: null },
        icsFile: { canImport: Boolean(deps.pickFiles), canExport: Boolean(deps.saveFile), busy: false, result: null },
      });
    },
    accountFor: (calendar) => dav.accountFor(calendar),
    freeBusy({ organizer, attendees, from, to }) {
      const first = dav.accounts()[0];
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
    backgroundSync: () => dav.backgroundSync(),
    connectServer: (serverUrl, ref) => dav.connectServer(serverUrl, ref),
    holdsSecret: (ref) => dav.holdsSecret(ref),
  };
}
