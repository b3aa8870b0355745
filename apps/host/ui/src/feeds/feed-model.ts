// Feeds and entries as the page reads them from the agent, the feed tree of the navigation, the
// displayed refresh period, the checks on a new feed's address and on an article's link. Pure.
import { normaliseEventUrl } from '../calendar/events';

export interface FeedRecord {
  id: string;
  url: string;
  title: string;
  folder: string;
  refreshMinutes: number | null;
  lastRefreshAt: string | null;
  lastError: string | null;
}

export interface FeedEntry {
  id: string;
  feedId: string;
  title: string;
  author: string;
  link: string | null;
  publishedAt: string | null;
  fetchedAt: string | null;
  unread: boolean;
  flagged: boolean;
  contentHtml: string;
}

const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const optional = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : null);

export function readFeed(v: unknown): FeedRecord | null {
  const r = (typeof v === 'object' && v !== null ? v : {}) as Record<string, unknown>;
  if (typeof r['id'] !== 'string' || r['id'] === '' || typeof r['url'] !== 'string') return null;
  const minutes = r['refreshMinutes'];
  return {
    id: r['id'], url: r['url'], title: text(r['title']), folder: text(r['folder']),
    refreshMinutes: typeof minutes === 'number' && Number.isFinite(minutes) ? minutes : null,
    lastRefreshAt: optional(r['lastRefreshAt']), lastError: optional(r['lastError']),
  };
}

export function readEntry(v: unknown, feedId: string): FeedEntry | null {
  const r = (typeof v === 'object' && v !== null ? v : {}) as Record<string, unknown>;
  if (typeof r['id'] !== 'string' || r['id'] === '') return null;
  return {
    id: r['id'], feedId: typeof r['feedId'] === 'string' ? r['feedId'] : feedId, title: text(r['title']), author: text(r['author']),
    link: optional(r['link']), publishedAt: optional(r['publishedAt']), fetchedAt: optional(r['fetchedAt']),
    unread: r['unread'] === true, flagged: r['flagged'] === true, contentHtml: text(r['contentHtml']),
  };
}

/** The refresh period shown: whole minutes, at least 5; 60 when the agent gave none. */
export function displayedPeriod(minutes: number | null | undefined): number {
  if (typeof minutes !== 'number' || !Number.isFinite(minutes)) return 60;
  return Math.max(5, Math.floor(minutes));
}

function httpsHost(url: string): string | null {
  try {
    const u = new URL(url);
    return u.protocol === 'https:' && u.hostname ? u.hostname : null;
  } catch {
    return null;
  }
}

/** The name a feed is listed under: its trimmed title, else the host of its https address; null for neither. */
export function feedName(feed: Pick<FeedRecord, 'title' | 'url'>): string | null {
  return feed.title.trim() || httpsHost(feed.url);
}

/** Up to two initials from the title's words, else the host's first letter. */
export function feedInitials(feed: Pick<FeedRecord, 'title' | 'url'>): string {
  const words = feed.title.trim().split(/\s+/).filter((w) => /\p{L}|\p{N}/u.test(w));
  const letters = words.slice(0, 2).map((w) => [...w.replace(/^[^\p{L}\p{N}]+/u, '')][0] ?? '').join('');
  return (letters || [...(httpsHost(feed.url)?.replace(/^www\./, '') ?? '?')][0] || '?').toLocaleUpperCase();
}

export interface FeedGroup {
  /** The trimmed folder name; "" for the feeds without folder. */
  folder: string;
  feeds: FeedRecord[];
  unread: number;
}

/** Feeds by trimmed folder: the group without folder first, then by folder; feeds by name within. */
export function feedTree(feeds: readonly FeedRecord[], unread: Readonly<Record<string, number>>, locale: string, untitled: string): FeedGroup[] {
  const collator = new Intl.Collator(locale, { sensitivity: 'base' });
  const groups = new Map<string, FeedRecord[]>();
  for (const f of feeds) {
    const key = f.folder.trim();
    groups.set(key, [...(groups.get(key) ?? []), f]);
  }
  const name = (f: FeedRecord): string => feedName(f) ?? untitled;
  return [...groups.entries()]
    .sort(([a], [b]) => (a === '' ? -1 : b === '' ? 1 : collator.compare(a, b)))
    .map(([folder, list]) => {
      const sorted = [...list].sort((x, y) => collator.compare(name(x), name(y)));
      return { folder, feeds: sorted, unread: sorted.reduce((sum, f) => sum + Math.max(0, unread[f.id] ?? 0), 0) };
    });
}

/** A new feed's address is refused unless it is https without credentials. */
export function acceptedFeedAddress(typed: string): string | null {
  const t = typed.trim();
  if (!/^https:\/\//i.test(t)) return null;
  try {
    const u = new URL(t);
    if (u.protocol !== 'https:' || !u.hostname || u.username || u.password) return null;
    return u.href;
  } catch {
    return null;
  }
}

/** The article's link as the browser may open it: http(s) only, never file:, javascript: or data:. */
export function openableLink(link: string | null): string | null {
  if (!link || !/^https?:\/\//i.test(link.trim())) return null;
  return normaliseEventUrl(link) ?? null;
}
