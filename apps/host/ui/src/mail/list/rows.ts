// Rows of the list from the listed messages: one per message, or one per conversation, with every
// display flag. Rows, triage results and junk verdicts are memoised so that a recompute after one
// change rebuilds only what changed.
import { localTriage, type Triage } from '../../assistant/triage';
import { normalizeTags } from '../tags';
import { normalizeAddress, normalizeOwnAddresses } from './address';
import { groupMembers } from './conversations';
import { junkVerdict, type JunkModel } from './junk';
import { screenerDestination, type ScreenerDestination } from './personal';
import type { TriageCategory } from '../../assistant/triage';
import type { ListedMessage, MessageListItem } from './types';

export interface RowOptions {
  groupThreads: boolean;
  classify: boolean;
  senderCategories: Readonly<Record<string, TriageCategory>>;
  mutedMessageIds: readonly string[];
  vipSenders: readonly string[];
  pinnedMessages: readonly string[];
  /** True for messages in the account's sent or drafts folder. */
  isOutgoing: (summary: ListedMessage) => boolean;
  junkModel: JunkModel | null;
  screenerDecisions: Readonly<Record<string, ScreenerDestination>> | null;
  ownAddresses: readonly string[];
  /** Null when the contacts are unknown (the "contacts" filters are then off). */
  contactAddresses: readonly string[] | null;
}

export const ROW_CACHE_LIMIT = 100_000;
const HEADER_SIGNALS = ['list', 'unsubscribe', 'bulk', 'auto'] as const;

/** Header signals as a list (or comma-separated text), normalised to the four known, in order. */
export function normalizeHeaderSignals(raw: unknown): string[] {
  const given = Array.isArray(raw) ? raw : typeof raw === 'string' ? raw.split(',') : [];
  const present = new Set(given.map((s) => (typeof s === 'string' ? s.trim().toLowerCase() : '')));
  return HEADER_SIGNALS.filter((s) => present.has(s));
}

// Values compared by value where a listing hands new objects for unchanged messages.
export function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  for (const k of ka) if (!sameValue((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k])) return false;
  return true;
}

class BoundedMap<K, V> extends Map<K, V> {
  override set(key: K, value: V): this {
    if (!this.has(key) && this.size >= ROW_CACHE_LIMIT) this.clear();
    return super.set(key, value);
  }
}

interface Context {
  key: string;
  own: Set<string>;
  vip: Set<string>;
  contacts: Set<string> | null;
  pinned: Set<string>;
  muted: Set<string>;
  options: RowOptions;
}

function contextOf(options: RowOptions): Context {
  const own = normalizeOwnAddresses(options.ownAddresses);
  const vip = new Set(options.vipSenders.map(normalizeAddress));
  const contacts = options.contactAddresses ? new Set(options.contactAddresses.map(normalizeAddress)) : null;
  const key = JSON.stringify([
    options.classify, options.senderCategories, options.mutedMessageIds, options.vipSenders, options.pinnedMessages,
    options.junkModel, options.screenerDecisions, [...own], options.contactAddresses,
  ]);
  return { key, own, vip, contacts, pinned: new Set(options.pinnedMessages), muted: new Set(options.mutedMessageIds), options };
}

// Triage: memoised by identity, and by id checked against the fields it reads.
const triageByObject = new WeakMap<object, Triage>();
const triageById = new BoundedMap<string, { from: string; subject: string; date: string; to: string; signals: string; triage: Triage }>();

function triageOf(s: ListedMessage): Triage {
  const known = triageByObject.get(s);
  if (known) return known;
  const signals = normalizeHeaderSignals(s.headerSignals);
  const to = JSON.stringify(s.to ?? []);
  const signalText = signals.join(',');
  const entry = triageById.get(s.id);
  if (entry && entry.from === s.from && entry.subject === s.subject && entry.date === s.date && entry.to === to && entry.signals === signalText) {
    triageByObject.set(s, entry.triage);
    return entry.triage;
  }
  const triage = localTriage({ from: s.from, to: s.to, subject: s.subject, body: '', date: s.date, headerSignals: signals });
  triageById.set(s.id, { from: s.from, subject: s.subject, date: s.date, to, signals: signalText, triage });
  triageByObject.set(s, triage);
  return triage;
}

function rowTriage(s: ListedMessage, ctx: Context): Triage {
  const chosen = ctx.options.senderCategories[normalizeAddress(s.from)];
  if (chosen) return { category: chosen, confidence: 1, important: chosen === 'primary', signals: ['user:sender'] };
  return triageOf(s);
}

// Junk verdicts per message and model.
const verdicts = new BoundedMap<string, { model: JunkModel; summary: ListedMessage; verdict: boolean | null }>();

function verdictOf(s: ListedMessage, model: JunkModel): boolean | null {
  const known = verdicts.get(s.id);
  if (known && known.model === model && (known.summary === s || sameValue(known.summary, s))) return known.verdict;
  const verdict = junkVerdict(model, { from: s.from, subject: s.subject, headerSignals: normalizeHeaderSignals(s.headerSignals), body: s.snippet ?? '' });
  verdicts.set(s.id, { model, summary: s, verdict });
  return verdict;
}

function idsOf(s: ListedMessage): string[] {
  const out: string[] = [];
  if (s.messageId) out.push(s.messageId);
  if (s.inReplyTo) out.push(s.inReplyTo);
  if (Array.isArray(s.references)) out.push(...s.references);
  return out;
}

function singleRow(s: ListedMessage, ctx: Context, outgoing: boolean, replied: boolean): MessageListItem {
  const row: MessageListItem = { id: s.id, subject: s.subject ?? '', from: s.from ?? '', to: Array.isArray(s.to) ? s.to : [], date: s.date ?? '', tags: normalizeTags(s.tags), count: 1, messageIds: [s.id] };
  const sender = normalizeAddress(row.from);
  if (outgoing) row.recipients = row.to;
  if (s.seen === false) row.unread = true;
  if (s.flagged === true) {
    row.flagged = true;
    if (s.flagDue) {
      row.flagDue = s.flagDue;
      if (s.flagStart && s.flagStart < s.flagDue) row.flagStart = s.flagStart;
    }
  } else if (s.flagComplete === true) {
    row.flagComplete = true;
    if (s.flagCompleteDate) row.flagCompleteDate = s.flagCompleteDate;
  }
  if (s.hasAttachments === true) row.hasAttachments = true;
  if (s.expiry) row.expiry = s.expiry;
  if (s.flagRequest) row.flagRequest = s.flagRequest;
  if (s.answered === true) row.answered = true;
  if (s.forwarded === true) row.forwarded = true;
  if (s.inboxFocus === 'focused' || s.inboxFocus === 'other') row.inboxFocus = s.inboxFocus;
  if (typeof s.size === 'number' && Number.isFinite(s.size)) row.size = s.size;
  if (s.priority === 'high' || s.priority === 'low') row.priority = s.priority;
  if (idsOf(s).some((id) => ctx.muted.has(id))) row.muted = true;
  if (ctx.vip.has(sender)) row.vip = true;
  if (ctx.contacts?.has(sender)) row.fromContact = true;
  const toOwn = row.to.some((a) => ctx.own.has(normalizeAddress(a)));
  if (toOwn) row.toMe = true;
  if (toOwn && row.to.length === 1 && Array.isArray(s.cc) && s.cc.length === 0) row.onlyMe = true;
  if (Array.isArray(s.cc) && s.cc.some((a) => ctx.own.has(normalizeAddress(a)))) row.ccMe = true;
  if (ctx.own.has(sender)) {
    row.fromMe = true;
    if (!replied) row.awaitingReply = true;
  }
  if (s.messageId && ctx.pinned.has(s.messageId)) row.pinned = true;
  if (ctx.options.junkModel && verdictOf(s, ctx.options.junkModel) === true) row.junkSuspected = true;
  if (ctx.options.screenerDecisions) {
    const d = screenerDestination(ctx.options.screenerDecisions, row.from);
    if (d === 'screener') row.screened = 'pending';
    else if (d === 'blocked') row.screened = 'blocked';
  }
  if (s.snippet) row.snippet = s.snippet;
  if (Array.isArray(s.healthDocuments) && s.healthDocuments.length) row.healthDocuments = s.healthDocuments;
  if (ctx.options.classify) {
    const t = rowTriage(s, ctx);
    row.category = t.category;
    if (t.important) row.important = true;
    row.signals = t.signals;
  }
  if (s.accountColor) row.accountColor = s.accountColor;
  if (s.accountDisplayName) row.accountName = s.accountDisplayName;
  if (s.accountId) row.accountId = s.accountId;
  return row;
}

function latestOf(values: readonly (string | undefined)[]): string | undefined {
  let best: string | undefined;
  for (const v of values) if (v && (best === undefined || v > best)) best = v;
  return best;
}

function conversationRow(members: readonly ListedMessage[], rows: readonly MessageListItem[]): MessageListItem {
  const latest = rows[rows.length - 1]!;
  const oldest = rows[0]!;
  const row: MessageListItem = {
    id: oldest.id,
    subject: oldest.subject,
    from: latest.from,
    to: latest.to,
    date: latest.date,
    tags: normalizeTags(rows.flatMap((r) => r.tags)),
    count: rows.length,
    messageIds: rows.map((r) => r.id),
  };
  const any = (f: (r: MessageListItem) => unknown): boolean => rows.some(f);
  for (const k of ['recipients', 'snippet', 'expiry', 'flagRequest', 'screened', 'category', 'signals', 'accountColor', 'accountName', 'accountId'] as const) {
    if (latest[k] !== undefined) (row as unknown as Record<string, unknown>)[k] = latest[k];
  }
  if (latest.important) row.important = true;
  if (latest.answered) row.answered = true;
  if (latest.forwarded) row.forwarded = true;
  if (any((r) => r.unread)) row.unread = true;
  const flagged = rows.filter((r) => r.flagged);
  if (flagged.length) {
    row.flagged = true;
    const due = flagged.filter((r) => r.flagDue).sort((a, b) => (a.flagDue! < b.flagDue! ? -1 : a.flagDue! > b.flagDue! ? 1 : 0))[0];
    if (due) {
      row.flagDue = due.flagDue!;
      if (due.flagStart) row.flagStart = due.flagStart;
    }
  } else if (any((r) => r.flagComplete)) {
    row.flagComplete = true;
    const when = latestOf(rows.filter((r) => r.flagComplete).map((r) => r.flagCompleteDate));
    if (when) row.flagCompleteDate = when;
  }
  if (any((r) => r.hasAttachments)) row.hasAttachments = true;
  if (any((r) => r.inboxFocus === 'focused')) row.inboxFocus = 'focused';
  else if (any((r) => r.inboxFocus === 'other')) row.inboxFocus = 'other';
  if (any((r) => r.size !== undefined)) row.size = rows.reduce((n, r) => n + (r.size ?? 0), 0);
  if (any((r) => r.priority === 'high')) row.priority = 'high';
  else if (latest.priority) row.priority = latest.priority;
  for (const k of ['muted', 'vip', 'toMe', 'onlyMe', 'ccMe', 'fromMe', 'fromContact', 'pinned', 'junkSuspected'] as const) {
    if (any((r) => r[k])) row[k] = true;
  }
  if (latest.fromMe) row.awaitingReply = true;
  const withDocs = [...members].reverse().find((m) => Array.isArray(m.healthDocuments) && m.healthDocuments.length);
  if (withDocs) row.healthDocuments = withDocs.healthDocuments!;
  return row;
}

interface SingleEntry { summary: ListedMessage; key: string; outgoing: boolean; replied: boolean; row: MessageListItem }
interface ConversationEntry { rows: readonly MessageListItem[]; row: MessageListItem }

const singles = new BoundedMap<string, SingleEntry>();
const conversations = new BoundedMap<string, ConversationEntry>();

function repliedIds(summaries: readonly ListedMessage[]): Set<string> {
  const out = new Set<string>();
  for (const s of summaries) {
    if (s.inReplyTo) out.add(s.inReplyTo);
    if (Array.isArray(s.references)) for (const r of s.references) out.add(r);
  }
  return out;
}

// The Message-IDs answered by listed messages, built once per listing and only when a message from
// an own address needs it (only such rows can await a reply).
function lazyReplied(summaries: readonly ListedMessage[]): () => Set<string> {
  let set: Set<string> | null = null;
  return () => (set ??= repliedIds(summaries));
}

function cachedSingle(s: ListedMessage, ctx: Context, replied: () => Set<string>): MessageListItem {
  const outgoing = ctx.options.isOutgoing(s);
  const isReplied = s.messageId !== undefined && ctx.own.has(normalizeAddress(s.from ?? '')) && replied().has(s.messageId);
  const known = singles.get(s.id);
  if (known && known.key === ctx.key && known.outgoing === outgoing && known.replied === isReplied && (known.summary === s || sameValue(known.summary, s))) {
    known.summary = s;
    return known.row;
  }
  const row = singleRow(s, ctx, outgoing, isReplied);
  singles.set(s.id, { summary: s, key: ctx.key, outgoing, replied: isReplied, row });
  return row;
}

function groupRow(members: readonly ListedMessage[], ctx: Context, replied: () => Set<string>): MessageListItem {
  const rows = members.map((s) => cachedSingle(s, ctx, replied));
  if (members.length === 1) return rows[0]!;
  const id = members[0]!.id;
  const known = conversations.get(id);
  if (known && known.rows.length === rows.length && known.rows.every((r, i) => r === rows[i])) return known.row;
  const row = conversationRow(members, rows);
  conversations.set(id, { rows, row });
  return row;
}

/** Rows with what they were built from, so that a later change can rebuild only its own row. */
export interface RowSet {
  rows: MessageListItem[];
  /** The members of each row, in the same order; null when every row is one summary, in order. */
  groups: (readonly ListedMessage[])[] | null;
  /** The Message-IDs answered by the listed messages (built on first use). */
  replied: () => Set<string>;
}

/** The rows of the listed messages and their groups. */
export function buildRowSet(summaries: readonly ListedMessage[], options: RowOptions): RowSet {
  const ctx = contextOf(options);
  const replied = lazyReplied(summaries);
  if (!options.groupThreads) return { rows: summaries.map((s) => cachedSingle(s, ctx, replied)), groups: null, replied };
  const groups = groupMembers(summaries);
  return { rows: groups.map((members) => groupRow(members, ctx, replied)), groups, replied };
}

/**
 * The rows of groups whose members changed in what does not move a message between groups (read
 * state, flags, tags), built with the same caches as a whole build.
 */
export function rebuildRows(groups: readonly (readonly ListedMessage[])[], options: RowOptions, replied: () => Set<string>): MessageListItem[] {
  const ctx = contextOf(options);
  return groups.map((members) => groupRow(members, ctx, replied));
}

/** The rows of the listed messages (conversations newest first when grouped, else listing order). */
export function buildRows(summaries: readonly ListedMessage[], options: RowOptions): MessageListItem[] {
  return buildRowSet(summaries, options).rows;
}

/** Prepares the rows of a large listing in slices, yielding between slices so the page stays responsive. */
export async function warmRows(summaries: readonly ListedMessage[], options: RowOptions, pause: () => Promise<void>, slice = 1000): Promise<void> {
  const ctx = contextOf(options);
  const replied = lazyReplied(summaries);
  for (let i = 0; i < summaries.length; i += slice) {
    for (const s of summaries.slice(i, i + slice)) cachedSingle(s, ctx, replied);
    if (i + slice < summaries.length) await pause();
  }
}

/** Empties every row cache (tests, and a change of language that relabels nothing here). */
export function clearRowCaches(): void {
  singles.clear();
  conversations.clear();
  verdicts.clear();
  triageById.clear();
}
