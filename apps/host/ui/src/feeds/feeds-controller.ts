// The feeds controller: followed feeds, the entries of the selected one and the entry being read,
// one operation at a time, the background refresh, and OPML import and export. Fetching and
// parsing feeds is the agent's work. No document.
import type { AgentCall } from '../agent/call';
import type { ActionTable, Controller, ElementRef } from '../core/contract';
import { createModelStore } from '../core/store';
import { entryBody } from './entry-body';
import { acceptedFeedAddress, openableLink, readEntry, readFeed, type FeedEntry, type FeedRecord } from './feed-model';

export const MAX_OPML_BYTES = 2 * 1024 * 1024;
export const FEEDS_FIRST_REFRESH_MS = 60_000;
export const FEEDS_REFRESH_EVERY_MS = 15 * 60_000;

export type FeedNoticeKind = 'added' | 'duplicate' | 'error' | 'exported' | 'imported' | 'refreshed' | 'removed';

export interface OpenEntry {
  entry: FeedEntry;
  html: string;
  blockedCount: number;
  trackers: number;
  allowRemoteContent: boolean;
  darkBody: boolean;
}

export interface FeedsModel {
  feeds: FeedRecord[];
  entries: FeedEntry[];
  unread: Readonly<Record<string, number>>;
  selectedFeedId: string | null;
  open: OpenEntry | null;
  notice: { kind: FeedNoticeKind; count?: number; skipped?: number; rejected?: number } | null;
  confirm: 'removeFeed' | null;
  addUrl: string;
  addInvalid: boolean;
  pending: boolean;
  canImport: boolean;
  canExport: boolean;
}

export interface PickedFile {
  filename: string;
  data: Uint8Array;
}

export interface FeedsDeps {
  call: AgentCall;
  /** The settings group `views` as read, and patches of it (the last opened feed and entry). */
  readViews: () => Readonly<Record<string, unknown>> | undefined;
  writeViews: (patch: Readonly<Record<string, unknown>>) => Promise<void>;
  pickFiles?: ((accept: string) => Promise<PickedFile[]>) | null;
  saveFile?: ((file: { name: string; type: string; bytes: Uint8Array }) => Promise<boolean>) | null;
  openLink: (url: string) => Promise<void>;
  darkBody: () => boolean;
}

export interface FeedsController extends Controller<FeedsModel> {
  /** Starts the background refresh; answers its stop. */
  start(timers?: { set: typeof setTimeout; clear: typeof clearTimeout }): () => void;
  refreshAppearance(): void;
  /** The unread entries of every feed. */
  unreadTotal(): number;
  /** Keeps what is typed in the add form, so that a redraw shows it rather than an empty field. */
  typeAddress(text: string): void;
}

export function createFeedsController(deps: FeedsDeps): FeedsController {
  const { call } = deps;
  const store = createModelStore<FeedsModel>({
    feeds: [], entries: [], unread: {}, selectedFeedId: null, open: null, notice: null, confirm: null, addUrl: '', addInvalid: false,
    pending: false, canImport: Boolean(deps.pickFiles), canExport: Boolean(deps.saveFile),
  });
  const get = store.get;
  const set = (change: Partial<FeedsModel>): void => store.set({ ...get(), ...change });
  let firstLoad = true;

  const show = (entry: FeedEntry, allowRemoteContent: boolean): OpenEntry => {
    const darkBody = deps.darkBody();
    const body = entryBody(entry.contentHtml, { allowRemoteContent, dark: darkBody });
    return { entry, html: body.document, blockedCount: body.blockedCount, trackers: body.trackers, allowRemoteContent, darkBody };
  };

  const reload = async (selected?: string | null): Promise<void> => {
    const feeds = (await call('feedList', {}) as unknown[] ?? []).flatMap((f) => readFeed(f) ?? []);
    const wanted = selected === undefined ? get().selectedFeedId : selected;
    const selectedFeedId = wanted !== null && feeds.some((f) => f.id === wanted) ? wanted : null;
    const entries = selectedFeedId ? ((await call('feedEntryList', { feedId: selectedFeedId })) as unknown[] ?? []).flatMap((e) => readEntry(e, selectedFeedId) ?? []) : [];
    const counts = (await call('feedUnreadCounts', {})) as Record<string, unknown> | null;
    const unread = Object.fromEntries(Object.entries(counts ?? {}).filter(([, n]) => typeof n === 'number' && Number.isFinite(n))) as Record<string, number>;
    const open = get().open;
    const again = open ? entries.find((e) => e.id === open.entry.id) : undefined;
    set({ feeds, entries, unread, selectedFeedId, open: again ? show(again, open!.allowRemoteContent) : null, canExport: Boolean(deps.saveFile) && feeds.length > 0 });
  };

  /** Runs one operation: ignored while another is pending; a failure ends with the notice "error". */
  const operate = async (work: () => Promise<void>): Promise<void> => {
    if (get().pending) return;
    set({ pending: true });
    try {
      await work();
      set({ pending: false });
    } catch {
      set({ pending: false, notice: { kind: 'error' } });
    }
  };

  const firstLoadWork = async (): Promise<void> => {
    const views = deps.readViews() ?? {};
    const lastFeed = typeof views['feedId'] === 'string' ? views['feedId'] : null;
    const lastEntry = typeof views['feedEntryId'] === 'string' ? views['feedEntryId'] : null;
    await reload(lastFeed);
    if (get().selectedFeedId === null) {
      const withUnread = get().feeds.find((f) => (get().unread[f.id] ?? 0) > 0);
      if (withUnread) await reload(withUnread.id);
      return;
    }
    const entry = lastEntry ? get().entries.find((e) => e.id === lastEntry) : undefined;
    if (entry) set({ open: show(entry, false) });
  };

  const storeLast = (patch: Record<string, unknown>): void => void deps.writeViews(patch).catch(() => undefined);
  const entryOf = (el: ElementRef): FeedEntry | undefined => get().entries.find((e) => e.id === el.getAttribute('data-entry-id'));

  const mark = (entry: FeedEntry, change: { unread?: boolean; flagged?: boolean }): Promise<void> =>
    operate(async () => {
      await call('feedEntryMark', { feedId: entry.feedId, entryId: entry.id, ...change });
      await reload();
    });

  const actions: ActionTable = {
    feedsAdd: (el) => {
      const typed = el.getFormFieldValue('url');
      const url = acceptedFeedAddress(typeof typed === 'string' ? typed : '');
      if (!url) {
        set({ addUrl: typeof typed === 'string' ? typed : '', addInvalid: true });
        return;
      }
      return operate(async () => {
        const before = new Set(get().feeds.map((f) => f.id));
        let answer: unknown;
        try {
          answer = await call('feedAdd', { url });
        } catch (error) {
          // The agent names a refused address by its error's name; anything else is a failure.
          if (!/InvalidFeedUrlError/.test(error instanceof Error ? `${error.name} ${error.message}` : String(error))) throw error;
          set({ addUrl: url, addInvalid: true });
          return;
        }
        const added = readFeed(answer);
        if (!added) throw new Error('flux refusé');
        const duplicate = before.has(added.id) || get().feeds.some((f) => f.url === added.url);
        if (!duplicate) {
          try {
            await call('feedRefresh', { feedId: added.id });
          } catch {
            // The feed is followed; its entries come with the next refresh.
          }
        }
        storeLast({ feedId: added.id, feedEntryId: null });
        set({ addUrl: '', addInvalid: false, open: null, confirm: null });
        await reload(added.id);
        set({ notice: { kind: duplicate ? 'duplicate' : 'added' } });
      });
    },
    'feeds.select': (el) => {
      const id = el.getAttribute('data-feed-id');
      if (!id) return;
      storeLast({ feedId: id, feedEntryId: null });
      set({ open: null, confirm: null, notice: null });
      return operate(() => reload(id));
    },
    'feeds.list': () => set({ selectedFeedId: null, entries: [], open: null, confirm: null }),
    'feeds.open': (el) => {
      const entry = entryOf(el);
      if (!entry) return;
      storeLast({ feedId: entry.feedId, feedEntryId: entry.id });
      set({ open: show(entry, false) });
      if (entry.unread) return mark(entry, { unread: false });
    },
    'feeds.closeEntry': () => set({ open: null }),
    'feeds.toggleUnread': (el) => {
      const entry = entryOf(el);
      if (entry) return mark(entry, { unread: !entry.unread });
    },
    'feeds.toggleFlag': (el) => {
      const entry = entryOf(el);
      if (entry) return mark(entry, { flagged: !entry.flagged });
    },
    'feeds.showRemote': (el) => {
      const entry = entryOf(el);
      if (entry && get().open?.entry.id === entry.id) set({ open: show(entry, true) });
    },
    'feeds.openOriginal': async (el) => {
      const link = openableLink(entryOf(el)?.link ?? null);
      if (link) await deps.openLink(link).catch(() => undefined);
    },
    'feeds.refresh': () => {
      const feedId = get().selectedFeedId;
      if (!feedId) return;
      return operate(async () => {
        const r = (await call('feedRefresh', { feedId })) as { added?: unknown } | null;
        await reload();
        set({ notice: { kind: 'refreshed', count: typeof r?.added === 'number' ? r.added : 0 } });
      });
    },
    'feeds.refreshAll': () =>
      operate(async () => {
        const r = (await call('feedRefreshAll', {})) as Array<{ added?: unknown }> | null;
        const count = (Array.isArray(r) ? r : []).reduce((sum, x) => sum + (typeof x?.added === 'number' ? x.added : 0), 0);
        await reload();
        set({ notice: { kind: 'refreshed', count } });
      }),
    'feeds.remove': () => {
      if (get().selectedFeedId) set({ confirm: 'removeFeed' });
    },
    'feeds.cancelRemove': () => set({ confirm: null }),
    'feeds.confirmRemove': () => {
      const id = get().selectedFeedId;
      if (!id) return;
      return operate(async () => {
        await call('feedRemove', { id });
        set({ confirm: null, open: null });
        storeLast({ feedId: null, feedEntryId: null });
        await reload(null);
        set({ notice: { kind: 'removed' } });
      });
    },
    'feeds.import': () => {
      const pick = deps.pickFiles;
      if (!pick) return;
      return operate(async () => {
        const [file] = await pick('.opml,.xml,text/x-opml,text/xml');
        if (!file) return;
        if (file.data.byteLength > MAX_OPML_BYTES) {
          set({ notice: { kind: 'error' } });
          return;
        }
        const r = (await call('feedOpmlImport', { document: new TextDecoder().decode(file.data) })) as Record<string, unknown> | null;
        const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
        const rejected = Array.isArray(r?.['rejected']) ? (r!['rejected'] as unknown[]).length : num(r?.['rejected']);
        await reload();
        set({ notice: { kind: 'imported', count: num(r?.['added']), skipped: num(r?.['skipped']), rejected } });
      });
    },
    'feeds.export': () => {
      const save = deps.saveFile;
      if (!save || get().feeds.length === 0) return;
      return operate(async () => {
        const text = await call('feedOpmlExport', {});
        if (typeof text !== 'string') throw new Error('export illisible');
        if (await save({ name: 'feeds.opml', type: 'text/x-opml', bytes: new TextEncoder().encode(text) })) set({ notice: { kind: 'exported' } });
      });
    },
  };

  return {
    getModel: get,
    subscribe: store.subscribe,
    actions,
    load() {
      const work = firstLoad ? firstLoadWork : () => reload();
      firstLoad = false;
      return operate(work);
    },
    // The platform's timers are called as plain functions: the engine refuses them on another object.
    start(timers = { set: ((fn: () => void, ms: number) => setTimeout(fn, ms)) as typeof setTimeout, clear: ((id: ReturnType<typeof setTimeout>) => clearTimeout(id)) as typeof clearTimeout }) {
      let timer: ReturnType<typeof setTimeout> | null = null;
      let stopped = false;
      const run = async (): Promise<void> => {
        try {
          if (!get().pending) {
            const r = (await call('feedRefreshAll', {})) as Array<Record<string, unknown>> | null;
            const changed = (Array.isArray(r) ? r : []).some((x) => ['added', 'updated', 'purged'].some((k) => typeof x?.[k] === 'number' && (x[k] as number) > 0));
            if (changed && !get().pending) await reload();
          }
        } catch {
          // A background refresh that failed is tried again at the next turn.
        }
        if (!stopped) timer = timers.set(() => void run(), FEEDS_REFRESH_EVERY_MS);
      };
      timer = timers.set(() => void run(), FEEDS_FIRST_REFRESH_MS);
      return () => {
        stopped = true;
        if (timer !== null) timers.clear(timer);
      };
    },
    refreshAppearance() {
      const open = get().open;
      if (open && open.darkBody !== deps.darkBody()) set({ open: show(open.entry, open.allowRemoteContent) });
    },
    typeAddress(text) {
      if (text !== get().addUrl) set({ addUrl: text, addInvalid: false });
    },
    unreadTotal() {
      const known = new Set(get().feeds.map((f) => f.id));
      return Object.entries(get().unread).reduce((sum, [id, n]) => sum + (known.has(id) ? Math.max(0, n) : 0), 0);
    },
  };
}
