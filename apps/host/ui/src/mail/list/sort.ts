// Sorting rows: ascending by the field's comparison, the whole result reversed for "desc" (ties
// reverse too); rows without a readable date, and for "flagDue" rows without a due date, after the
// others; pinned rows first in both directions.
import { normalizeSubject } from './subject';
import { instantOf } from './instants';
import { isBuiltInLabel } from '../tags';
import type { ListSort, MessageListItem } from './types';

type Key = string | number;
interface Keyed { row: MessageListItem; keys: Key[]; at: number; last: boolean }

const collators = new Map<string, Intl.Collator>();
function collator(locale: string): Intl.Collator {
  let c = collators.get(locale);
  if (!c) {
    try {
      c = new Intl.Collator(locale, { sensitivity: 'base', numeric: true });
    } catch {
      c = new Intl.Collator('fr', { sensitivity: 'base', numeric: true });
    }
    collators.set(locale, c);
  }
  return c;
}

const PRIORITY: Record<string, number> = { low: 0, high: 2 };

function tagWeight(tag: string | undefined): number {
  if (tag === undefined) return -1;
  if (isBuiltInLabel(tag)) return 6 - Number(tag.slice('$label'.length));
  return 0;
}

/** The sort keys of a row (text keys compare in locale order; the date key is an instant). */
function keysOf(row: MessageListItem, field: ListSort['field']): { keys: Key[]; last: boolean } {
  const t = instantOf(row.date);
  const date = Number.isNaN(t) ? 0 : t;
  const undated = Number.isNaN(t);
  const bool = (v: unknown): number => (v ? 1 : 0);
  switch (field) {
    case 'date': return { keys: [date], last: undated };
    case 'sender': return { keys: [row.recipients?.length ? row.recipients.join(', ') : row.from], last: false };
    case 'subject': return { keys: [normalizeSubject(row.subject), date], last: false };
    case 'size': return { keys: [row.size ?? -1], last: false };
    case 'priority': return { keys: [PRIORITY[row.priority ?? ''] ?? 1, date], last: false };
    case 'flagged': return { keys: [bool(row.flagged), date], last: false };
    case 'attachments': return { keys: [bool(row.hasAttachments), date], last: false };
    case 'unread': return { keys: [bool(row.unread), date], last: false };
    case 'junk': return { keys: [bool(row.junkSuspected), date], last: false };
    case 'tags': return { keys: [tagWeight(row.tags[0]), row.tags[0] ?? '', date], last: false };
    case 'account': return { keys: [row.accountName ?? '', date], last: false };
    case 'status': return { keys: [(row.answered ? 2 : 0) + (row.forwarded ? 1 : 0), date], last: false };
    case 'recipient': return { keys: [row.to.join(', '), date], last: false };
    case 'flagDue': return { keys: [row.flagDue ?? '', date], last: !row.flagDue };
  }
}

export function sortRows(rows: readonly MessageListItem[], sort: ListSort, locale = 'fr'): MessageListItem[] {
  const c = collator(locale);
  // "tags" orders the first tags in reverse locale order.
  const textSign = sort.field === 'tags' ? -1 : 1;
  const keyed: Keyed[] = rows.map((row, at) => ({ row, at, ...keysOf(row, sort.field) }));
  keyed.sort((a, b) => {
    for (let i = 0; i < a.keys.length; i++) {
      const x = a.keys[i]!;
      const y = b.keys[i]!;
      const d = typeof x === 'number' && typeof y === 'number' ? x - y : textSign * c.compare(String(x), String(y));
      if (d !== 0) return d;
    }
    return a.at - b.at;
  });
  if (sort.direction === 'desc') keyed.reverse();
  const ordered = [...keyed.filter((k) => !k.last), ...keyed.filter((k) => k.last)].map((k) => k.row);
  return [...ordered.filter((r) => r.pinned), ...ordered.filter((r) => !r.pinned)];
}
