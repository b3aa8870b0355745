// The query language of the search field: operators ("from:", "is:unread", "size:1M..5M", …),
// quoted phrases, exclusions with "-" or NOT, and any-of groups written with OR, braces or
// brackets. Reading turns a query into criteria (what cannot be read stays free text); writing
// turns criteria back into a query that reads the same. Pure.
import { BUILT_IN_LABELS } from '../tags/keywords';
import {
  isReceivedPhrase, isValidAge, isValidDay, normaliseCriteria, type ExcludeField, type Priority, type SearchCriteria, type SearchTerms,
} from './criteria';
import { nextDay } from './dates';

export interface QueryTag {
  readonly keyword: string;
  readonly name: string;
}
export interface QueryFolder {
  readonly path: string;
  readonly name: string;
  readonly specialUse: string | null;
}

/** What reading a query needs to know of the account. */
export interface QueryContext {
  readonly ownAddresses: readonly string[];
  readonly tags: readonly QueryTag[];
  readonly folders: readonly QueryFolder[];
  readonly snoozeFolder?: string | null;
  /** Keeps "me" as the literal value (saved searches follow the account's addresses). */
  readonly keepMe?: boolean;
}

type Token =
  | { kind: 'op'; neg: boolean; name: string; value: string; raw: string }
  | { kind: 'phrase'; neg: boolean; value: string; raw: string }
  | { kind: 'group'; neg: boolean; brace: boolean; inner: Token[]; raw: string }
  | { kind: 'word'; raw: string };

const OP_QUOTED = /^(-?)([A-Za-z][A-Za-z0-9_]*):"([^"]*)"/;
const PHRASE = /^(-?)"([^"]*)"/;
const OP_WORD = /^(-?)([A-Za-z][A-Za-z0-9_]*):(\S+)$/;

function tokenise(input: string): Token[] {
  const out: Token[] = [];
  let i = 0;
  while (i < input.length) {
    if (/\s/.test(input[i]!)) {
      i++;
      continue;
    }
    const rest = input.slice(i);
    let m = OP_QUOTED.exec(rest);
    if (m) {
      out.push({ kind: 'op', neg: m[1] === '-', name: m[2]!.toLowerCase(), value: m[3]!, raw: m[0] });
      i += m[0].length;
      continue;
    }
    m = PHRASE.exec(rest);
    if (m) {
      out.push({ kind: 'phrase', neg: m[1] === '-', value: m[2]!, raw: m[0] });
      i += m[0].length;
      continue;
    }
    const open = rest[0] === '-' ? rest[1] : rest[0];
    if (open === '{' || open === '(') {
      const close = open === '{' ? '}' : ')';
      const start = rest[0] === '-' ? 2 : 1;
      const end = rest.indexOf(close, start);
      if (end > 0) {
        out.push({ kind: 'group', neg: rest[0] === '-', brace: open === '{', inner: tokenise(rest.slice(start, end)), raw: rest.slice(0, end + 1) });
        i += end + 1;
        continue;
      }
    }
    const word = /^\S+/.exec(rest)![0];
    const op = OP_WORD.exec(word);
    if (op) out.push({ kind: 'op', neg: op[1] === '-', name: op[2]!.toLowerCase(), value: op[3]!, raw: word });
    else out.push({ kind: 'word', raw: word });
    i += word.length;
  }
  return out;
}

const isKeyword = (t: Token | undefined, k: string): boolean => t?.kind === 'word' && t.raw === k;
const DATE_OPS = new Set(['after', 'newer', 'before', 'older', 'on', 'received', 'sent']);
const SIZE_OPS = new Set(['size', 'larger', 'smaller', 'newer_than', 'older_than']);
const canNegate = (t: Token): boolean =>
  t.kind === 'phrase' || t.kind === 'group' || (t.kind === 'word' && !['OR', 'AND', 'NOT'].includes(t.raw) && !t.raw.startsWith('-'))
  || (t.kind === 'op' && !DATE_OPS.has(t.name) && !SIZE_OPS.has(t.name) && t.name !== 'rfc822msgid');

function negate(t: Token): Token {
  if (t.kind === 'word') return { kind: 'word', raw: `-${t.raw}` };
  return { ...t, neg: !t.neg, raw: `-${t.raw}` } as Token;
}

/** NOT before a term negates it; AND between two terms is dropped unless it stands next to an OR. */
function connectives(tokens: Token[]): Token[] {
  const out: Token[] = [];
  for (let i = 0; i < tokens.length; i++) {
    const t = tokens[i]!;
    if (isKeyword(t, 'NOT') && tokens[i + 1] && canNegate(tokens[i + 1]!)) {
      out.push(negate(tokens[++i]!));
      continue;
    }
    if (isKeyword(t, 'AND') && out.length > 0 && i + 1 < tokens.length && !isKeyword(out[out.length - 1], 'OR') && !isKeyword(tokens[i + 1], 'OR')) continue;
    out.push(t.kind === 'group' ? { ...t, inner: connectives(t.inner) } : t);
  }
  return out;
}

const fold = (s: string): string => s.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().replace(/[\s_-]+/g, '');

function tagOf(value: string, ctx: QueryContext): string | null {
  const v = value.trim();
  const builtIn = (BUILT_IN_LABELS as readonly string[]).find((k) => k === v.toLowerCase());
  if (builtIn) return builtIn;
  const byKeyword = ctx.tags.find((t) => t.keyword.toLowerCase() === v.toLowerCase());
  if (byKeyword) return byKeyword.keyword;
  const byName = ctx.tags.find((t) => fold(t.name) === fold(v));
  return byName ? byName.keyword : null;
}

const SPECIAL_NAMES: Readonly<Record<string, string>> = {
  inbox: 'inbox', sent: 'sent', drafts: 'drafts', draft: 'drafts', trash: 'trash', bin: 'trash', deleted: 'trash', junk: 'junk', spam: 'junk', archive: 'archive', archives: 'archive',
};

function folderOf(value: string, ctx: QueryContext): string | null {
  const v = value.trim();
  const special = SPECIAL_NAMES[v.toLowerCase()];
  if (special) {
    const f = ctx.folders.find((x) => x.specialUse === special);
    if (f) return f.path;
    if (special === 'inbox') return 'INBOX';
  }
  if (v.toLowerCase() === 'snoozed') return ctx.snoozeFolder ?? null;
  const byName = ctx.folders.find((f) => fold(f.name) === fold(v));
  if (byName) return byName.path;
  const byPath = ctx.folders.find((f) => f.path === v);
  if (byPath) return byPath.path;
  return ctx.folders.length === 0 && v !== '' ? v : null;
}

/** A date written "YYYY-MM-DD" or "YYYY/MM/DD", as "YYYY-MM-DD" when it is a real day. */
export function readDay(value: string): string | null {
  const d = value.replace(/\//g, '-');
  return isValidDay(d) ? d : null;
}

const UNITS: Readonly<Record<string, number>> = { k: 1024, m: 1024 ** 2, g: 1024 ** 3 };

/** A size: a number (comma or point for decimals), an optional K, M or G and an optional "b" or "o". */
export function readSize(value: string): number | null {
  const m = /^(\d+(?:[.,]\d+)?)([kmg])?([bo])?$/i.exec(value.trim());
  if (!m) return null;
  const n = Math.round(Number(m[1]!.replace(',', '.')) * (m[2] ? UNITS[m[2].toLowerCase()]! : 1));
  return Number.isSafeInteger(n) ? n : null;
}

type Alternative = SearchTerms;

/** Criteria built term by term: single-valued fields keep their first value. */
class Builder {
  readonly c: Record<string, unknown> = {};
  readonly groups: Alternative[][] = [];
  set(field: keyof SearchTerms, value: unknown): void {
    if (this.c[field] === undefined) this.c[field] = value;
  }
  push(field: ExcludeField | 'excludeFolderIds' | 'excludeTag' | 'excludePriority', value: string): void {
    const list = (this.c[field] ??= []) as string[];
    if (!list.includes(value)) list.push(value);
  }
}

const EXCLUDED: Readonly<Record<string, ExcludeField>> = {
  text: 'excludeText', from: 'excludeFrom', to: 'excludeTo', cc: 'excludeCc', bcc: 'excludeBcc', subject: 'excludeSubject', body: 'excludeBody',
  list: 'excludeList', deliveredTo: 'excludeDeliveredTo', filename: 'excludeFilename',
};
const ADDRESS_OPS: Readonly<Record<string, 'from' | 'to' | 'cc' | 'bcc' | 'deliveredTo'>> = { from: 'from', to: 'to', cc: 'cc', bcc: 'bcc', deliveredto: 'deliveredTo' };
const TEXT_OPS: Readonly<Record<string, 'subject' | 'list' | 'filename' | 'body'>> = {
  subject: 'subject', list: 'list', filename: 'filename', attachment: 'filename', attachments: 'filename', attachmentnames: 'filename', body: 'body',
};
const YES = new Set(['yes', 'true']);
const NO = new Set(['no', 'false']);

/**
 * Applies one operator term. Answers false when the operator is unknown or its value invalid
 * (the term then stays in the free text). `me` gives the own addresses to use for "me", or null.
 */
function applyOp(b: Builder, name: string, value: string, neg: boolean, ctx: QueryContext): boolean {
  const v = value.trim();
  if (v === '') return false;
  const me = v.toLowerCase() === 'me' && !ctx.keepMe ? ctx.ownAddresses : null;
  const address = ADDRESS_OPS[name];
  if (address) {
    if (me) {
      if (me.length === 0) return false;
      if (neg) for (const a of me) b.push(EXCLUDED[address]!, a);
      else if (me.length === 1) b.set(address, me[0]);
      else b.groups.push(me.map((a) => ({ [address]: a })));
      return true;
    }
    const value = v.toLowerCase() === 'me' ? 'me' : v;
    if (neg) b.push(EXCLUDED[address]!, value);
    else b.set(address, value);
    return true;
  }
  if (name === 'participants' || name === 'recipients') {
    const fields = name === 'participants' ? (['from', 'to', 'cc', 'bcc'] as const) : (['to', 'cc', 'bcc'] as const);
    const values = me ?? [v.toLowerCase() === 'me' ? 'me' : v];
    if (values.length === 0) return false;
    if (neg) for (const f of fields) for (const a of values) b.push(EXCLUDED[f]!, a);
    else b.groups.push(fields.flatMap((f) => values.map((a) => ({ [f]: a }))));
    return true;
  }
  const text = TEXT_OPS[name];
  if (text) {
    if (neg) b.push(EXCLUDED[text]!, v);
    else b.set(text, v);
    return true;
  }
  switch (name) {
    case 'tag': case 'label': case 'category': {
      const tag = tagOf(v, ctx);
      if (tag === null) return false;
      if (neg) b.push('excludeTag', tag);
      else b.set('tag', tag);
      return true;
    }
    case 'in': case 'folder': {
      const path = folderOf(v, ctx);
      if (path === null) return false;
      if (neg) b.push('excludeFolderIds', path);
      else b.set('folderId', path);
      return true;
    }
    case 'rfc822msgid':
      if (neg) return false;
      b.set('messageId', v.replace(/^<|>$/g, ''));
      return true;
    case 'importance': case 'priority': {
      const p = v.toLowerCase();
      if (p !== 'high' && p !== 'normal' && p !== 'low') return false;
      if (neg) b.push('excludePriority', p);
      else b.set('priority', p as Priority);
      return true;
    }
    case 'has': {
      const w = v.toLowerCase();
      if (w === 'attachment' || w === 'attachments') b.set('hasAttachments', !neg);
      else if (w === 'userlabels') b.set('tagged', !neg);
      else if (w === 'nouserlabels') b.set('tagged', neg);
      else return false;
      return true;
    }
    case 'hasattachment': case 'hasattachments': case 'isread': case 'read': case 'hasflag': case 'isflagged': {
      const w = v.toLowerCase();
      if (!YES.has(w) && !NO.has(w)) return false;
      const yes = YES.has(w) !== neg;
      if (name.startsWith('hasattachment')) return applyOp(b, 'has', 'attachment', !yes, ctx);
      if (name.endsWith('read')) return applyOp(b, 'is', yes ? 'read' : 'unread', false, ctx);
      return applyOp(b, 'is', 'flagged', !yes, ctx);
    }
    case 'is': {
      const w = v.toLowerCase();
      switch (w) {
        case 'unread': case 'read': {
          if (b.c['unseenOnly'] === undefined && b.c['seenOnly'] === undefined) b.set((w === 'unread') !== neg ? 'unseenOnly' : 'seenOnly', true);
          return true;
        }
        case 'flagged': case 'starred': b.set('flagged', !neg); return true;
        case 'answered': case 'replied': b.set('answered', !neg); return true;
        case 'forwarded': b.set('forwarded', !neg); return true;
        case 'muted': b.set('muted', !neg); return true;
        case 'pinned': b.set('pinned', !neg); return true;
        case 'snoozed': return applyOp(b, 'in', 'snoozed', neg, ctx);
        case 'important':
          if (neg) b.push('excludePriority', 'high');
          else b.set('priority', 'high');
          return true;
        default: return false;
      }
    }
  }
  if (neg) return false;
  switch (name) {
    case 'after': case 'newer': case 'before': case 'older': {
      const day = readDay(v);
      if (day === null) return false;
      b.set(name === 'after' || name === 'newer' ? 'dateFrom' : 'dateTo', day);
      return true;
    }
    case 'on': case 'received': case 'sent': {
      if (name !== 'on' && isReceivedPhrase(v.toLowerCase())) {
        b.set('receivedWithin', v.toLowerCase());
        return true;
      }
      const range = /^(.+?)\.\.(.+)$/.exec(v);
      if (range) {
        const [from, to] = [readDay(range[1]!), readDay(range[2]!)];
        if (from === null || to === null || from > to) return false;
        b.set('dateFrom', from);
        b.set('dateTo', nextDay(to));
        return true;
      }
      const cmp = /^(>=|<=|>|<)?(.+)$/.exec(v)!;
      const day = readDay(cmp[2]!);
      if (day === null) return false;
      switch (cmp[1]) {
        case '>=': b.set('dateFrom', day); break;
        case '>': b.set('dateFrom', nextDay(day)); break;
        case '<': b.set('dateTo', day); break;
        case '<=': b.set('dateTo', nextDay(day)); break;
        default: b.set('dateFrom', day); b.set('dateTo', nextDay(day));
      }
      return true;
    }
    case 'size': {
      const range = /^(.+?)\.\.(.+)$/.exec(v);
      if (range) {
        const [lo, hi] = [readSize(range[1]!), readSize(range[2]!)];
        if (lo === null || hi === null || lo > hi) return false;
        b.set('largerThan', Math.max(0, lo - 1));
        b.set('smallerThan', hi + 1);
        return true;
      }
      const cmp = /^(>=|<=|>|<)?(.+)$/.exec(v)!;
      const n = readSize(cmp[2]!);
      if (n === null) return false;
      switch (cmp[1]) {
        case '>=': b.set('largerThan', Math.max(0, n - 1)); break;
        case '<': b.set('smallerThan', n); break;
        case '<=': b.set('smallerThan', n + 1); break;
        default: b.set('largerThan', n);
      }
      return true;
    }
    case 'larger': case 'smaller': {
      const n = readSize(v);
      if (n === null) return false;
      b.set(name === 'larger' ? 'largerThan' : 'smallerThan', n);
      return true;
    }
    case 'newer_than': case 'older_than': {
      const age = v.toLowerCase();
      if (!isValidAge(age)) return false;
      b.set(name === 'newer_than' ? 'newerThan' : 'olderThan', age);
      return true;
    }
  }
  return false;
}

/** One alternative of a group from one term, or null when the term cannot be one. */
function alternative(t: Token, ctx: QueryContext): Alternative[] | null {
  const b = new Builder();
  if (t.kind === 'op') {
    if (/\.\./.test(t.value) && (DATE_OPS.has(t.name) || t.name === 'size')) return null;
    if (!applyOp(b, t.name, t.value, t.neg, ctx)) return null;
    // "me" with several addresses inside a group gives one alternative per address.
    if (b.groups.length > 0) return Object.keys(b.c).length === 0 && b.groups.length === 1 ? b.groups[0]! : null;
    return [b.c as Alternative];
  }
  if (t.kind === 'phrase' || (t.kind === 'word' && !['OR', 'AND', 'NOT'].includes(t.raw))) {
    const raw = t.kind === 'phrase' ? t.value.trim() : t.raw;
    const neg = t.kind === 'phrase' ? t.neg : raw.startsWith('-') && raw.length > 1;
    const value = t.kind === 'word' && neg ? raw.slice(1) : raw;
    if (value === '') return null;
    return [neg ? { excludeText: [value] } : { text: value }];
  }
  return null;
}

/** A group's alternatives, or null when one of them cannot be an alternative. */
function groupOf(terms: Token[], ctx: QueryContext): Alternative[] | null {
  const out: Alternative[] = [];
  for (const t of terms) {
    const alt = alternative(t, ctx);
    if (!alt) return null;
    out.push(...alt);
  }
  return out.length > 0 ? out : null;
}

/** Terms of a round-bracket group when they are joined by OR between every pair, else null. */
function orTerms(inner: Token[]): Token[] | null {
  if (inner.length < 3 || inner.length % 2 === 0) return null;
  const terms: Token[] = [];
  for (let i = 0; i < inner.length; i++) {
    if (i % 2 === 1) {
      if (!isKeyword(inner[i], 'OR')) return null;
    } else {
      if (isKeyword(inner[i], 'OR')) return null;
      terms.push(inner[i]!);
    }
  }
  return terms;
}

/** Reads a query into criteria; what cannot be read is the free text (blanks collapsed). */
export function parseQuery(query: string, ctx: QueryContext): SearchCriteria {
  const rewritten = query
    .replace(/(^|\s)(received|sent)\s*(>=|<=|>|<)\s*(\S+)/gi, (_, pre: string, op: string, cmp: string, d: string) => `${pre}${op}:${cmp}${d}`)
    .replace(/(^|\s)(size)\s*(>=|<=|>|<)\s*(\S+)/gi, (_, pre: string, op: string, cmp: string, n: string) => `${pre}${op}:${cmp}${n}`);
  const tokens = connectives(tokenise(rewritten));
  const b = new Builder();
  const free: string[] = [];
  // Terms joined by OR outside brackets: collected first, each run becoming one group.
  const items: (Token | { kind: 'or'; terms: Token[] })[] = [];
  for (let i = 0; i < tokens.length; i++) {
    const t = tokens[i]!;
    if (isKeyword(tokens[i + 1], 'OR') && tokens[i + 2] && !isKeyword(t, 'OR')) {
      const terms = [t];
      let j = i;
      while (isKeyword(tokens[j + 1], 'OR') && tokens[j + 2] && !isKeyword(tokens[j + 2], 'OR')) {
        terms.push(tokens[j + 2]!);
        j += 2;
      }
      items.push({ kind: 'or', terms });
      i = j;
      continue;
    }
    items.push(t);
  }
  const rawOf = (t: Token): string => t.raw;
  for (const item of items) {
    if (item.kind === 'or') {
      const g = groupOf(item.terms, ctx);
      if (g) b.groups.push(g);
      else free.push(item.terms.map(rawOf).join(' OR '));
      continue;
    }
    const t = item;
    if (t.kind === 'group') {
      const terms = t.brace ? t.inner.filter((x) => !isKeyword(x, 'OR')) : orTerms(t.inner);
      if (!terms || terms.length === 0) {
        free.push(t.raw);
        continue;
      }
      if (t.neg) {
        // Each term is excluded: all of them must be negatable.
        const trial = new Builder();
        const ok = terms.every((x) => canNegate(x) && applyTerm(trial, negate(x), ctx, []));
        if (!ok) free.push(t.raw);
        else applyInto(b, trial);
        continue;
      }
      const g = groupOf(terms, ctx);
      if (g) b.groups.push(g);
      else free.push(t.raw);
      continue;
    }
    applyTerm(b, t, ctx, free);
  }
  const text = free.join(' ').replace(/\s+/g, ' ').trim();
  if (text !== '') b.set('text', text);
  const anyOf = b.groups.length > 0 ? { anyOf: b.groups } : {};
  return normaliseCriteria({ ...b.c, ...anyOf });
}

function applyInto(into: Builder, from: Builder): void {
  for (const [k, v] of Object.entries(from.c)) {
    if (Array.isArray(v)) for (const x of v) into.push(k as ExcludeField, x as string);
    else into.set(k as keyof SearchTerms, v);
  }
  into.groups.push(...from.groups);
}

/** One term outside groups; what is not read goes to `free`. Answers whether it was read. */
function applyTerm(b: Builder, t: Token, ctx: QueryContext, free: string[]): boolean {
  if (t.kind === 'op') {
    if (applyOp(b, t.name, t.value, t.neg, ctx)) return true;
    free.push(t.raw);
    return false;
  }
  if (t.kind === 'phrase') {
    const v = t.value.trim();
    if (v === '') return false;
    if (t.neg) b.push('excludeText', v);
    else free.push(v);
    return true;
  }
  if (t.kind === 'word') {
    if (t.raw.startsWith('-') && t.raw.length > 1) {
      b.push('excludeText', t.raw.slice(1));
      return true;
    }
    free.push(t.raw);
    return true;
  }
  free.push(t.raw);
  return false;
}

// Writing criteria back as a query.

const NEEDS_QUOTES = /[\s:"(){}]/;
const quoted = (v: string): string => (NEEDS_QUOTES.test(v) || v.startsWith('-') || v === '' ? `"${v}"` : v);
const op = (name: string, v: string, neg = false): string => `${neg ? '-' : ''}${name}:${quoted(v)}`;

/** A byte count with the largest unit that divides it exactly. */
export function writeSize(n: number): string {
  for (const [unit, size] of [['G', 1024 ** 3], ['M', 1024 ** 2], ['K', 1024]] as const) if (n > 0 && n % size === 0) return `${n / size}${unit}`;
  return String(n);
}

const WRITTEN_EXCLUSIONS: ReadonlyArray<[ExcludeField, string]> = [
  ['excludeFrom', 'from'], ['excludeTo', 'to'], ['excludeCc', 'cc'], ['excludeBcc', 'bcc'], ['excludeSubject', 'subject'], ['excludeBody', 'body'],
  ['excludeList', 'list'], ['excludeDeliveredTo', 'deliveredto'], ['excludeFilename', 'filename'],
];

const ALTERNATIVE_OPS: ReadonlyArray<[keyof SearchTerms, string]> = [
  ['from', 'from'], ['to', 'to'], ['cc', 'cc'], ['bcc', 'bcc'], ['subject', 'subject'], ['body', 'body'], ['list', 'list'], ['deliveredTo', 'deliveredto'],
  ['filename', 'filename'], ['folderId', 'in'], ['tag', 'tag'], ['messageId', 'rfc822msgid'], ['priority', 'importance'],
];

/** One alternative as a single term, or null when it holds more than one condition. */
function writeAlternative(a: SearchTerms): string | null {
  const keys = Object.keys(a) as (keyof SearchTerms)[];
  if (keys.length !== 1) return null;
  const k = keys[0]!;
  const v = a[k];
  if (k === 'text' && typeof v === 'string') return quoted(v);
  if (k === 'excludeText' && Array.isArray(v) && v.length === 1) return `-${quoted(v[0]!)}`;
  const plain = ALTERNATIVE_OPS.find(([f]) => f === k);
  if (plain && typeof v === 'string') return op(plain[1], v);
  const excluded = WRITTEN_EXCLUSIONS.find(([f]) => f === k);
  if (excluded && Array.isArray(v) && v.length === 1) return op(excluded[1], v[0]!, true);
  const written = writeQuery(a);
  return written !== '' && !written.includes(' ') ? written : null;
}

/**
 * The criteria as a query, in a fixed order. Fields the form shows in their own boxes are left
 * out when `skip` names them.
 */
export function writeQuery(c: SearchCriteria, skip: ReadonlySet<string> = new Set()): string {
  const out: string[] = [];
  const has = (k: keyof SearchCriteria): boolean => c[k] !== undefined && !skip.has(k);
  if (has('text')) out.push(c.text!);
  for (const w of c.excludeText ?? []) out.push(`-${quoted(w)}`);
  if (has('from')) out.push(op('from', c.from!));
  if (has('to')) out.push(op('to', c.to!));
  if (has('subject')) out.push(op('subject', c.subject!));
  if (has('cc')) out.push(op('cc', c.cc!));
  if (has('bcc')) out.push(op('bcc', c.bcc!));
  for (const [field, name] of WRITTEN_EXCLUSIONS) for (const v of c[field] ?? []) out.push(op(name, v, true));
  if (has('folderId')) out.push(op('in', c.folderId!));
  for (const p of c.excludeFolderIds ?? []) out.push(op('in', p, true));
  if (has('tag')) out.push(op('tag', c.tag!));
  for (const t of c.excludeTag ?? []) out.push(op('tag', t, true));
  if (has('dateFrom')) out.push(`after:${c.dateFrom}`);
  if (has('dateTo')) out.push(`before:${c.dateTo}`);
  if (c.hasAttachments !== undefined && (c.hasAttachments === false || !skip.has('hasAttachments'))) out.push(c.hasAttachments ? 'has:attachment' : '-has:attachment');
  if (c.flagged !== undefined && (c.flagged === false || !skip.has('flagged'))) out.push(c.flagged ? 'is:flagged' : '-is:flagged');
  if (c.unseenOnly === true && !skip.has('unseenOnly')) out.push('is:unread');
  if (c.seenOnly === true) out.push('is:read');
  for (const k of ['answered', 'forwarded', 'muted', 'pinned'] as const) if (c[k] !== undefined) out.push(`${c[k] ? '' : '-'}is:${k}`);
  if (c.tagged !== undefined) out.push(c.tagged ? 'has:userlabels' : 'has:nouserlabels');
  if (c.largerThan !== undefined) out.push(`larger:${writeSize(c.largerThan)}`);
  if (c.smallerThan !== undefined) out.push(`smaller:${writeSize(c.smallerThan)}`);
  if (c.newerThan !== undefined) out.push(`newer_than:${c.newerThan}`);
  if (c.olderThan !== undefined) out.push(`older_than:${c.olderThan}`);
  if (c.receivedWithin !== undefined) out.push(op('received', c.receivedWithin));
  if (c.filename !== undefined) out.push(op('filename', c.filename));
  if (c.body !== undefined) out.push(op('body', c.body));
  if (c.list !== undefined) out.push(op('list', c.list));
  if (c.deliveredTo !== undefined) out.push(op('deliveredto', c.deliveredTo));
  if (c.messageId !== undefined) out.push(op('rfc822msgid', c.messageId));
  if (c.priority !== undefined) out.push(`importance:${c.priority}`);
  for (const p of c.excludePriority ?? []) out.push(`-importance:${p}`);
  for (const g of c.anyOf ?? []) {
    const alts = g.map(writeAlternative);
    if (alts.some((a) => a === null)) continue;
    out.push(alts.length === 1 ? `{${alts[0]}}` : alts.join(' OR '));
  }
  return out.join(' ');
}
