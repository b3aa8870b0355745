// The page's matcher of search criteria: used where the transport offers no search of its own,
// by the in-memory mail store and by the fake agent, so every searcher applies one reading of
// the criteria. The criteria are compiled once into a list of tests (cheap ones first); each
// message is then checked without further parsing of the criteria.
import type { SearchCriteria, SearchTerms } from './criteria';
import { dateWindow, inWindow } from './dates';

/** What the matcher reads of a message: its summary, and its body and headers when known. */
export interface MatchableMessage {
  readonly subject?: string;
  readonly from?: string;
  readonly to?: readonly string[];
  readonly cc?: readonly string[];
  readonly bcc?: readonly string[];
  readonly date?: string;
  readonly folder?: string;
  readonly messageId?: string;
  readonly inReplyTo?: string;
  readonly references?: readonly string[];
  readonly seen?: boolean;
  readonly flagged?: boolean;
  readonly answered?: boolean;
  readonly forwarded?: boolean;
  readonly hasAttachments?: boolean;
  readonly size?: number;
  readonly priority?: string;
  readonly tags?: readonly string[];
  readonly listId?: string;
  readonly deliveredTo?: readonly string[] | string;
  readonly attachmentNames?: readonly string[];
  /** Absent when the body was not fetched: body tests then fail and body exclusions reject. */
  readonly body?: {
    readonly text?: string;
    readonly html?: string;
    readonly headers?: Readonly<Record<string, string | readonly string[]>>;
    readonly attachments?: readonly { readonly filename?: string }[];
  } | null;
  readonly [extra: string]: unknown;
}

type Test = (m: MatchableMessage) => boolean;

const lower = (s: string): string => s.trim().toLowerCase();
const bare = (id: string): string => id.replace(/^<|>$/g, '').trim();

function header(m: MatchableMessage, name: string): string[] {
  const v = m.body?.headers?.[name];
  if (v === undefined) return [];
  return typeof v === 'string' ? [v] : [...v];
}
const ccOf = (m: MatchableMessage): string => (m.cc && m.cc.length > 0 ? m.cc.join(', ') : header(m, 'cc').join(', '));
const bccOf = (m: MatchableMessage): string => (m.bcc && m.bcc.length > 0 ? m.bcc.join(', ') : header(m, 'bcc').join(', '));
const listOf = (m: MatchableMessage): string => m.listId ?? header(m, 'list-id').join(' ');
const deliveredOf = (m: MatchableMessage): string => {
  const own = typeof m.deliveredTo === 'string' ? [m.deliveredTo] : [...(m.deliveredTo ?? [])];
  return [...own, ...header(m, 'delivered-to'), ...header(m, 'x-original-to')].join(' ');
};
const namesOf = (m: MatchableMessage): string => [...(m.attachmentNames ?? []), ...(m.body?.attachments ?? []).map((a) => a.filename ?? '')].join('\n');
function bodyOf(m: MatchableMessage): string | null {
  const b = m.body;
  if (!b) return null;
  if (typeof b.text === 'string' && b.text !== '') return b.text;
  return typeof b.html === 'string' ? b.html.replace(/<[^>]*>/g, ' ') : '';
}
const textOf = (m: MatchableMessage): string => `${m.subject ?? ''} ${m.from ?? ''} ${(m.to ?? []).join(' ')} ${ccOf(m)} ${bodyOf(m) ?? ''}`;
const idsOf = (m: MatchableMessage): string[] => [m.messageId, m.inReplyTo, ...(m.references ?? [])].filter((x): x is string => typeof x === 'string' && x !== '');

type Field = (m: MatchableMessage) => string | null;
const FIELDS: Readonly<Record<string, Field>> = {
  text: textOf,
  from: (m) => m.from ?? '',
  to: (m) => (m.to ?? []).join(', '),
  cc: ccOf,
  bcc: bccOf,
  subject: (m) => m.subject ?? '',
  body: bodyOf,
  list: listOf,
  deliveredTo: deliveredOf,
  filename: namesOf,
};
const EXCLUSIONS: ReadonlyArray<[keyof SearchTerms, string]> = [
  ['excludeText', 'text'], ['excludeFrom', 'from'], ['excludeTo', 'to'], ['excludeCc', 'cc'], ['excludeBcc', 'bcc'], ['excludeSubject', 'subject'],
  ['excludeBody', 'body'], ['excludeList', 'list'], ['excludeDeliveredTo', 'deliveredTo'], ['excludeFilename', 'filename'],
];

/** The needles a query stands for in a field: a list query also matches with its at sign made a dot. */
const needles = (field: string, query: string): string[] => {
  const q = lower(query);
  return field === 'list' && q.includes('@') ? [q, q.replace('@', '.')] : [q];
};

const priorityOf = (m: MatchableMessage): string => (m.priority === 'high' || m.priority === 'low' ? m.priority : 'normal');
const hasTag = (m: MatchableMessage, tag: string): boolean => (m.tags ?? []).some((t) => t.toLowerCase() === tag.toLowerCase());

function compileTerms(c: SearchTerms, lists: { muted: Set<string>; pinned: Set<string> }, now: Date): Test[] {
  const cheap: Test[] = [];
  const costly: Test[] = [];
  if (c.folderId !== undefined) {
    const f = c.folderId;
    cheap.push((m) => m.folder === f);
  }
  if (c.excludeFolderIds) {
    const out = new Set(c.excludeFolderIds);
    cheap.push((m) => m.folder === undefined || !out.has(m.folder));
  }
  if (c.messageId !== undefined) {
    const id = bare(c.messageId);
    cheap.push((m) => typeof m.messageId === 'string' && bare(m.messageId) === id);
  }
  const flag = (name: 'hasAttachments' | 'flagged' | 'answered' | 'forwarded'): void => {
    const want = c[name];
    if (want !== undefined) cheap.push((m) => (m[name] === true) === want);
  };
  flag('hasAttachments');
  flag('flagged');
  flag('answered');
  flag('forwarded');
  if (c.unseenOnly === true) cheap.push((m) => m.seen !== true);
  else if (c.seenOnly === true) cheap.push((m) => m.seen === true);
  if (c.largerThan !== undefined) {
    const n = c.largerThan;
    cheap.push((m) => typeof m.size === 'number' && m.size > n);
  }
  if (c.smallerThan !== undefined) {
    const n = c.smallerThan;
    cheap.push((m) => typeof m.size === 'number' && m.size < n);
  }
  if (c.priority !== undefined) {
    const p = c.priority;
    cheap.push((m) => priorityOf(m) === p);
  }
  if (c.excludePriority) {
    const out = new Set<string>(c.excludePriority);
    cheap.push((m) => !out.has(priorityOf(m)));
  }
  if (c.muted !== undefined) {
    const want = c.muted;
    cheap.push((m) => idsOf(m).some((id) => lists.muted.has(id)) === want);
  }
  if (c.pinned !== undefined) {
    const want = c.pinned;
    cheap.push((m) => (typeof m.messageId === 'string' && lists.pinned.has(m.messageId)) === want);
  }
  if (c.tag !== undefined) {
    const tag = c.tag;
    cheap.push((m) => hasTag(m, tag));
  }
  if (c.tagged !== undefined) {
    const want = c.tagged;
    cheap.push((m) => (m.tags ?? []).length > 0 === want);
  }
  if (c.excludeTag) {
    const out = c.excludeTag;
    cheap.push((m) => !out.some((t) => hasTag(m, t)));
  }
  const window = dateWindow(c, now);
  if (window.empty) return [() => false];
  if (window.start !== null || window.end !== null) cheap.push((m) => inWindow(window, Date.parse(m.date ?? '')));
  for (const name of Object.keys(FIELDS)) {
    const q = c[name as keyof SearchTerms];
    if (typeof q !== 'string') continue;
    const read = FIELDS[name]!;
    const wanted = needles(name, q);
    costly.push((m) => {
      const v = read(m);
      if (v === null) return false;
      const hay = v.toLowerCase();
      return wanted.some((w) => hay.includes(w));
    });
  }
  for (const [key, name] of EXCLUSIONS) {
    const qs = c[key] as string[] | undefined;
    if (!qs) continue;
    const read = FIELDS[name]!;
    const wanted = qs.flatMap((q) => needles(name, q));
    costly.push((m) => {
      const v = read(m);
      if (v === null) return false;
      const hay = v.toLowerCase();
      return !wanted.some((w) => hay.includes(w));
    });
  }
  return [...cheap, ...costly];
}

/** A predicate over messages for the criteria, as of `now` (relative dates count from it). */
export function compileCriteria(criteria: SearchCriteria, now: Date = new Date()): (m: MatchableMessage) => boolean {
  const lists = { muted: new Set(criteria.mutedMessageIds ?? []), pinned: new Set(criteria.pinnedMessageIds ?? []) };
  const tests = compileTerms(criteria, lists, now);
  const groups = (criteria.anyOf ?? []).map((g) => g.map((a) => compileTerms(a, lists, now)));
  return (m) => {
    for (const t of tests) if (!t(m)) return false;
    for (const g of groups) if (!g.some((alt) => alt.every((t) => t(m)))) return false;
    return true;
  };
}

export function matchesCriteria(m: MatchableMessage, criteria: SearchCriteria, now: Date = new Date()): boolean {
  return compileCriteria(criteria, now)(m);
}

/**
 * Messages matching the criteria, newest first, at most `limit`. The muted and pinned lists
 * are taken as given in the criteria.
 */
export function searchIn<T extends MatchableMessage>(messages: readonly T[], criteria: SearchCriteria, options: { limit?: number; now?: Date } = {}): T[] {
  const test = compileCriteria(criteria, options.now);
  const found = messages.filter(test);
  found.sort((a, b) => (Date.parse(b.date ?? '') || 0) - (Date.parse(a.date ?? '') || 0));
  return options.limit === undefined ? found : found.slice(0, options.limit);
}
