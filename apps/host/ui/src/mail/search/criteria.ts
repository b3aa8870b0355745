// The search criteria record: its fields, their limits and the normalisation applied whenever
// criteria are read (from the settings, the assistant or a caller), so that the matcher, the
// query writer and the agent only ever see valid values. Pure.
import { isValidKeyword } from '../tags/keywords';

export type Priority = 'high' | 'normal' | 'low';
export const PRIORITIES: readonly Priority[] = ['high', 'normal', 'low'];
export const RECEIVED_PHRASES = ['today', 'yesterday', 'this week', 'last week', 'this month', 'last month', 'this year', 'last year'] as const;
export type ReceivedPhrase = (typeof RECEIVED_PHRASES)[number];

export const TEXT_FIELDS = ['text', 'from', 'to', 'cc', 'bcc', 'subject', 'body', 'list', 'deliveredTo', 'filename'] as const;
export type TextField = (typeof TEXT_FIELDS)[number];
export const BOOLEAN_FIELDS = ['hasAttachments', 'flagged', 'unseenOnly', 'seenOnly', 'answered', 'forwarded', 'muted', 'pinned', 'tagged'] as const;
export type BooleanField = (typeof BOOLEAN_FIELDS)[number];
export const EXCLUDE_FIELDS = [
  'excludeText', 'excludeFrom', 'excludeTo', 'excludeCc', 'excludeBcc', 'excludeSubject', 'excludeBody', 'excludeList', 'excludeDeliveredTo', 'excludeFilename',
] as const;
export type ExcludeField = (typeof EXCLUDE_FIELDS)[number];

export const LIST_LIMIT = 20;
export const GROUP_LIMIT = 10;
export const ALTERNATIVE_LIMIT = 20;
export const MUTED_LIMIT = 5000;
export const PINNED_LIMIT = 200;

/** One alternative of an any-of group: criteria without groups and without the id lists. */
export interface SearchTerms {
  text?: string;
  from?: string;
  to?: string;
  cc?: string;
  bcc?: string;
  subject?: string;
  body?: string;
  list?: string;
  deliveredTo?: string;
  filename?: string;
  folderId?: string;
  excludeFolderIds?: string[];
  messageId?: string;
  dateFrom?: string;
  dateTo?: string;
  newerThan?: string;
  olderThan?: string;
  receivedWithin?: ReceivedPhrase;
  hasAttachments?: boolean;
  flagged?: boolean;
  unseenOnly?: boolean;
  seenOnly?: boolean;
  answered?: boolean;
  forwarded?: boolean;
  muted?: boolean;
  pinned?: boolean;
  tagged?: boolean;
  largerThan?: number;
  smallerThan?: number;
  tag?: string;
  excludeTag?: string[];
  priority?: Priority;
  excludePriority?: Priority[];
  excludeText?: string[];
  excludeFrom?: string[];
  excludeTo?: string[];
  excludeCc?: string[];
  excludeBcc?: string[];
  excludeSubject?: string[];
  excludeBody?: string[];
  excludeList?: string[];
  excludeDeliveredTo?: string[];
  excludeFilename?: string[];
}

export interface SearchCriteria extends SearchTerms {
  anyOf?: SearchTerms[][];
  mutedMessageIds?: string[];
  pinnedMessageIds?: string[];
}

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const AGE = /^[1-9]\d{0,4}[dwmy]$/;

/** A valid calendar day written "YYYY-MM-DD". */
export function isValidDay(value: unknown): value is string {
  if (typeof value !== 'string') return false;
  const m = DAY.exec(value);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (mo < 1 || mo > 12 || d < 1) return false;
  return d <= new Date(Date.UTC(y, mo, 0)).getUTCDate();
}

export const isValidAge = (value: unknown): value is string => typeof value === 'string' && AGE.test(value);
export const isReceivedPhrase = (value: unknown): value is ReceivedPhrase => (RECEIVED_PHRASES as readonly unknown[]).includes(value);
export const isPriority = (value: unknown): value is Priority => (PRIORITIES as readonly unknown[]).includes(value);
const isByteCount = (value: unknown): value is number => typeof value === 'number' && Number.isSafeInteger(value) && value >= 0;

function text(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined;
  const t = value.trim();
  return t === '' ? undefined : t;
}

function texts(value: unknown, limit: number, keep: (v: string) => boolean = () => true): string[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const out: string[] = [];
  const seen = new Set<string>();
  for (const v of value) {
    const t = text(v);
    if (t === undefined || !keep(t) || seen.has(t)) continue;
    seen.add(t);
    out.push(t);
    if (out.length >= limit) break;
  }
  return out.length > 0 ? out : undefined;
}

/** Normalised terms of one record (an alternative, or the top level without its groups and lists). */
export function normaliseTerms(raw: unknown): SearchTerms {
  const r = typeof raw === 'object' && raw !== null && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  const out: Record<string, unknown> = {};
  for (const f of TEXT_FIELDS) {
    const v = text(r[f]);
    if (v !== undefined) out[f] = v;
  }
  const folderId = text(r['folderId']);
  if (folderId !== undefined) out['folderId'] = folderId;
  const excludedFolders = texts(r['excludeFolderIds'], LIST_LIMIT);
  if (excludedFolders) out['excludeFolderIds'] = excludedFolders;
  const messageId = text(r['messageId']);
  if (messageId !== undefined) out['messageId'] = messageId.replace(/^<|>$/g, '');
  for (const f of ['dateFrom', 'dateTo'] as const) if (isValidDay(r[f])) out[f] = r[f];
  for (const f of ['newerThan', 'olderThan'] as const) if (isValidAge(r[f])) out[f] = r[f];
  if (isReceivedPhrase(r['receivedWithin'])) out['receivedWithin'] = r['receivedWithin'];
  for (const f of BOOLEAN_FIELDS) if (typeof r[f] === 'boolean') out[f] = r[f];
  // "Unread only" and "read only" are conditions only when true, and only the first counts.
  if (out['unseenOnly'] !== true) delete out['unseenOnly'];
  if (out['seenOnly'] !== true || out['unseenOnly'] === true) delete out['seenOnly'];
  for (const f of ['largerThan', 'smallerThan'] as const) if (isByteCount(r[f])) out[f] = r[f];
  if (isValidKeyword(r['tag'])) out['tag'] = r['tag'];
  const excludeTag = texts(r['excludeTag'], LIST_LIMIT, isValidKeyword);
  if (excludeTag) out['excludeTag'] = excludeTag;
  if (isPriority(r['priority'])) out['priority'] = r['priority'];
  const excludePriority = texts(r['excludePriority'], LIST_LIMIT, isPriority);
  if (excludePriority) out['excludePriority'] = excludePriority;
  for (const f of EXCLUDE_FIELDS) {
    const v = texts(r[f], LIST_LIMIT);
    if (v) out[f] = v;
  }
  return out as SearchTerms;
}

const hasTerms = (t: SearchTerms): boolean => Object.keys(t).length > 0;

/** The criteria as they may be used: wrong types and invalid values dropped, lists cut to their limits. */
export function normaliseCriteria(raw: unknown): SearchCriteria {
  const out: SearchCriteria = normaliseTerms(raw);
  const r = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {};
  if (Array.isArray(r['anyOf'])) {
    const groups: SearchTerms[][] = [];
    for (const g of r['anyOf']) {
      if (!Array.isArray(g)) continue;
      const alternatives = g.map(normaliseTerms).filter(hasTerms).slice(0, ALTERNATIVE_LIMIT);
      if (alternatives.length > 0) groups.push(alternatives);
      if (groups.length >= GROUP_LIMIT) break;
    }
    if (groups.length > 0) out.anyOf = groups;
  }
  const muted = texts(r['mutedMessageIds'], MUTED_LIMIT);
  if (muted) out.mutedMessageIds = muted;
  const pinned = texts(r['pinnedMessageIds'], PINNED_LIMIT);
  if (pinned) out.pinnedMessageIds = pinned;
  return out;
}

/** True when no field but the two id lists is set: such criteria mean no search. */
export function isEmptyCriteria(c: SearchCriteria | null | undefined): boolean {
  if (!c) return true;
  return Object.keys(c).every((k) => k === 'mutedMessageIds' || k === 'pinnedMessageIds');
}

/** Whether the criteria ask for muted or pinned messages anywhere (then the id lists go with them). */
export function asksFor(c: SearchCriteria, field: 'muted' | 'pinned'): boolean {
  return c[field] !== undefined || (c.anyOf ?? []).some((g) => g.some((a) => a[field] !== undefined));
}

/**
 * The criteria as sent to be run: the muted and pinned id lists added only when those
 * conditions are asked for, so a plain search never carries thousands of ids it does not use.
 */
export function completeCriteria(c: SearchCriteria, lists: { muted: readonly string[]; pinned: readonly string[] }): SearchCriteria {
  const { mutedMessageIds: _m, pinnedMessageIds: _p, ...rest } = c;
  const out: SearchCriteria = { ...rest };
  if (asksFor(c, 'muted')) out.mutedMessageIds = [...new Set(lists.muted)].slice(0, MUTED_LIMIT);
  if (asksFor(c, 'pinned')) out.pinnedMessageIds = [...new Set(lists.pinned)].slice(0, PINNED_LIMIT);
  return out;
}
