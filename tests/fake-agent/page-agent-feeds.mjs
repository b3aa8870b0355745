// Feeds of the fake agent: followed feeds with seeded entries. Nothing is fetched: an address the
// script knows ("feedSources") gives a title and the entries a refresh brings; any other is
// refused as an invalid feed address. OPML documents are counted, not parsed.
//
// Script members (under "page"):
//   "feeds":        [FeedRecord, ...]                      followed feeds
//   "feedEntries":  {feedId: [FeedEntry, ...]}             their entries
//   "feedSources":  {url: {title, entries: [FeedEntry]}}   what adding and refreshing that address brings
//   "opmlImport":   {added, skipped, rejected: [...]}      feedOpmlImport answer
class Refusal extends Error {}

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

/** The address as the agent keeps it: host in lower case, no trailing slash after the path. */
function normalised(url) {
  const u = new URL(url);
  return `${u.protocol}//${u.host.toLowerCase()}${u.pathname.replace(/\/+$/, '') || ''}${u.search}`;
}

export function feedsHandlers(seed) {
  const feeds = clone(seed.feeds) ?? [];
  const entries = new Map(Object.entries(clone(seed.feedEntries) ?? {}));
  const sources = clone(seed.feedSources) ?? {};
  let counter = 0;
  const entriesOf = (id) => {
    if (!entries.has(id)) entries.set(id, []);
    return entries.get(id);
  };
  const refresh = (feed) => {
    const source = sources[feed.url] ?? sources[`${feed.url}/`];
    const list = entriesOf(feed.id);
    let added = 0;
    for (const e of source?.entries ?? []) {
      if (list.some((x) => x.id === e.id)) continue;
      list.unshift({ unread: true, flagged: false, feedId: feed.id, ...clone(e) });
      added += 1;
    }
    feed.lastRefreshAt = new Date().toISOString();
    return added;
  };
  return {
    Refusal,
    handlers: {
      feedList: () => clone(feeds),
      feedAdd: ({ url }) => {
        let key;
        try {
          key = normalised(url);
        } catch {
          throw new Refusal('InvalidFeedUrlError: adresse de flux invalide');
        }
        const known = feeds.find((f) => normalised(f.url) === key);
        if (known) return clone(known);
        const source = sources[key] ?? sources[`${key}/`];
        if (!source) throw new Refusal('InvalidFeedUrlError: aucun flux à cette adresse');
        const feed = { id: `feed-${++counter}`, url: key, title: source.title ?? '', folder: '', refreshMinutes: 30, lastRefreshAt: null, lastError: null };
        feeds.push(feed);
        return clone(feed);
      },
      feedRemove: ({ id }) => {
        const i = feeds.findIndex((f) => f.id === id);
        if (i >= 0) feeds.splice(i, 1);
        entries.delete(id);
      },
      feedEntryList: ({ feedId }) => clone(entriesOf(feedId)),
      feedEntryMark: ({ feedId, entryId, unread, flagged }) => {
        const e = entriesOf(feedId).find((x) => x.id === entryId);
        if (!e) throw new Refusal('entrée inconnue');
        if (typeof unread === 'boolean') e.unread = unread;
        if (typeof flagged === 'boolean') e.flagged = flagged;
      },
      feedRefresh: ({ feedId }) => {
        const feed = feeds.find((f) => f.id === feedId);
        if (!feed) throw new Refusal('flux inconnu');
        return { added: refresh(feed) };
      },
      feedRefreshAll: () => feeds.map((f) => ({ added: refresh(f), updated: 0, purged: 0 })),
      feedUnreadCounts: () => Object.fromEntries(feeds.map((f) => [f.id, entriesOf(f.id).filter((e) => e.unread).length])),
      feedOpmlImport: ({ document }) => {
        if (typeof document !== 'string' || !document.includes('<opml')) throw new Refusal('document OPML illisible');
        return clone(seed.opmlImport) ?? { added: 0, skipped: 0, rejected: [] };
      },
      feedOpmlExport: () => `<?xml version="1.0" encoding="UTF-8"?>\n<opml version="2.0"><head><title>Veille</title></head><body>${feeds.map((f) => `<outline type="rss" text="${f.title}" xmlUrl="${f.url}"/>`).join('')}</body></opml>\n`,
    },
  };
}
