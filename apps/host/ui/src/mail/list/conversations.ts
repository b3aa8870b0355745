// Conversation grouping: replies join what they answer through In-Reply-To or the newest listed
// References entry; messages linked to nothing fall together by normalised subject.
import { compareInstantsDesc, instantOf } from './instants';
import { normalizeSubject } from './subject';
import type { Conversation, ListedMessage } from './types';

type Grouped = Pick<ListedMessage, 'id' | 'messageId' | 'inReplyTo' | 'references' | 'subject' | 'date' | 'seen' | 'flagged' | 'hasAttachments'>;

function find(parent: Map<string, string>, id: string): string {
  let root = id;
  while (parent.get(root) !== root) root = parent.get(root)!;
  for (let at = id; at !== root; ) {
    const next = parent.get(at)!;
    parent.set(at, root);
    at = next;
  }
  return root;
}

function union(parent: Map<string, string>, a: string, b: string): void {
  const ra = find(parent, a);
  const rb = find(parent, b);
  if (ra !== rb) parent.set(rb, ra);
}

/** Members in date order (oldest first; an unreadable date counts as the oldest). */
export function byDateAscending<T extends { date: string }>(list: readonly T[]): T[] {
  return list
    .map((m, i) => ({ m, i, t: instantOf(m.date) }))
    .sort((a, b) => {
      const na = Number.isNaN(a.t);
      const nb = Number.isNaN(b.t);
      if (na !== nb) return na ? -1 : 1;
      return (na ? 0 : a.t - b.t) || a.i - b.i;
    })
    .map((x) => x.m);
}

/** The conversation groups of the listed messages, newest conversation first. */
export function groupMembers<T extends Grouped>(summaries: readonly T[]): T[][] {
  const byMessageId = new Map<string, T>();
  for (const s of summaries) if (s.messageId && !byMessageId.has(s.messageId)) byMessageId.set(s.messageId, s);
  const parent = new Map<string, string>();
  for (const s of summaries) parent.set(s.id, s.id);
  const linked = new Set<string>();
  for (const s of summaries) {
    let target = s.inReplyTo ? byMessageId.get(s.inReplyTo) : undefined;
    if (!target && Array.isArray(s.references)) {
      for (let i = s.references.length - 1; i >= 0 && !target; i--) target = byMessageId.get(s.references[i]!);
    }
    if (!target || target.id === s.id) continue;
    union(parent, target.id, s.id);
    linked.add(s.id);
    linked.add(target.id);
  }
  const buckets = new Map<string, string>();
  for (const s of summaries) {
    if (linked.has(s.id)) continue;
    const key = normalizeSubject(s.subject);
    if (key === '') continue;
    const first = buckets.get(key);
    if (first === undefined) buckets.set(key, s.id);
    else union(parent, first, s.id);
  }
  const groups = new Map<string, T[]>();
  for (const s of summaries) {
    const root = find(parent, s.id);
    const g = groups.get(root);
    if (g) g.push(s);
    else groups.set(root, [s]);
  }
  return [...groups.values()]
    .map((g) => byDateAscending(g))
    .map((g) => ({ g, t: instantOf(g[g.length - 1]!.date) }))
    .sort((a, b) => compareInstantsDesc(a.t, b.t))
    .map((x) => x.g);
}

/** The conversations of the listed messages, newest first. */
export function groupConversations(summaries: readonly Grouped[]): Conversation[] {
  return groupMembers(summaries).map((members) => {
    const oldest = members[0]!;
    const newest = members[members.length - 1]!;
    return {
      id: oldest.id,
      subject: oldest.subject,
      messageIds: members.map((m) => m.id),
      latestDate: newest.date,
      unreadCount: members.filter((m) => m.seen === false).length,
      hasFlagged: members.some((m) => m.flagged === true),
      hasAttachments: members.some((m) => m.hasAttachments === true),
    };
  });
}
