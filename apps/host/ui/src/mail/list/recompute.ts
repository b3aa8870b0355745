// One recomputation of the list, in the order the mail screen runs it: rows, counts, filters that
// lost their meaning, category or focus tab, quick and tag filters, the next deadline and the
// checked rows still visible. Pure.
import { TRIAGE_CATEGORIES, type TriageCategory } from '../../assistant/triage';
import { filterRows, dueState, type QuickFilter } from './filters';
import { instantOf } from './instants';
import type { JunkModel } from './junk';
import type { ScreenerDestination } from './personal';
import { buildRows } from './rows';
import { categorySections } from './sections';
import { sortRows } from './sort';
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

export function recomputeList(input: ListInputs): ListResult {
  const screenerApplies = input.screenerOn && !input.searchActive && (input.inbox || input.unified);
  const junkApplies = input.junkModel !== null && !input.junkFolder;
  const focusApplies = !input.groupCategories && !input.searchActive && input.inbox;
  const classify = input.groupCategories || focusApplies;

  // 1. Rows of what is not being moved away, sorted.
  const listed = input.moving.size ? input.summaries.filter((s) => !input.moving.has(s.id)) : input.summaries;
  const built = buildRows(listed, {
    groupThreads: input.groupThreads,
    classify,
    senderCategories: input.senderCategories,
    mutedMessageIds: input.muted,
    vipSenders: input.vipSenders,
    pinnedMessages: input.pinnedMessages,
    isOutgoing: input.isOutgoing,
    junkModel: junkApplies ? input.junkModel : null,
    screenerDecisions: screenerApplies ? input.screenerDecisions : null,
    ownAddresses: input.ownAddresses,
    contactAddresses: input.contactAddresses,
  });
  const allRows = sortRows(built, input.sort, input.locale);

  // 2. Counts.
  const categoryUnread = Object.fromEntries([['all', 0], ...TRIAGE_CATEGORIES.map((c) => [c, 0])]) as Record<CategoryTab, number>;
  let screenerPending = 0;
  for (const r of allRows) {
    if (r.screened === 'pending') screenerPending++;
    if (!r.unread) continue;
    categoryUnread.all++;
    if (r.category) categoryUnread[r.category]++;
  }

  // 3. Filters that lost their meaning fall back to "all" (one pass over the rows, the due
  // filters over the flagged ones only).
  const now = input.now;
  let focusFilter = false;
  let completeFilter = false;
  let overdueFilter = false;
  let dueTodayFilter = false;
  const flagged: MessageListItem[] = [];
  for (const r of allRows) {
    if (r.inboxFocus !== undefined) focusFilter = true;
    if (r.flagComplete) completeFilter = true;
    if (!r.flagged) continue;
    flagged.push(r);
    const due = dueState(r.flagDue, now, input.weekStart);
    if (due === 'overdue') overdueFilter = true;
    else if (due === 'today') dueTodayFilter = true;
  }
  const dueThisWeekFilter = filterRows(flagged, 'flagDueThisWeek', { now, weekStart: input.weekStart, selectedId: null, tag: null }).length > 0;
  const startedFilter = filterRows(flagged, 'flagStarted', { now, weekStart: input.weekStart, selectedId: null, tag: null }).length > 0;
  const contactsFilter = input.contactAddresses !== null;
  const meaningless: Partial<Record<QuickFilter, boolean>> = {
    focused: !focusFilter, other: !focusFilter, flagComplete: !completeFilter, flagOverdue: !overdueFilter, flagDueToday: !dueTodayFilter,
    flagDueThisWeek: !dueThisWeekFilter, flagStarted: !startedFilter, screener: !screenerApplies, junk: !junkApplies, notJunk: !junkApplies,
    contacts: !contactsFilter, notContacts: !contactsFilter,
  };
  const filter: QuickFilter = meaningless[input.filter] ? 'all' : input.filter;
  const dueSort = input.sort.field === 'flagDue' || allRows.some((r) => r.flagDue);

  let rows = allRows;
  // 4. Category tab.
  if (input.groupCategories && filter !== 'screener') {
    if (input.categoryTab !== 'all') rows = rows.filter((r) => r.id === input.selectedId || (r.category ?? 'primary') === input.categoryTab);
    else rows = categorySections(rows, (k) => k).flatMap((s) => s.rows);
  }
  // 5. Focus tabs.
  let focusTabs: ListResult['focusTabs'] = null;
  if (focusApplies) {
    const unread: Record<FocusTab, number> = { all: 0, primary: 0, others: 0 };
    const primary = (r: MessageListItem) => r.category === undefined || r.category === 'primary';
    for (const r of allRows) {
      if (!r.unread) continue;
      unread.all++;
      if (primary(r)) unread.primary++;
      else unread.others++;
    }
    focusTabs = { unread };
    if (filter !== 'screener' && input.focusTab !== 'all') {
      const wanted = input.focusTab === 'primary';
      rows = rows.filter((r) => r.id === input.selectedId || primary(r) === wanted);
    }
  }
  // 6. Quick and tag filters.
  rows = filterRows(rows, filter, { now, weekStart: input.weekStart, selectedId: input.selectedId, tag: input.tagFilter });
  // 7. The next deadline among the visible rows.
  let nextDeadline: number | null = null;
  for (const r of rows) {
    for (const when of [r.expiry, r.flagRequest?.replyBy]) {
      const t = instantOf(when);
      if (!Number.isNaN(t) && t > now.getTime() && (nextDeadline === null || t < nextDeadline)) nextDeadline = t;
    }
  }
  // 8. Checked rows no longer visible are unchecked.
  const visible = new Set(rows.map((r) => r.id));
  const checkedIds = new Set([...input.checkedIds].filter((id) => visible.has(id)));
  return {
    rows, allRows, filter, categoryUnread, focusTabs, screenerPending, screenerApplies, junkApplies, focusFilter, completeFilter,
    overdueFilter, dueTodayFilter, dueThisWeekFilter, startedFilter, dueSort, contactsFilter, nextDeadline, checkedIds,
  };
}
