// The view model of the message list, as the list's controller hands it to the view.
import type { CategoryTab, FocusTab, ListSort, MessageListItem, QuickFilter } from '../list';
import type { CustomTag } from '../tags';

export interface DeleteConfirmation {
  /** Messages to delete (for good, or moved to the trash for "trash"). */
  count: number;
  rows: number;
  trash: boolean;
}

export interface SelectionModel {
  checkedIds: readonly string[];
  /** `nameKey`: a special folder's name in the page's language, shown in place of `name`. */
  moveTargets: readonly { path: string; name: string; nameKey?: string }[];
  recentMoveFolders: readonly string[];
  canArchive: boolean;
  /** "junk", "notJunk" or null when neither applies. */
  junk: 'junk' | 'notJunk' | null;
  canTag: boolean;
  quickSteps: readonly { id: string; name: string }[];
  pending: boolean;
  pendingOperation: string | null;
  error: boolean;
}

/** The rendered part of the list: entry indices [start, end) of the display order. */
export interface Viewport {
  start: number;
  end: number;
}

export interface MessageListOptions {
  moreCount: number;
  loading: boolean;
  groupThreads: boolean;
  groupCategories: boolean;
  groupByDate: boolean;
  /** Date sections apply (sort by date or due date, the toggle on, categories not all grouped). */
  dateSections: boolean;
  categoryTabs: { active: CategoryTab; unread: Readonly<Record<CategoryTab, number>> };
  focusTabs?: { active: FocusTab; unread: Readonly<Record<FocusTab, number>> };
  selectedId: string | null;
  deleteConfirmation?: DeleteConfirmation | null;
  hasActiveSearch: boolean;
  searching: boolean;
  filter: QuickFilter;
  tagFilter?: { active: string | null };
  customTags: readonly CustomTag[];
  showAccount: boolean;
  draggable: boolean;
  screener?: { pending: number };
  contactsFilter: boolean;
  junkFilter: boolean;
  focusFilter: boolean;
  completeFilter: boolean;
  overdueFilter: boolean;
  dueTodayFilter: boolean;
  dueThisWeekFilter: boolean;
  startedFilter: boolean;
  dueSort: boolean;
  weekStart: number;
  standaloneQuickSteps: readonly { id: string; name: string }[];
  emptyFolder?: { use: 'trash' | 'junk'; pending: boolean; error: boolean } | null;
  checkMail?: { pending: boolean; outcome: 'failed' | 'offline' | null } | null;
  workOffline?: { active: boolean; pending: boolean; error: boolean } | null;
  cleanUpFolder?: { pending: boolean; outcome?: 'nothing' | 'error' | null } | null;
  markAllRead?: { pending: boolean; error: boolean } | null;
  selection: SelectionModel;
  /** The moment the list is drawn for (dates, due chips, expiry). */
  now: number;
  /** Absent: every entry is rendered. */
  viewport?: Viewport;
  /** Number of rows after filters (the grid's row count counts sections too). */
  total: number;
}

export interface MessageListModel {
  items: readonly MessageListItem[];
  sort: ListSort;
  options: MessageListOptions;
}

export interface UndoOffer {
  kind: 'trash' | 'archive' | 'junk' | 'notJunk' | 'move' | 'copy' | 'quickStep';
  count: number;
  error: 'move' | 'quickStep' | null;
  running: boolean;
}

export interface ContextMenuModel {
  rowId: string;
  x: number;
  y: number;
}
