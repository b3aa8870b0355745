// One recomputation of the list, in the order the mail screen runs it: rows, counts, filters that
// lost their meaning, category or focus tab, quick and tag filters, the next deadline and the
// checked rows still visible. Its result is a function of its inputs alone; the previous one is
// kept so that a change to a few rows' read state, flags or tags patches it instead of rebuilding,
// sorting and filtering every row.
import { TRIAGE_CATEGORIES, type TriageCategory } from '../../assistant/triage';
import { filterRows, dueState, type QuickFilter } from './filters';
import { instantOf } from './instants';
import type { JunkModel } from './junk';
import type { ScreenerDestination } from './personal';
import { buildRowSet, rebuildRows, sameValue, type RowOptions, type RowSet } from './rows';
import { categorySections } from './sections';
import { sameSortPlace, sortRows } from './sort';
import type { ListedMessage, ListSort, MessageListItem } from './types';

export type CategoryTab = 'all' | TriageCategory;
export type FocusTab = 'all' | 'primary' | 'others';

export interface ListInputs {
  summaries: readonly ListedMessage[];
  /** Ids being moved away: hidden until the move has finished. */
  moving: ReadonlySet<string>;
  sort: ListSort;
  groupThreads: boolean;
  groupCategories: boolean;
  filter: QuickFilter;
  tagFilter: string | null;
  categoryTab: CategoryTab;
  focusTab: FocusTab;
  selectedId: string | null;
  checkedIds: ReadonlySet<string>;
  searchActive: boolean;
  /** The open folder is the account's inbox (the unified inbox in its inbox role). */
  inbox: boolean;
  /** The open folder is the account's junk folder. */
  junkFolder: boolean;
  unified: boolean;
  screenerOn: boolean;
  screenerDecisions: Readonly<Record<string, ScreenerDestination>>;
  senderCategories: Readonly<Record<string, TriageCategory>>;
  junkModel: JunkModel | null;
  muted: readonly string[];
  vipSenders: readonly string[];
  pinnedMessages: readonly string[];
  ownAddresses: readonly string[];
  contactAddresses: readonly string[] | null;
  isOutgoing: (summary: ListedMessage) => boolean;
  now: Date;
  weekStart: number;
  locale: string;
}

export interface ListResult {
  /** Every row after tabs and filters, in display order. */
  rows: MessageListItem[];
  /** The rows of step 1 (all the listing's rows, sorted). */
  allRows: MessageListItem[];
  filter: QuickFilter;
  categoryUnread: Record<CategoryTab, number>;
  focusTabs: { unread: Record<FocusTab, number> } | null;
  screenerPending: number;
  screenerApplies: boolean;
  junkApplies: boolean;
  focusFilter: boolean;
  completeFilter: boolean;
  overdueFilter: boolean;
  dueTodayFilter: boolean;
  dueThisWeekFilter: boolean;
  startedFilter: boolean;
  dueSort: boolean;
  contactsFilter: boolean;
  nextDeadline: number | null;
  checkedIds: Set<string>;
}


interface Applies {
  screener: boolean;
  junk: boolean;
  focus: boolean;
  classify: boolean;
}

function appliesOf(input: ListInputs): Applies {
  const screener = input.screenerOn && !input.searchActive && (input.inbox || input.unified);
  const junk = input.junkModel !== null && !input.junkFolder;
  const focus = !input.groupCategories && !input.searchActive && input.inbox;
  return { screener, junk, focus, classify: input.groupCategories || focus };
}

function rowOptions(input: ListInputs, applies: Applies): RowOptions {
  return {
    groupThreads: input.groupThreads,
    classify: applies.classify,
    senderCategories: input.senderCategories,
    mutedMessageIds: input.muted,
    vipSenders: input.vipSenders,
    pinnedMessages: input.pinnedMessages,
    isOutgoing: input.isOutgoing,
    junkModel: applies.junk ? input.junkModel : null,
    screenerDecisions: applies.screener ? input.screenerDecisions : null,
    ownAddresses: input.ownAddresses,
    contactAddresses: input.contactAddresses,
  };
}

// What the counts and the filters' meaning need from all the rows, kept as sums so that a change to
// one row is one subtraction and one addition.
interface Tally {
  categoryUnread: Record<CategoryTab, number>;
  unreadPrimary: number;
  screenerPending: number;
  focus: number;
  complete: number;
  due: number;
}

function emptyTally(): Tally {
  const categoryUnread = Object.fromEntries([['all', 0], ...TRIAGE_CATEGORIES.map((c) => [c, 0])]) as Record<CategoryTab, number>;
  return { categoryUnread, unreadPrimary: 0, screenerPending: 0, focus: 0, complete: 0, due: 0 };
}

const isPrimary = (r: MessageListItem): boolean => r.category === undefined || r.category === 'primary';

function addToTally(t: Tally, r: MessageListItem, sign: 1 | -1): void {
  if (r.screened === 'pending') t.screenerPending += sign;
  if (r.inboxFocus !== undefined) t.focus += sign;
  if (r.flagComplete) t.complete += sign;
  if (r.flagDue) t.due += sign;
  if (!r.unread) return;
  t.categoryUnread.all += sign;
  if (r.category) t.categoryUnread[r.category] += sign;
  if (isPrimary(r)) t.unreadPrimary += sign;
}

// 3. Filters that lost their meaning fall back to "all"; the due filters look at the flagged rows only.
function meaningOf(input: ListInputs, applies: Applies, tally: Tally, flagged: readonly MessageListItem[]) {
  const { now, weekStart } = input;
  let overdueFilter = false;
  let dueTodayFilter = false;
  for (const r of flagged) {
    const due = dueState(r.flagDue, now, weekStart);
    if (due === 'overdue') overdueFilter = true;
    else if (due === 'today') dueTodayFilter = true;
  }
  const focusFilter = tally.focus > 0;
  const completeFilter = tally.complete > 0;
  const dueThisWeekFilter = filterRows(flagged, 'flagDueThisWeek', { now, weekStart, selectedId: null, tag: null }).length > 0;
  const startedFilter = filterRows(flagged, 'flagStarted', { now, weekStart, selectedId: null, tag: null }).length > 0;
  const contactsFilter = input.contactAddresses !== null;
  const meaningless: Partial<Record<QuickFilter, boolean>> = {
    focused: !focusFilter, other: !focusFilter, flagComplete: !completeFilter, flagOverdue: !overdueFilter, flagDueToday: !dueTodayFilter,
    flagDueThisWeek: !dueThisWeekFilter, flagStarted: !startedFilter, screener: !applies.screener, junk: !applies.junk, notJunk: !applies.junk,
    contacts: !contactsFilter, notContacts: !contactsFilter,
  };
  const filter: QuickFilter = meaningless[input.filter] ? 'all' : input.filter;
  const dueSort = input.sort.field === 'flagDue' || tally.due > 0;
  return { filter, focusFilter, completeFilter, overdueFilter, dueTodayFilter, dueThisWeekFilter, startedFilter, contactsFilter, dueSort };
}

// 4–6. Category tab, focus tab, quick and tag filters. Each row passes or fails on its own; only the
// category sections reorder, by a row's category.
function visibleRows(allRows: readonly MessageListItem[], input: ListInputs, applies: Applies, filter: QuickFilter): MessageListItem[] {
  let rows = allRows;
  if (input.groupCategories && filter !== 'screener') {
    if (input.categoryTab !== 'all') rows = rows.filter((r) => r.id === input.selectedId || (r.category ?? 'primary') === input.categoryTab);
    else rows = categorySections(rows, (k) => k).flatMap((s) => s.rows);
  }
  if (applies.focus && filter !== 'screener' && input.focusTab !== 'all') {
    const wanted = input.focusTab === 'primary';
    rows = rows.filter((r) => r.id === input.selectedId || isPrimary(r) === wanted);
  }
  return filterRows(rows, filter, { now: input.now, weekStart: input.weekStart, selectedId: input.selectedId, tag: input.tagFilter });
}

// 7. The deadlines of the visible rows, ascending; the next one is the first after now.
function deadlinesOf(rows: readonly MessageListItem[]): number[] {
  const out: number[] = [];
  for (const r of rows) {
    if (r.expiry !== undefined) {
      const t = instantOf(r.expiry);
      if (!Number.isNaN(t)) out.push(t);
    }
    if (r.flagRequest?.replyBy !== undefined) {
      const t = instantOf(r.flagRequest.replyBy);
      if (!Number.isNaN(t)) out.push(t);
    }
  }
  return out.sort((a, b) => a - b);
}

function nextAfter(deadlines: readonly number[], now: number): number | null {
  let lo = 0;
  let hi = deadlines.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (deadlines[mid]! > now) hi = mid;
    else lo = mid + 1;
  }
  return lo < deadlines.length ? deadlines[lo]! : null;
}

/** The previous recomputation and what patching it needs. */
interface ListMemo {
  input: ListInputs;
  /** The summaries as they were handed (a copy: the caller may reuse its array). */
  summaries: readonly ListedMessage[];
  applies: Applies;
  built: RowSet;
  /** Summary id to its row in `built`, made on first use. */
  rowOf: Map<string, number> | null;
  tally: Tally;
  flagged: MessageListItem[];
  deadlines: number[];
  /** Ids of the visible rows, made on first use. */
  visible: Set<string> | null;
  result: ListResult;
}

let previous: ListMemo | null = null;

/** Forgets the previous recomputation, so that the next one starts from nothing. */
export function forgetPreviousList(): void {
  previous = null;
}

function checkedStillVisible(input: ListInputs, memo: ListMemo): Set<string> {
  if (input.checkedIds.size === 0) return new Set();
  // 8. Checked rows no longer visible are unchecked.
  const visible = (memo.visible ??= new Set(memo.result.rows.map((r) => r.id)));
  return new Set([...input.checkedIds].filter((id) => visible.has(id)));
}

function resultOf(input: ListInputs, memo: Omit<ListMemo, 'result'>, allRows: MessageListItem[], rows: MessageListItem[], meaning: ReturnType<typeof meaningOf>): ListMemo {
  const { tally, applies } = memo;
  const focusTabs: ListResult['focusTabs'] = applies.focus
    ? { unread: { all: tally.categoryUnread.all, primary: tally.unreadPrimary, others: tally.categoryUnread.all - tally.unreadPrimary } }
    : null;
  const result: ListResult = {
    rows, allRows, filter: meaning.filter, categoryUnread: { ...tally.categoryUnread }, focusTabs, screenerPending: tally.screenerPending,
    screenerApplies: applies.screener, junkApplies: applies.junk, focusFilter: meaning.focusFilter, completeFilter: meaning.completeFilter,
    overdueFilter: meaning.overdueFilter, dueTodayFilter: meaning.dueTodayFilter, dueThisWeekFilter: meaning.dueThisWeekFilter,
    startedFilter: meaning.startedFilter, dueSort: meaning.dueSort, contactsFilter: meaning.contactsFilter,
    nextDeadline: nextAfter(memo.deadlines, input.now.getTime()), checkedIds: new Set(),
  };
  const done: ListMemo = { ...memo, result };
  result.checkedIds = checkedStillVisible(input, done);
  return done;
}

function recomputeAll(input: ListInputs): ListMemo {
  const applies = appliesOf(input);
  // 1. Rows of what is not being moved away, sorted.
  const listed = input.moving.size ? input.summaries.filter((s) => !input.moving.has(s.id)) : input.summaries;
  const built = buildRowSet(listed, rowOptions(input, applies));
  const allRows = sortRows(built.rows, input.sort, input.locale);
  // 2. Counts.
  const tally = emptyTally();
  const flagged: MessageListItem[] = [];
  for (const r of allRows) {
    addToTally(tally, r, 1);
    if (r.flagged) flagged.push(r);
  }
  const meaning = meaningOf(input, applies, tally, flagged);
  const rows = visibleRows(allRows, input, applies, meaning.filter);
  const memo = { input, summaries: input.summaries.slice(), applies, built, rowOf: null, tally, flagged, deadlines: deadlinesOf(rows), visible: null };
  return resultOf(input, memo, allRows, rows, meaning);
}

// What a summary may change for its row to be rebuilt alone: none of these moves a message into
// another conversation, and the checks below make sure its place in the sort and the tabs holds.
const LOCAL_STATE = new Set(['seen', 'flagged', 'flagDue', 'flagStart', 'flagComplete', 'flagCompleteDate', 'answered', 'forwarded', 'tags']);
const PATCH_LIMIT = 64;
// Inputs a patch may see change: the rest must hold the same values as last time.
const PATCH_FREE = new Set<keyof ListInputs>(['summaries', 'checkedIds', 'now', 'moving', 'isOutgoing', 'selectedId']);
// Filters whose answer for a row moves with the clock.
const CLOCK_FILTERS = new Set<QuickFilter>([
  'flagOverdue', 'flagDueToday', 'flagDueThisWeek', 'flagStarted', 'today', 'notToday', 'yesterday', 'thisWeek', 'notThisWeek', 'lastWeek',
  'last7Days', 'olderThan7Days', 'last30Days', 'olderThan30Days', 'last12Months', 'thisMonth', 'notThisMonth', 'lastMonth', 'thisYear',
  'notThisYear', 'lastYear', 'olderThanYear',
]);

function onlyLocalChange(a: ListedMessage, b: ListedMessage): boolean {
  if (a.id !== b.id) return false;
  const fields = a as unknown as Record<string, unknown>;
  const other = b as unknown as Record<string, unknown>;
  for (const k of new Set([...Object.keys(a), ...Object.keys(b)])) {
    if (!LOCAL_STATE.has(k) && fields[k] !== other[k] && !sameValue(fields[k], other[k])) return false;
  }
  return true;
}

function isPlainData(v: unknown): boolean {
  if (typeof v !== 'object' || v === null) return typeof v !== 'function';
  return Array.isArray(v) || Object.getPrototypeOf(v) === Object.prototype;
}

function sameSet(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  if (a === b) return true;
  if (a.size !== b.size) return false;
  for (const v of a) if (!b.has(v)) return false;
  return true;
}

/** The previous result patched for a change to a few rows, or null when only a whole recompute will do. */
function patched(memo: ListMemo, input: ListInputs): ListMemo | null {
  const before = memo.input;
  // Plain data compared by value, as the row caches do (callers build it afresh for each
  // recompute); anything else only when it is the very same object.
  for (const k of Object.keys(input) as (keyof ListInputs)[]) {
    if (PATCH_FREE.has(k) || input[k] === before[k]) continue;
    if (!isPlainData(input[k]) || !isPlainData(before[k]) || !sameValue(input[k], before[k])) return null;
  }
  if (!sameSet(input.moving, before.moving)) return null;
  const now = input.summaries;
  const was = memo.summaries;
  if (now.length !== was.length) return null;
  const changed: number[] = [];
  for (let i = 0; i < now.length; i++) {
    if (now[i] === was[i]) continue;
    if (changed.length === PATCH_LIMIT || !onlyLocalChange(was[i]!, now[i]!)) return null;
    changed.push(i);
  }
  if (input.isOutgoing !== before.isOutgoing) {
    // A new function for the same folder: the rows hold only if it answers as the old one did.
    for (const s of now) if (input.isOutgoing(s) !== before.isOutgoing(s)) return null;
  }
  // The rows of the groups that hold a changed summary, rebuilt with their new members.
  const { built } = memo;
  const groupOf = (id: string): number | undefined => {
    if (!built.groups && !input.moving.size) return undefined;
    if (!memo.rowOf) {
      memo.rowOf = new Map();
      if (built.groups) built.groups.forEach((members, k) => members.forEach((s) => memo.rowOf!.set(s.id, k)));
      else built.rows.forEach((r, k) => memo.rowOf!.set(r.id, k));
    }
    return memo.rowOf.get(id);
  };
  const touched = new Map<number, ListedMessage[]>();
  for (const i of changed) {
    const s = now[i]!;
    if (input.moving.has(s.id)) continue;
    const k = built.groups || input.moving.size ? groupOf(s.id) : i;
    if (k === undefined) return null;
    const members = touched.get(k) ?? (built.groups ? built.groups[k]!.slice() : [was[i]!]);
    const at = members.findIndex((m) => m.id === s.id);
    if (at < 0) return null;
    members[at] = s;
    touched.set(k, members);
  }
  const keys = [...touched.keys()];
  const fresh = rebuildRows([...touched.values()], rowOptions(input, memo.applies), built.replied);
  const tally: Tally = { ...memo.tally, categoryUnread: { ...memo.tally.categoryUnread } };
  let flagged = memo.flagged;
  let allRows = memo.result.allRows;
  const builtRows = built.rows.slice();
  const groups = built.groups ? built.groups.slice() : null;
  const swaps: [MessageListItem, MessageListItem][] = [];
  for (let j = 0; j < keys.length; j++) {
    const k = keys[j]!;
    const old = built.rows[k]!;
    const row = fresh[j]!;
    if (groups) groups[k] = touched.get(k)!;
    if (row === old) continue;
    if (!sameSortPlace(old, row, input.sort.field) || (input.groupCategories && old.category !== row.category)) return null;
    if (allRows === memo.result.allRows) allRows = allRows.slice();
    const at = allRows.indexOf(old);
    if (at < 0) return null;
    allRows[at] = row;
    builtRows[k] = row;
    addToTally(tally, old, -1);
    addToTally(tally, row, 1);
    if (old.flagged || row.flagged) {
      if (flagged === memo.flagged) flagged = flagged.slice();
      const f = flagged.indexOf(old);
      if (f >= 0) flagged.splice(f, 1);
      if (row.flagged) flagged.push(row);
    }
    swaps.push([old, row]);
  }
  const meaning = meaningOf(input, memo.applies, tally, flagged);
  if (meaning.filter !== memo.result.filter) return null;
  if (input.now.getTime() !== before.now.getTime() && CLOCK_FILTERS.has(meaning.filter)) return null;
  // Every row keeps its visibility, or the visible list is rebuilt. The selected row always shows,
  // so a new selection is checked on the rows it leaves and reaches.
  const reselected = input.selectedId !== before.selectedId;
  const shownNow = (row: MessageListItem): boolean => visibleRows([row], input, memo.applies, meaning.filter).length > 0;
  const shownBefore = (row: MessageListItem): boolean =>
    reselected ? (memo.visible ??= new Set(memo.result.rows.map((r) => r.id))).has(row.id) : shownNow(row);
  if (reselected) {
    for (const id of [before.selectedId, input.selectedId]) {
      const row = id === null ? undefined : allRows.find((r) => r.id === id);
      if (row && shownBefore(row) !== shownNow(row)) return null;
    }
  }
  let rows = memo.result.rows;
  for (const [old, row] of swaps) {
    const shown = shownBefore(old);
    if (shown !== shownNow(row)) return null;
    if (!shown) continue;
    if (rows === memo.result.rows) rows = rows.slice();
    const at = rows.indexOf(old);
    if (at < 0) return null;
    rows[at] = row;
  }
  const next = {
    input, summaries: swaps.length || changed.length ? now.slice() : memo.summaries, applies: memo.applies,
    built: { rows: builtRows, groups, replied: built.replied }, rowOf: memo.rowOf, tally, flagged, deadlines: memo.deadlines, visible: memo.visible,
  };
  return resultOf(input, next, allRows, rows, meaning);
}

/**
 * The list for these inputs. The result's arrays and rows are kept to patch the next result:
 * callers read them and never change them in place.
 */
export function recomputeList(input: ListInputs): ListResult {
  previous = (previous && patched(previous, input)) ?? recomputeAll(input);
  return previous.result;
}
