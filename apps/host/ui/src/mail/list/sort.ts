// Sorting rows: ascending by the field's comparison, the whole result reversed for "desc" (ties
// reverse too); rows without a readable date, and for "flagDue" rows without a due date, after the
// others; pinned rows first in both directions. Keys are taken once per row and text keys ranked
// once per distinct text, so the comparison itself only compares numbers.
import { normalizeSubject } from './subject';
import { instantOf } from './instants';
import { isBuiltInLabel } from '../tags';
import type { ListSort, MessageListItem } from './types';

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

// Rows are memoised objects, so their instant is kept beside them.
const instants = new WeakMap<MessageListItem, number>();
/** The row's date as an instant (NaN when it does not read). */
export function rowInstant(row: MessageListItem): number {
  let t = instants.get(row);
  if (t === undefined) {
    t = instantOf(row.date);
    instants.set(row, t);
  }
  return t;
}

const PRIORITY: Record<string, number> = { low: 0, high: 2 };

function tagWeight(tag: string | undefined): number {
  if (tag === undefined) return -1;
  if (isBuiltInLabel(tag)) return 6 - Number(tag.slice('$label'.length));
  return 0;
}

/** The text key of a row for the text fields, or null for the numeric ones. */
function textKey(row: MessageListItem, field: ListSort['field']): string | null {
  switch (field) {
    case 'sender': return row.recipients?.length ? row.recipients.join(', ') : row.from;
    case 'subject': return normalizeSubject(row.subject);
    case 'tags': return row.tags[0] ?? '';
    case 'account': return row.accountName ?? '';
    case 'recipient': return row.to.join(', ');
    case 'flagDue': return row.flagDue ?? '';
    default: return null;
  }
}

function numberKey(row: MessageListItem, field: ListSort['field']): number {
  const bool = (v: unknown): number => (v ? 1 : 0);
  switch (field) {
    case 'size': return row.size ?? -1;
    case 'priority': return PRIORITY[row.priority ?? ''] ?? 1;
    case 'flagged': return bool(row.flagged);
    case 'attachments': return bool(row.hasAttachments);
    case 'unread': return bool(row.unread);
    case 'junk': return bool(row.junkSuspected);
    case 'tags': return tagWeight(row.tags[0]);
    case 'status': return (row.answered ? 2 : 0) + (row.forwarded ? 1 : 0);
    default: return 0;
  }
}

// Fields compared by date once their own key ties.
const THEN_BY_DATE = new Set<ListSort['field']>(['subject', 'priority', 'flagged', 'attachments', 'unread', 'junk', 'tags', 'account', 'status', 'recipient', 'flagDue']);

/** True when a row rebuilt from changed members keeps the place the sort gave the old one. */
export function sameSortPlace(a: MessageListItem, b: MessageListItem, field: ListSort['field']): boolean {
  return a.date === b.date && !a.pinned === !b.pinned && numberKey(a, field) === numberKey(b, field) && textKey(a, field) === textKey(b, field);
}

export function sortRows(rows: readonly MessageListItem[], sort: ListSort, locale = 'fr'): MessageListItem[] {
  const n = rows.length;
  const { field } = sort;
  const primary = new Float64Array(n);
  const text = new Float64Array(n);
  const date = new Float64Array(n);
  const last = new Uint8Array(n);
  const texts: (string | null)[] = new Array(n);
  for (let i = 0; i < n; i++) {
    const row = rows[i]!;
    const t = rowInstant(row);
    date[i] = Number.isNaN(t) ? 0 : t;
    primary[i] = field === 'date' ? date[i]! : numberKey(row, field);
    texts[i] = textKey(row, field);
    last[i] = field === 'date' ? (Number.isNaN(t) ? 1 : 0) : field === 'flagDue' ? (row.flagDue ? 0 : 1) : 0;
  }
  if (texts[0] !== null && n > 0) {
    // Each distinct text gets its rank in locale order ("tags" orders them in reverse).
    const distinct = [...new Set(texts as string[])];
    const c = collator(locale);
    distinct.sort((a, b) => c.compare(a, b));
    const rank = new Map<string, number>();
    let r = 0;
    for (let i = 0; i < distinct.length; i++) {
      if (i > 0 && c.compare(distinct[i - 1]!, distinct[i]!) !== 0) r++;
      rank.set(distinct[i]!, r);
    }
    const sign = field === 'tags' ? -1 : 1;
    for (let i = 0; i < n; i++) text[i] = sign * rank.get(texts[i]!)!;
  }
  const byDate = THEN_BY_DATE.has(field);
  const compare = (a: number, b: number): number => primary[a]! - primary[b]! || text[a]! - text[b]! || (byDate ? date[a]! - date[b]! : 0) || a - b;
  // A listing arrives newest first: when its keys already fall strictly, ascending order is the
  // listing reversed and no sort is needed.
  let falling = true;
  for (let i = 1; i < n && falling; i++) falling = compare(i - 1, i) > 0;
  const order = Array.from({ length: n }, (_, i) => (falling ? n - 1 - i : i));
  if (!falling) order.sort(compare);
  if (sort.direction === 'desc') order.reverse();
  const out: MessageListItem[] = [];
  const late: MessageListItem[] = [];
  for (const i of order) (last[i] ? late : out).push(rows[i]!);
  out.push(...late);
  const pinned = out.filter((r) => r.pinned);
  return pinned.length ? [...pinned, ...out.filter((r) => !r.pinned)] : out;
}
