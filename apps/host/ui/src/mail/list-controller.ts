// The message list's controller: the display state (sort and toggles saved in the settings,
// filters, tabs, the 200-row window, selection and checked rows, the rendered slice) over the
// current listing, recomputed through the list model. It never touches the document.
import type { ActionTable, Controller, ElementRef, EventRef } from '../core/contract';
import { createModelStore } from '../core/store';
import type { SettingsChange } from '../settings/service';
import type { SettingsRecord } from '../settings/record';
import {
  DEFAULT_SORT, isQuickFilter, readJunkModel, readListSort, readMuted, readPinnedMessages, readScreenerDecisions, readSenderCategories,
  readVipSenders, recomputeList, SORT_FIELDS, type CategoryTab, type FocusTab, type JunkModel, type ListedMessage, type ListResult,
  type ListSort, type QuickFilter, type ScreenerDestination, type SortField, unifiedId, warmRows,
} from './list';
import { isTriageCategory, type TriageCategory } from '../assistant/triage';
import { isBuiltInLabel, isValidKeyword, readCustomTags, type CustomTag } from './tags';
import { listEntries, type Entry } from './list-view/entries';
import type { DeleteConfirmation, MessageListModel, MessageListOptions, SelectionModel, Viewport } from './list-view/model';
import type { MessageListItem } from './list';
import { WARM_SLICE } from './screen/loading';

export const LIST_WINDOW = 200;
export const LIST_MORE = 500;
/** Entries rendered beyond the visible ones on each side, and the margin that asks for more. */
export const OVERSCAN = 20;
const MARGIN = 5;
const INITIAL_VIEWPORT = 60;

export interface ListingInput {
  messages: readonly ListedMessage[];
  title: string;
  unified: boolean;
  /** The open folder is the inbox (or the unified inbox in its inbox role). */
  inbox: boolean;
  /** The open folder's path (a change of folder resets the display state). */
  folder?: string;
  junkFolder?: boolean;
  ownAddresses?: readonly string[];
  contactAddresses?: readonly string[] | null;
  isOutgoing?: (summary: ListedMessage) => boolean;
}

export interface ListSettingsPort {
  getSettings(): Promise<SettingsRecord>;
  updateSettings(change: SettingsChange): Promise<SettingsRecord>;
}

export interface ListControllerDeps {
  settings?: ListSettingsPort | null;
  locale: () => string;
  now?: () => number;
  /** Told when a row is selected: the row id and its newest member. */
  onOpen?: (rowId: string, messageId: string) => void;
}

export interface ListPaneModel {
  title: string;
  unified: boolean;
  list: MessageListModel;
}

/** What the layout measures: the list's top inside the scroller, the visible height and the entry heights. */
export interface ViewportMetrics {
  /** Pixels of the grid scrolled above the scroller's top (negative while the grid starts lower). */
  offset: number;
  height: number;
  rowPx: number;
  headPx: number;
}

export type MoveKey = 'ArrowDown' | 'ArrowUp' | 'Home' | 'End' | 'PageDown' | 'PageUp';

/** What the mail screen adds to the list's model: the ids moving away, the capabilities and the states of its commands. */
export interface ListDecorations {
  moving: ReadonlySet<string>;
  selection: Omit<SelectionModel, 'checkedIds'>;
  deleteConfirmation: DeleteConfirmation | null;
  draggable: boolean;
  canSetFlags: boolean;
  emptyFolder: MessageListOptions['emptyFolder'];
  checkMail: MessageListOptions['checkMail'];
  workOffline: MessageListOptions['workOffline'];
  markAllRead: MessageListOptions['markAllRead'];
}

/** The list options a part of the screen keeps. */
export type PartOptions = Pick<MessageListOptions, 'cleanUpFolder'>;

export const NO_DECORATIONS: ListDecorations = {
  moving: new Set(),
  selection: { moveTargets: [], recentMoveFolders: [], canArchive: false, junk: null, canTag: false, quickSteps: [], pending: false, pendingOperation: null, error: false },
  deleteConfirmation: null,
  draggable: false,
  canSetFlags: true,
  emptyFolder: null,
  checkMail: null,
  workOffline: null,
  markAllRead: null,
};

/** The display filters in force. */
export interface ListFilters {
  filter: QuickFilter;
  tagFilter: string | null;
  categoryTab: CategoryTab;
  focusTab: FocusTab;
}

export interface ListController extends Controller<ListPaneModel> {
  setListing(listing: ListingInput): void;
  applySettings(settings: SettingsRecord): void;
  /** Reports what is visible; the rendered slice follows when it nears an edge. */
  setViewport(metrics: ViewportMetrics): void;
  /** Moves the selection by a key from a row; answers the new row and where its entry lies, or null. */
  move(fromId: string | null, key: MoveKey, metrics?: ViewportMetrics): { id: string; top: number; bottom: number } | null;
  /** Resolves once queued settings writes have finished. */
  settled(): Promise<void>;
  /** Sets what the mail screen adds to the model. */
  decorate(decorations: ListDecorations): void;
  /** Sets what a part of the screen adds to the model (the folder clean-up). */
  addOptions(options: PartOptions): void;
  /** Every row after tabs and filters, in display order (beyond the shown window too). */
  rows(): readonly MessageListItem[];
  /** The checked rows, in display order. */
  checkedRows(): readonly MessageListItem[];
  clearChecked(): void;
  selectedId(): string | null;
  /** Selects a row and opens it (`quiet`: selects only, the caller opens); false when it is not listed. */
  select(id: string, quiet?: boolean): boolean;
  /** Forgets the selection without opening anything. */
  unselect(): void;
  /** The row after (or before) a row in display order, or null. */
  neighbour(id: string, direction: 'next' | 'previous'): string | null;
  filters(): ListFilters;
  /** Prepares the rows of a large listing in slices of 1000, yielding between slices. */
  warm(messages: readonly ListedMessage[], pause?: () => Promise<void>): Promise<void>;
}

interface State {
  sort: ListSort;
  groupThreads: boolean;
  splitInbox: boolean;
  groupByDate: boolean;
  screenerOn: boolean;
  filter: QuickFilter;
  tagFilter: string | null;
  categoryTab: CategoryTab;
  focusTab: FocusTab;
  window: number;
  selectedId: string | null;
  checked: Set<string>;
  pivot: string | null;
  viewport: Viewport;
}

function readWeekStart(raw: unknown): number {
  if (typeof raw === 'number' && Number.isInteger(raw) && raw >= 0 && raw <= 6) return raw;
  const names = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'];
  const at = typeof raw === 'string' ? names.indexOf(raw.toLowerCase()) : -1;
  return at >= 0 ? at : 1;
}

export function createListController(deps: ListControllerDeps): ListController {
  const now = deps.now ?? (() => Date.now());
  let listing: ListingInput | null = null;
  let personal = {
    vip: [] as string[], pinned: [] as string[], muted: [] as string[], categories: {} as Record<string, TriageCategory>,
    decisions: {} as Record<string, ScreenerDestination>, junk: null as JunkModel | null, tags: [] as CustomTag[], weekStart: 1,
  };
  const state: State = {
    sort: DEFAULT_SORT, groupThreads: false, splitInbox: false, groupByDate: true, screenerOn: false,
    filter: 'all', tagFilter: null, categoryTab: 'all', focusTab: 'all', window: LIST_WINDOW,
    selectedId: null, checked: new Set(), pivot: null, viewport: { start: 0, end: INITIAL_VIEWPORT },
  };
  let result: ListResult | null = null;
  let decorations: ListDecorations = NO_DECORATIONS;
  let partOptions: PartOptions = {};
  let entries: Entry[] = [];
  let writes: Promise<unknown> = Promise.resolve();
  // The first row of the rendered slice: when rows arrive above it, the slice follows it.
  let anchor: string | null = null;

  function recompute(): void {
    if (!listing) {
      result = null;
      return;
    }
    result = recomputeList({
      summaries: listing.messages,
      moving: decorations.moving,
      sort: state.sort,
      groupThreads: state.groupThreads,
      groupCategories: state.splitInbox,
      filter: state.filter,
      tagFilter: state.tagFilter,
      categoryTab: state.categoryTab,
      focusTab: state.focusTab,
      selectedId: state.selectedId,
      checkedIds: state.checked,
      searchActive: false,
      inbox: listing.inbox,
      junkFolder: listing.junkFolder === true,
      unified: listing.unified,
      screenerOn: state.screenerOn,
      screenerDecisions: personal.decisions,
      senderCategories: personal.categories,
      junkModel: personal.junk,
      muted: personal.muted,
      vipSenders: personal.vip,
      pinnedMessages: personal.pinned,
      ownAddresses: listing.ownAddresses ?? [],
      contactAddresses: listing.contactAddresses ?? null,
      isOutgoing: listing.isOutgoing ?? (() => false),
      now: new Date(now()),
      weekStart: personal.weekStart,
      locale: deps.locale(),
    });
    state.checked = result.checkedIds;
  }

  // The window last cut, so that redraws of an unchanged list hand the view the same rows.
  let cut: { rows: ListResult['rows']; size: number; items: ListResult['rows'] } | null = null;
  function windowed(rows: ListResult['rows']): ListResult['rows'] {
    let size = state.window;
    if (state.selectedId) {
      const at = rows.findIndex((r) => r.id === state.selectedId);
      if (at >= size) size = at + 1;
    }
    size = Math.min(size, rows.length);
    if (cut && cut.rows === rows && cut.size === size) return cut.items;
    const items = rows.length > size ? rows.slice(0, size) : rows;
    cut = { rows, size, items };
    return items;
  }

  function build(): MessageListModel {
    const r = result;
    const rows = r ? r.rows : [];
    const items = windowed(rows);
    const dateSections = (state.sort.field === 'date' || state.sort.field === 'flagDue') && state.groupByDate && !(state.splitInbox && state.categoryTab === 'all');
    const categoryUnread = r?.categoryUnread ?? ({ all: 0, primary: 0, social: 0, promotions: 0, newsletters: 0, transactions: 0, updates: 0 } as Record<CategoryTab, number>);
    return {
      items,
      sort: state.sort,
      options: {
        moreCount: rows.length - items.length,
        loading: listing === null,
        groupThreads: state.groupThreads,
        groupCategories: state.splitInbox,
        groupByDate: state.groupByDate,
        dateSections,
        categoryTabs: { active: state.categoryTab, unread: categoryUnread },
        ...(r?.focusTabs ? { focusTabs: { active: state.focusTab, unread: r.focusTabs.unread } } : {}),
        selectedId: state.selectedId,
        deleteConfirmation: decorations.deleteConfirmation,
        hasActiveSearch: false,
        searching: false,
        filter: r?.filter ?? state.filter,
        ...(decorations.canSetFlags ? { tagFilter: { active: state.tagFilter } } : {}),
        customTags: personal.tags,
        showAccount: listing?.unified === true,
        draggable: decorations.draggable,
        emptyFolder: decorations.emptyFolder,
        checkMail: decorations.checkMail,
        workOffline: decorations.workOffline,
        markAllRead: decorations.markAllRead,
        ...partOptions,
        ...(r?.screenerApplies ? { screener: { pending: r.screenerPending } } : {}),
        contactsFilter: r?.contactsFilter ?? false,
        junkFilter: r?.junkApplies ?? false,
        focusFilter: r?.focusFilter ?? false,
        completeFilter: r?.completeFilter ?? false,
        overdueFilter: r?.overdueFilter ?? false,
        dueTodayFilter: r?.dueTodayFilter ?? false,
        dueThisWeekFilter: r?.dueThisWeekFilter ?? false,
        startedFilter: r?.startedFilter ?? false,
        dueSort: r?.dueSort ?? false,
        weekStart: personal.weekStart,
        standaloneQuickSteps: [],
        selection: { ...decorations.selection, checkedIds: [...state.checked] },
        now: now(),
        viewport: state.viewport,
        total: rows.length,
      },
    };
  }

  function follow(): void {
    // Keep the slice on the row it started with when rows were added or removed above it.
    if (anchor === null) return;
    const at = entries.findIndex((e) => e.kind === 'row' && e.row.id === anchor);
    if (at < 0) return;
    const shift = at - state.viewport.start;
    if (shift !== 0) state.viewport = { start: at, end: state.viewport.end + shift };
  }

  function publish(): void {
    const list = build();
    entries = listEntries(list, deps.locale());
    follow();
    list.options.viewport = state.viewport;
    const first = entries[state.viewport.start];
    anchor = first?.kind === 'row' ? first.row.id : null;
    store.set({ title: listing?.title ?? '', unified: listing?.unified ?? false, list });
  }

  const update = (): void => {
    recompute();
    publish();
  };

  const save = (): void => {
    if (!deps.settings) return;
    const sorting = { groupThreads: state.groupThreads, splitInbox: state.splitInbox, groupByDate: state.groupByDate, listSort: { ...state.sort } };
    const settingsPort = deps.settings;
    writes = writes.then(() => settingsPort.updateSettings({ sorting })).catch(() => undefined);
  };

  function applySettings(record: SettingsRecord): void {
    const sorting = (record['sorting'] ?? {}) as Record<string, unknown>;
    state.sort = readListSort(sorting['listSort']);
    state.groupThreads = sorting['groupThreads'] === true;
    state.splitInbox = sorting['splitInbox'] === true;
    state.groupByDate = sorting['groupByDate'] !== false;
    state.screenerOn = sorting['screener'] === true;
    const junk = record['junk'] as Record<string, unknown> | undefined;
    personal = {
      vip: readVipSenders(sorting['vipSenders']),
      pinned: readPinnedMessages(sorting['pinnedMessages']),
      muted: readMuted((record['conversations'] as Record<string, unknown> | undefined)?.['muted']),
      categories: readSenderCategories(sorting['senderCategories']),
      decisions: readScreenerDecisions(sorting['screenerDecisions']),
      junk: junk && junk['adaptive'] !== false && junk['model'] !== undefined ? readJunkModel(junk['model']) : null,
      tags: readCustomTags((record['tags'] as Record<string, unknown> | undefined)?.['custom']),
      weekStart: readWeekStart((record['calendar'] as Record<string, unknown> | undefined)?.['weekStart']),
    };
    if (state.tagFilter && !knownTag(state.tagFilter)) state.tagFilter = null;
    update();
  }

  const knownTag = (keyword: string): boolean =>
    isValidKeyword(keyword) && (isBuiltInLabel(keyword) || personal.tags.some((t) => t.keyword.toLowerCase() === keyword.toLowerCase()));

  const order = (): string[] => entries.flatMap((e) => (e.kind === 'row' ? [e.row.id] : []));
  const allRows = (): ListResult['rows'] => result?.rows ?? [];

  function select(id: string, event: EventRef | null, extend: { pivot: string } | null): void {
    const ids = allRows().map((r) => r.id);
    if (!ids.includes(id)) return;
    if (extend) {
      const a = ids.indexOf(extend.pivot);
      const b = ids.indexOf(id);
      if (a >= 0) {
        const [lo, hi] = a < b ? [a, b] : [b, a];
        state.checked = new Set(ids.slice(lo, hi + 1));
        state.pivot = extend.pivot;
      }
    } else if (event && (event.shiftKey || event.ctrlKey || event.metaKey)) {
      if (state.checked.size === 0 && state.selectedId && ids.includes(state.selectedId)) {
        state.checked = new Set([state.selectedId]);
        state.pivot = state.selectedId;
      }
      const on = !state.checked.has(id);
      const next = new Set(state.checked);
      if (event.shiftKey && state.pivot && ids.includes(state.pivot)) {
        const a = ids.indexOf(state.pivot);
        const b = ids.indexOf(id);
        const [lo, hi] = a < b ? [a, b] : [b, a];
        for (const x of ids.slice(lo, hi + 1)) {
          if (on) next.add(x);
          else next.delete(x);
        }
      } else {
        if (on) next.add(id);
        else next.delete(id);
        state.pivot = id;
      }
      state.checked = next;
    } else {
      state.selectedId = id;
      state.pivot = id;
      // The window keeps a row selected further down, so moving back up does not shrink it.
      const at = ids.indexOf(id);
      if (at >= state.window) state.window = at + 1;
      const row = allRows().find((r) => r.id === id);
      if (row) deps.onOpen?.(row.id, row.messageIds[row.messageIds.length - 1]!);
    }
    update();
  }

  const setFilter = (filter: QuickFilter): void => {
    if (filter === state.filter && !(filter === 'all' && state.tagFilter)) return;
    state.filter = filter;
    if (filter === 'all') state.tagFilter = null;
    update();
  };

  const attr = (el: ElementRef, name: string): string => el.getAttribute(name) ?? '';

  const actions: ActionTable = {
    'messageList.sort': (el) => {
      const field = attr(el, 'data-field');
      if (!(SORT_FIELDS as readonly string[]).includes(field)) return;
      state.sort = { ...state.sort, field: field as SortField };
      save();
      update();
    },
    'messageList.toggleDirection': () => {
      state.sort = { ...state.sort, direction: state.sort.direction === 'asc' ? 'desc' : 'asc' };
      save();
      update();
    },
    'messageList.toggleThreads': () => {
      state.groupThreads = !state.groupThreads;
      save();
      update();
    },
    'messageList.toggleCategories': () => {
      state.splitInbox = !state.splitInbox;
      state.categoryTab = 'all';
      save();
      update();
    },
    'messageList.toggleDateGroups': () => {
      state.groupByDate = !state.groupByDate;
      save();
      update();
    },
    'messageList.filter': (el) => {
      const f = attr(el, 'data-filter');
      if (isQuickFilter(f)) setFilter(f);
    },
    'messageList.filterTag': (el) => {
      const tag = attr(el, 'data-tag');
      if (!knownTag(tag)) return;
      const key = isBuiltInLabel(tag) ? tag.toLowerCase() : tag;
      state.tagFilter = state.tagFilter?.toLowerCase() === key.toLowerCase() ? null : key;
      update();
    },
    'messageList.category': (el) => {
      const c = attr(el, 'data-category');
      if (!state.splitInbox || !(c === 'all' || isTriageCategory(c))) return;
      state.categoryTab = c as CategoryTab;
      update();
    },
    'messageList.focus': (el) => {
      const f = attr(el, 'data-focus');
      if (!store.get().list.options.focusTabs || !(f === 'all' || f === 'primary' || f === 'others')) return;
      state.focusTab = f;
      update();
    },
    'messageList.showMore': () => {
      state.window = Math.max(state.window, store.get().list.items.length) + LIST_MORE;
      publish();
    },
    'message.select': (el, event) => {
      const id = attr(el, 'data-message-id');
      const extend = attr(el, 'data-extend') === 'range' ? { pivot: attr(el, 'data-extend-pivot') } : null;
      if (id) select(id, event, extend);
    },
    'messageList.toggleChecked': (el) => {
      const id = attr(el, 'data-message-id');
      if (!allRows().some((r) => r.id === id)) return;
      const next = new Set(state.checked);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      state.checked = next;
      state.pivot = id;
      publish();
    },
    'messageList.toggleCheckAll': () => {
      const ids = allRows().map((r) => r.id);
      state.checked = ids.length > 0 && ids.every((id) => state.checked.has(id)) ? new Set() : new Set(ids);
      publish();
    },
    'messageList.clearChecked': () => {
      state.checked = new Set();
      publish();
    },
  };

  function setViewport(m: ViewportMetrics): void {
    if (!(m.rowPx > 0) || entries.length === 0) return;
    const head = m.headPx > 0 ? m.headPx : m.rowPx;
    let y = 0;
    let first = -1;
    let last = entries.length - 1;
    const seenFrom = Math.max(0, m.offset);
    const seenTo = m.offset + m.height;
    for (let i = 0; i < entries.length; i++) {
      const h = entries[i]!.kind === 'section' ? head : m.rowPx;
      if (first < 0 && y + h > seenFrom) first = i;
      if (y >= seenTo) {
        last = i - 1;
        break;
      }
      y += h;
    }
    if (first < 0) first = Math.max(0, entries.length - 1);
    const v = state.viewport;
    const covered = v.start <= Math.max(0, first - MARGIN) && v.end >= Math.min(entries.length, last + 1 + MARGIN);
    if (covered) return;
    state.viewport = { start: Math.max(0, first - OVERSCAN), end: Math.min(entries.length, last + 1 + OVERSCAN) };
    anchor = null;
    publish();
  }

  function offsetOf(index: number, m: ViewportMetrics | undefined): { top: number; bottom: number } {
    const rowPx = m?.rowPx ?? 0;
    const head = m && m.headPx > 0 ? m.headPx : rowPx;
    let y = 0;
    for (let i = 0; i < index; i++) y += entries[i]!.kind === 'section' ? head : rowPx;
    return { top: y, bottom: y + rowPx };
  }

  function move(fromId: string | null, key: MoveKey, m?: ViewportMetrics): { id: string; top: number; bottom: number } | null {
    const rows = allRows();
    if (!rows.length) return null;
    const ids = rows.map((r) => r.id);
    const shown = order();
    // The display order over the whole filtered list: the shown order, then the rows beyond the window.
    const seq = shown.length === ids.length ? shown : [...shown, ...ids.filter((id) => !new Set(shown).has(id))];
    const at = fromId === null ? -1 : seq.indexOf(fromId);
    const page = m && m.rowPx > 0 ? Math.max(1, Math.floor(m.height / m.rowPx) - 1) : 10;
    let to: number;
    switch (key) {
      case 'ArrowDown': to = at < 0 ? 0 : Math.min(seq.length - 1, at + 1); break;
      case 'ArrowUp': to = at < 0 ? 0 : Math.max(0, at - 1); break;
      case 'Home': to = 0; break;
      case 'End': to = seq.length - 1; break;
      case 'PageDown': to = Math.min(seq.length - 1, Math.max(0, at) + page); break;
      case 'PageUp': to = Math.max(0, at - page); break;
    }
    const id = seq[to]!;
    if (id !== state.selectedId) select(id, null, null);
    let index = entries.findIndex((e) => e.kind === 'row' && e.row.id === id);
    if (index < 0) return null;
    const v = state.viewport;
    if (index < v.start || index >= v.end) {
      const span = Math.max(INITIAL_VIEWPORT, v.end - v.start);
      const start = Math.max(0, Math.min(index - Math.floor(span / 2), entries.length - span));
      state.viewport = { start, end: Math.min(entries.length, start + span) };
      anchor = null;
      publish();
      index = entries.findIndex((e) => e.kind === 'row' && e.row.id === id);
    }
    return { id, ...offsetOf(index, m) };
  }

  const store = createModelStore<ListPaneModel>({ title: '', unified: false, list: build() });

  return {
    getModel: store.get,
    subscribe: store.subscribe,
    actions,
    async load() {
      if (!deps.settings) return;
      try {
        applySettings(await deps.settings.getSettings());
      } catch {
        // The list keeps its defaults when the settings cannot be read.
      }
    },
    setListing(next) {
      const folderChanged = listing === null || listing.title !== next.title || listing.unified !== next.unified || listing.folder !== next.folder;
      listing = next;
      if (folderChanged) {
        state.window = LIST_WINDOW;
        state.checked = new Set();
        state.pivot = null;
        state.filter = 'all';
        state.tagFilter = null;
        state.categoryTab = 'all';
        state.viewport = { start: 0, end: INITIAL_VIEWPORT };
        anchor = null;
      }
      update();
    },
    applySettings,
    setViewport,
    move,
    addOptions(options) {
      partOptions = { ...partOptions, ...options };
      publish();
    },
    decorate(next) {
      const recount = next.moving !== decorations.moving;
      decorations = next;
      if (recount) update();
      else publish();
    },
    rows: allRows,
    checkedRows: () => allRows().filter((r) => state.checked.has(r.id)),
    clearChecked: () => {
      state.checked = new Set();
      publish();
    },
    selectedId: () => state.selectedId,
    select: (id, quiet = false) => {
      if (!allRows().some((r) => r.id === id)) return false;
      if (!quiet) select(id, null, null);
      else {
        state.selectedId = id;
        state.pivot = id;
        update();
      }
      return true;
    },
    unselect: () => {
      state.selectedId = null;
      update();
    },
    neighbour: (id, direction) => {
      const ids = order();
      const seq = ids.length === allRows().length ? ids : allRows().map((r) => r.id);
      const at = seq.indexOf(id);
      if (at < 0) return null;
      return seq[direction === 'next' ? at + 1 : at - 1] ?? null;
    },
    filters: () => ({ filter: state.filter, tagFilter: state.tagFilter, categoryTab: state.categoryTab, focusTab: state.focusTab }),
    settled: async () => {
      await writes;
    },
    // The row options as the recompute will ask them, so that the rows prepared here are the ones it finds.
    warm: async (messages, pause = () => new Promise((resolve) => setTimeout(resolve, 0))) => {
      if (state.groupThreads) return;
      const inbox = listing?.inbox === true;
      const unified = listing?.unified === true;
      const screener = state.screenerOn && (inbox || unified);
      await warmRows(messages, {
        groupThreads: false,
        classify: state.splitInbox || inbox,
        senderCategories: personal.categories,
        mutedMessageIds: personal.muted,
        vipSenders: personal.vip,
        pinnedMessages: personal.pinned,
        isOutgoing: listing?.isOutgoing ?? (() => false),
        junkModel: listing?.junkFolder === true ? null : personal.junk,
        screenerDecisions: screener ? personal.decisions : null,
        ownAddresses: listing?.ownAddresses ?? [],
        contactAddresses: listing?.contactAddresses ?? null,
      }, pause, WARM_SLICE);
    },
  };
}

/** The list's input from the mailbox controller's shown listing (unified ids in the unified inbox). */
export function listingOf(
  inbox: { title: string; unified: boolean; folder?: string; role?: string; messages: readonly (ListedMessage & { accountId: string })[] },
  accounts: readonly { account: { id: string; email?: string; displayName?: string } }[],
): ListingInput {
  const names = new Map(accounts.map((a) => [a.account.id, a.account.displayName || a.account.email || a.account.id]));
  const messages = inbox.unified
    ? inbox.messages.map((m) => ({ ...m, id: unifiedId(m.accountId, m.id), accountDisplayName: names.get(m.accountId) ?? m.accountId }))
    : inbox.messages;
  return {
    messages,
    title: inbox.title,
    unified: inbox.unified,
    inbox: inbox.unified ? (inbox.role ?? 'inbox') === 'inbox' : (inbox.folder ?? 'INBOX').toUpperCase() === 'INBOX',
    ...(inbox.folder !== undefined ? { folder: inbox.folder } : {}),
    ownAddresses: accounts.map((a) => a.account.email ?? '').filter((e) => e !== ''),
  };
}
