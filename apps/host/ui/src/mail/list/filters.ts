// The quick filters of the list, their opposites, and the due state of a follow-up date.
import { daysIntoWeek, instantOf, localDay, midnight, noonOfDay } from './instants';
import type { MessageListItem } from './types';

export const QUICK_FILTERS = [
  'all', 'unread', 'read', 'flagged', 'unflagged', 'flagComplete', 'flagOverdue', 'flagDueToday', 'flagDueThisWeek', 'flagStarted',
  'attachments', 'noAttachments', 'important', 'notImportant', 'lowImportance', 'notLowImportance', 'normalImportance', 'vip', 'notVip',
  'contacts', 'notContacts', 'toMe', 'notToMe', 'onlyMe', 'notOnlyMe', 'ccMe', 'notCcMe', 'fromMe', 'notFromMe', 'today', 'notToday',
  'yesterday', 'thisWeek', 'notThisWeek', 'lastWeek', 'last7Days', 'olderThan7Days', 'last30Days', 'olderThan30Days', 'last12Months',
  'thisMonth', 'notThisMonth', 'lastMonth', 'thisYear', 'notThisYear', 'lastYear', 'olderThanYear', 'tagged', 'untagged', 'unanswered',
  'answered', 'awaitingReply', 'notAwaitingReply', 'forwarded', 'notForwarded', 'large', 'notLarge', 'muted', 'notMuted', 'pinned',
  'notPinned', 'junk', 'notJunk', 'focused', 'other', 'screener',
] as const;
export type QuickFilter = (typeof QUICK_FILTERS)[number];

export function isQuickFilter(v: unknown): v is QuickFilter {
  return typeof v === 'string' && (QUICK_FILTERS as readonly string[]).includes(v);
}

const PAIRS: ReadonlyArray<readonly [QuickFilter, QuickFilter]> = [
  ['unread', 'read'], ['flagged', 'unflagged'], ['attachments', 'noAttachments'], ['important', 'notImportant'],
  ['lowImportance', 'notLowImportance'], ['vip', 'notVip'], ['contacts', 'notContacts'], ['toMe', 'notToMe'], ['onlyMe', 'notOnlyMe'],
  ['ccMe', 'notCcMe'], ['fromMe', 'notFromMe'], ['today', 'notToday'], ['thisWeek', 'notThisWeek'], ['last7Days', 'olderThan7Days'],
  ['last30Days', 'olderThan30Days'], ['last12Months', 'olderThanYear'], ['thisMonth', 'notThisMonth'], ['thisYear', 'notThisYear'],
  ['tagged', 'untagged'], ['answered', 'unanswered'], ['awaitingReply', 'notAwaitingReply'], ['forwarded', 'notForwarded'],
  ['large', 'notLarge'], ['muted', 'notMuted'], ['pinned', 'notPinned'], ['junk', 'notJunk'],
];

/** The opposite filter, or null for the date, due and state filters that have none. */
export function oppositeFilter(filter: QuickFilter): QuickFilter | null {
  for (const [a, b] of PAIRS) {
    if (a === filter) return b;
    if (b === filter) return a;
  }
  return null;
}

/** The dictionary key of a filter's label. */
export function filterLabelKey(filter: QuickFilter): string {
  switch (filter) {
    case 'flagComplete': return 'messageList.flagComplete';
    case 'screener': return 'productivity.screener.filter';
    case 'important': return 'messageList.priority.high';
    case 'lowImportance': return 'messageList.priority.low';
    case 'junk': return 'messageList.junkSuspected';
    case 'contacts': return 'app.panel.contacts';
    case 'today': return 'agenda.today';
    // A key ending in ".other" reads as a plural family in the dictionaries.
    case 'other': return 'messageList.filter.otherInbox';
    default: return `messageList.filter.${filter}`;
  }
}

export type DueState = 'overdue' | 'today' | 'tomorrow' | 'thisWeek' | 'nextWeek' | 'later' | 'none';

const DAY_MS = 86_400_000;

/** The due state of a "YYYY-MM-DD" date seen from `now`, the week starting on `weekStart` (0 Sunday). */
export function dueState(due: string | undefined, now: Date, weekStart = 1): DueState {
  if (!due) return 'none';
  const noon = noonOfDay(due);
  if (!noon) return 'none';
  const today = localDay(now);
  const day = due.slice(0, 10);
  if (day < today) return 'overdue';
  if (day === today) return 'today';
  const todayNoon = noonOfDay(today)!;
  const ahead = Math.round((noon.getTime() - todayNoon.getTime()) / DAY_MS);
  if (ahead === 1) return 'tomorrow';
  const left = 6 - daysIntoWeek(now, weekStart);
  if (ahead <= left) return 'thisWeek';
  if (ahead <= left + 7) return 'nextWeek';
  return 'later';
}

export interface FilterContext {
  now: Date;
  weekStart: number;
  selectedId: string | null;
  tag: string | null;
}

interface Calendar {
  today: string;
  yesterday: string;
  weekStart: number;
  weekEnd: number;
  lastWeekStart: number;
  month: [number, number];
  lastMonth: [number, number];
  year: number;
  now: number;
  yearAgo: number;
  daysLeftInWeek: number;
}

function calendarOf(now: Date, weekStart: number): Calendar {
  const start = midnight(now, -daysIntoWeek(now, weekStart));
  const sevenAgo = midnight(now, -7);
  const lastStart = midnight(sevenAgo, -daysIntoWeek(sevenAgo, weekStart));
  const yesterdayNoon = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1, 12);
  const lastMonth = new Date(now.getFullYear(), now.getMonth() - 1, 1);
  const yearAgo = new Date(now);
  yearAgo.setFullYear(now.getFullYear() - 1);
  return {
    today: localDay(now),
    yesterday: localDay(yesterdayNoon),
    weekStart: start.getTime(),
    weekEnd: midnight(start, 7).getTime(),
    lastWeekStart: lastStart.getTime(),
    month: [now.getFullYear(), now.getMonth()],
    lastMonth: [lastMonth.getFullYear(), lastMonth.getMonth()],
    year: now.getFullYear(),
    now: now.getTime(),
    yearAgo: yearAgo.getTime(),
    daysLeftInWeek: 6 - daysIntoWeek(now, weekStart),
  };
}

const LARGE_BYTES = 1_048_576;

function dateTest(filter: QuickFilter, row: MessageListItem, cal: Calendar): boolean {
  const t = instantOf(row.date);
  if (Number.isNaN(t)) return filter.startsWith('not') || filter.startsWith('older');
  const d = new Date(t);
  const day = localDay(d);
  const age = cal.now - t;
  switch (filter) {
    case 'today': return day === cal.today;
    case 'notToday': return day !== cal.today;
    case 'yesterday': return day === cal.yesterday;
    case 'thisWeek': return t >= cal.weekStart && t < cal.weekEnd;
    case 'notThisWeek': return !(t >= cal.weekStart && t < cal.weekEnd);
    case 'lastWeek': return t >= cal.lastWeekStart && t < midnight(new Date(cal.lastWeekStart), 7).getTime();
    case 'last7Days': return age <= 7 * DAY_MS;
    case 'olderThan7Days': return age > 604_800_000;
    case 'last30Days': return age <= 30 * DAY_MS;
    case 'olderThan30Days': return age > 2_592_000_000;
    case 'last12Months': return t >= cal.yearAgo;
    case 'olderThanYear': return t < cal.yearAgo;
    case 'thisMonth': return d.getFullYear() === cal.month[0] && d.getMonth() === cal.month[1];
    case 'notThisMonth': return !(d.getFullYear() === cal.month[0] && d.getMonth() === cal.month[1]);
    case 'lastMonth': return d.getFullYear() === cal.lastMonth[0] && d.getMonth() === cal.lastMonth[1];
    case 'thisYear': return d.getFullYear() === cal.year;
    case 'notThisYear': return d.getFullYear() !== cal.year;
    case 'lastYear': return d.getFullYear() === cal.year - 1;
    default: return true;
  }
}

function passes(filter: QuickFilter, row: MessageListItem, cal: Calendar, now: Date, weekStart: number): boolean {
  switch (filter) {
    case 'all': return true;
    case 'unread': return row.unread === true;
    case 'read': return !row.unread;
    case 'flagged': return row.flagged === true;
    case 'unflagged': return !row.flagged;
    case 'flagComplete': return row.flagComplete === true;
    case 'flagOverdue': return row.flagged === true && dueState(row.flagDue, now, weekStart) === 'overdue';
    case 'flagDueToday': return row.flagged === true && dueState(row.flagDue, now, weekStart) === 'today';
    case 'flagDueThisWeek': {
      if (!row.flagged) return false;
      const s = dueState(row.flagDue, now, weekStart);
      return s === 'today' || s === 'thisWeek' || (s === 'tomorrow' && cal.daysLeftInWeek > 0);
    }
    case 'flagStarted': {
      if (!row.flagged || !row.flagDue || dueState(row.flagDue, now, weekStart) === 'overdue') return false;
      return (row.flagStart ?? row.flagDue).slice(0, 10) <= cal.today;
    }
    case 'attachments': return row.hasAttachments === true;
    case 'noAttachments': return !row.hasAttachments;
    case 'important': return row.priority === 'high';
    case 'notImportant': return row.priority !== 'high';
    case 'lowImportance': return row.priority === 'low';
    case 'notLowImportance': return row.priority !== 'low';
    case 'normalImportance': return row.priority === undefined;
    case 'vip': return row.vip === true;
    case 'notVip': return !row.vip;
    case 'contacts': return row.fromContact === true;
    case 'notContacts': return !row.fromContact;
    case 'toMe': return row.toMe === true;
    case 'notToMe': return !row.toMe;
    case 'onlyMe': return row.onlyMe === true;
    case 'notOnlyMe': return !row.onlyMe;
    case 'ccMe': return row.ccMe === true;
    case 'notCcMe': return !row.ccMe;
    case 'fromMe': return row.fromMe === true;
    case 'notFromMe': return !row.fromMe;
    case 'tagged': return row.tags.length > 0;
    case 'untagged': return row.tags.length === 0;
    case 'answered': return row.answered === true;
    case 'unanswered': return !row.answered && !row.recipients?.length;
    case 'awaitingReply': return row.awaitingReply === true;
    case 'notAwaitingReply': return !row.awaitingReply;
    case 'forwarded': return row.forwarded === true;
    case 'notForwarded': return !row.forwarded;
    case 'large': return (row.size ?? 0) >= LARGE_BYTES;
    case 'notLarge': return (row.size ?? 0) < LARGE_BYTES;
    case 'muted': return row.muted === true;
    case 'notMuted': return !row.muted;
    case 'pinned': return row.pinned === true;
    case 'notPinned': return !row.pinned;
    case 'junk': return row.junkSuspected === true;
    case 'notJunk': return !row.junkSuspected;
    case 'focused': return row.inboxFocus === 'focused';
    case 'other': return row.inboxFocus === 'other';
    case 'screener': return row.screened !== undefined;
    default: return dateTest(filter, row, cal);
  }
}

/**
 * The rows that pass the quick filter and the tag filter. Rows held by the screener pass only
 * "screener"; the selected row always passes.
 */
export function filterRows(rows: readonly MessageListItem[], filter: QuickFilter, context: FilterContext): MessageListItem[] {
  const cal = calendarOf(context.now, context.weekStart);
  const tag = context.tag?.toLowerCase() ?? null;
  return rows.filter((row) => {
    if (row.id === context.selectedId) return true;
    if (row.screened !== undefined && filter !== 'screener') return false;
    if (!passes(filter, row, cal, context.now, context.weekStart)) return false;
    return tag === null || row.tags.some((t) => t.toLowerCase() === tag);
  });
}
