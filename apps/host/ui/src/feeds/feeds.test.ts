import { describe, expect, test } from 'vitest';
import { entryBody } from './entry-body';
import { acceptedFeedAddress, displayedPeriod, feedInitials, feedTree, openableLink, readFeed, type FeedRecord } from './feed-model';

const feed = (id: string, over: Partial<FeedRecord> = {}): FeedRecord => ({ id, url: `https://${id}.exemple.fr/flux`, title: '', folder: '', refreshMinutes: 30, lastRefreshAt: null, lastError: null, ...over });

test.each([[2, 5], [5, 5], [17.9, 17], [null, 60], [Number.NaN, 60]])('a period of %s minutes shows as %i', (minutes, shown) => {
  expect(displayedPeriod(minutes as number | null)).toBe(shown);
});

test('the feed tree: no folder first, folders by name, feeds by title else host, unread summed', () => {
  const tree = feedTree([
    feed('b', { title: 'Bulletin', folder: ' Santé ' }),
    feed('sans', { title: '' }),
    feed('a', { title: 'Actualités', folder: 'Santé' }),
    feed('z', { title: 'Zèbre' }),
    feed('e', { title: 'Éthique', folder: 'Admin' }),
    feed('x', { title: ' ', url: 'http://claire.exemple.fr/' }),
  ], { a: 2, b: 3, x: 1 }, 'fr', 'Sans titre');
  expect(tree.map((g) => [g.folder, g.feeds.map((f) => f.id), g.unread])).toEqual([
    ['', ['x', 'sans', 'z'], 1],
    ['Admin', ['e'], 0],
    ['Santé', ['a', 'b'], 5],
  ]);
  expect([feedInitials(feed('a', { title: 'La revue « Prescrire »' })), feedInitials(feed('www-n', { url: 'https://www.nouvelles.fr/' }))]).toEqual(['LR', 'N']);
});

test.each([
  ['https://exemple.fr/flux.xml', 'https://exemple.fr/flux.xml'],
  ['  https://Exemple.fr/rss  ', 'https://exemple.fr/rss'],
  ['http://exemple.fr/flux', null],
  ['https://moi:secret@exemple.fr/flux', null],
  ['feed://exemple.fr/flux', null],
  ['', null],
])('a new feed address %j is %j', (typed, accepted) => {
  expect(acceptedFeedAddress(typed)).toBe(accepted);
});

test.each([
  ['https://exemple.fr/article?id=1', 'https://exemple.fr/article?id=1'],
  ['http://exemple.fr/a', 'http://exemple.fr/a'],
  ['file:///etc/passwd', null],
  ['javascript:alert(1)', null],
  ['data:text/html,<b>x</b>', null],
  ['exemple.fr/sans-schema', null],
  [null, null],
])('the article link %j opens as %j', (link, opened) => {
  expect(openableLink(link)).toBe(opened);
});

test('a feed record without id or address is dropped; a period that is not a number reads as none', () => {
  expect(readFeed({ url: 'https://x' })).toBeNull();
  expect(readFeed({ id: 'f', url: 'https://x', refreshMinutes: '15' })?.refreshMinutes).toBeNull();
});

describe('entry bodies', () => {
  const hostile = [
    '<p onclick="steal()">Texte <b>gras</b></p>',
    '<script>alert(1)</script><img src="https://images.exemple.fr/photo.jpg" onerror="alert(2)">',
    '<img src="https://suivi.list-manage.com/track/open.php?u=1" width="1" height="1">',
    '<iframe src="https://exemple.fr/"></iframe><a href="javascript:alert(3)">lien</a>',
    '<svg><script>alert(4)</script></svg><form action="https://exemple.fr"><input name="x"></form>',
  ].join('');

  test('scripts, handlers, frames and forms are inert and remote content is blocked and counted', () => {
    const body = entryBody(hostile, { allowRemoteContent: false, dark: false });
    const inner = body.document.slice(body.document.indexOf('<body>'));
    expect(inner).not.toMatch(/<script/i);
    expect(inner).not.toMatch(/<iframe|<form/i);
    expect(inner).not.toMatch(/\son[a-z]+=/i);
    expect(inner).not.toMatch(/href="javascript:/i);
    expect(inner).not.toMatch(/\ssrc="https:/i);
    expect(body.blockedCount).toBeGreaterThanOrEqual(2);
    expect(body.document).toContain("default-src 'none'");
    expect(body.document).toContain('<meta name="referrer" content="no-referrer">');
    expect(body.document).toContain('max-width:35em');
  });

  test('remote content allowed: images load, open trackers stay neutralised and counted', () => {
    const body = entryBody(hostile, { allowRemoteContent: true, dark: true });
    expect(body.document).toMatch(/\ssrc="https:\/\/images\.exemple\.fr\/photo\.jpg"/);
    expect(body.document).not.toMatch(/\ssrc="https:\/\/suivi\.list-manage\.com/);
    expect([body.blockedCount, body.trackers]).toEqual([0, 1]);
    expect(body.document).toContain('invert(0.92)');
  });
});
