// The records of the message list: one listed message, a conversation, one row, the sort.
import type { MessageSummary } from '../../agent/mail-types';
import type { TriageCategory } from '../../assistant/triage';

export type { MessageSummary };

/** A listed message with the fields the list reads beyond the common summary. */
export interface ListedMessage extends MessageSummary {
  flagComplete?: boolean;
  flagCompleteDate?: string;
  flagDue?: string;
  flagStart?: string;
  flagReminder?: boolean;
  flagReminderTime?: string;
  inboxFocus?: 'focused' | 'other';
  headerSignals?: readonly string[] | string;
  expiry?: string;
  flagRequest?: { action?: string; replyBy?: string };
  healthDocuments?: readonly unknown[];
  accountId?: string;
  accountColor?: string;
  accountDisplayName?: string;
}

export interface Conversation {
  id: string;
  subject: string;
  /** Oldest first. */
  messageIds: string[];
  latestDate: string;
  unreadCount: number;
  hasFlagged: boolean;
  hasAttachments: boolean;
}

export type Screened = 'pending' | 'blocked';

/** One row of the list. Boolean display flags are present only when true. */
export interface MessageListItem {
  id: string;
  subject: string;
  from: string;
  to: string[];
  recipients?: string[];
  date: string;
  unread?: true;
  flagged?: true;
  flagComplete?: true;
  flagCompleteDate?: string;
  flagDue?: string;
  flagStart?: string;
  hasAttachments?: true;
  expiry?: string;
  flagRequest?: { action?: string; replyBy?: string };
  answered?: true;
  forwarded?: true;
  inboxFocus?: 'focused' | 'other';
  size?: number;
  priority?: 'high' | 'low';
  tags: string[];
  muted?: true;
  vip?: true;
  toMe?: true;
  onlyMe?: true;
  ccMe?: true;
  fromMe?: true;
  awaitingReply?: true;
  fromContact?: true;
  pinned?: true;
  junkSuspected?: true;
  screened?: Screened;
  count: number;
  messageIds: string[];
  snippet?: string;
  healthDocuments?: readonly unknown[];
  category?: TriageCategory;
  important?: true;
  signals?: string[];
  accountColor?: string;
  accountName?: string;
  accountId?: string;
}

export const SORT_FIELDS = [
  'date', 'sender', 'subject', 'size', 'priority', 'flagged', 'attachments', 'unread', 'tags', 'account', 'junk', 'status', 'recipient', 'flagDue',
] as const;
export type SortField = (typeof SORT_FIELDS)[number];
export type SortDirection = 'asc' | 'desc';

export interface ListSort {
  field: SortField;
  direction: SortDirection;
}

export const DEFAULT_SORT: ListSort = { field: 'date', direction: 'desc' };

/** A stored sort as read: an unknown field or direction falls back to the default one. */
export function readListSort(raw: unknown): ListSort {
  const r = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  const field = (SORT_FIELDS as readonly unknown[]).includes(r['field']) ? (r['field'] as SortField) : DEFAULT_SORT.field;
  const direction = r['direction'] === 'asc' || r['direction'] === 'desc' ? r['direction'] : DEFAULT_SORT.direction;
  return { field, direction };
}
