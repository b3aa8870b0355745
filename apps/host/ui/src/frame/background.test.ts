import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createAppLocaleStore } from '../i18n';
import { createAccountHealthStore, failureKind, connectionFromFailure, quotaFact, readQuota, syncFact } from './account-health';
import { coalescedRefresh } from './coalesce';
import { createFrameBanners } from './frame-banners';
import { offlineRetentionDays } from './mount';
import { MAX_TIMER_MS, pauseBannerView, pauseRedrawDelay, presetEnd, readPause } from './pause';
import { startPeriodicWork } from './periodic';
import { panelReloads, routeSyncDomains } from './sync-domains';
import { exitRefusedText, readExitRefusals } from './update-banners';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: locale.t, plural: locale.plural };
const at = (h: number, m = 0, day = 19) => new Date(2026, 11, day, h, m);

describe('notification pause', () => {
  const now = at(14, 0);
  test.each([
    ['in 30 minutes: all three presets', at(14, 30), ['oneHour', 'twoHours', 'tomorrow']],
    ['in 90 minutes: two hours and tomorrow', at(15, 30), ['twoHours', 'tomorrow']],
    ['tomorrow at 10:00: none', at(10, 0, 20), []],
  ])('%s', (_, until, presets) => {
    expect(readPause({ pausedUntil: until.toISOString() }, now)).toEqual({ until, presets });
  });

  test.each([
    ['ended', { pausedUntil: at(13, 0).toISOString() }],
    ['unreadable', { pausedUntil: 'bientôt' }],
    ['absent', { enabled: true }],
    ['no group', null],
  ])('%s: no pause', (_, notifications) => {
    expect(readPause(notifications, now)).toBeNull();
  });

  test('preset ends; an unknown preset has none', () => {
    expect(presetEnd('oneHour', now)).toEqual(at(15, 0));
    expect(presetEnd('twoHours', now)).toEqual(at(16, 0));
    expect(presetEnd('tomorrow', at(23, 59))).toEqual(new Date(2026, 11, 20, 8, 0));
    expect(presetEnd('week', now)).toBeNull();
  });

  test('the banner looks again 500 ms after the end, the delay capped for a far end', () => {
    expect(pauseRedrawDelay(at(14, 30), now)).toBe(30 * 60_000 + 500);
    expect(pauseRedrawDelay(new Date(2030, 0, 1), now)).toBe(MAX_TIMER_MS);
  });

  test('the banner offers the later presets and "Reprendre maintenant"', () => {
    const markup = pauseBannerView(texts, readPause({ pausedUntil: at(15, 30).toISOString() }, now)).html;
    expect(markup).toMatch(/^<span>Notifications suspendues jusqu'au .+\.<\/span>/);
    expect([...markup.matchAll(/data-preset="(\w+)">([^<]+)</g)].map((m) => [m[1], m[2]])).toEqual([
      ['twoHours', 'Suspendre 2 heures'],
      ['tomorrow', "Suspendre jusqu'à demain"],
    ]);
    expect(markup).toContain('data-action="notifications-resume">Reprendre maintenant<');
    expect(pauseBannerView(texts, null).html).toBe('');
  });
});

describe('frame banners', () => {
  beforeEach(() => void vi.useFakeTimers({ now: at(14, 0) }));
  afterEach(() => void vi.useRealTimers());

  const element = (attributes: Record<string, string>) => ({ getAttribute: (n: string) => attributes[n] ?? null }) as never;

  test('pausing writes the preset end, resuming removes it; an unknown preset writes nothing; one draw per write', async () => {
    const patches: unknown[] = [];
    const banners = createFrameBanners({
      writeSettings: async (patch) => {
        patches.push(patch);
        // As the frame's settings subscription hands over the saved record; the answer is ignored.
        banners.setNotifications(patch.notifications);
        return { notifications: { pausedUntil: at(23, 0).toISOString() } };
      },
    });
    let draws = 0;
    banners.subscribe(() => void (draws += 1));
    await banners.actions['notifications-pause']!(element({ 'data-preset': 'twoHours' }), {} as never);
    expect([banners.getModel().pause?.until, draws]).toEqual([at(16, 0), 1]);
    await banners.actions['notifications-pause']!(element({ 'data-preset': 'week' }), {} as never);
    await banners.actions['notifications-resume']!(element({}), {} as never);
    expect(patches).toEqual([{ notifications: { pausedUntil: at(16, 0).toISOString() } }, { notifications: { pausedUntil: undefined } }]);
    expect([banners.getModel().pause, draws]).toEqual([null, 2]);
  });

  test('a running pause leaves on its own half a second after its end', () => {
    const banners = createFrameBanners({ writeSettings: async () => ({}) });
    banners.setNotifications({ pausedUntil: at(14, 10).toISOString() });
    vi.advanceTimersByTime(10 * 60_000 + 499);
    expect(banners.getModel().pause).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(banners.getModel().pause).toBeNull();
    banners.stop();
  });

  type Given = { below?: boolean | 'fail'; refusals?: unknown };
  const updateCases: [string, Given, { unsupported: boolean; exitRefused: unknown }][] = [
    ['no update client and no shell', {}, { unsupported: false, exitRefused: null }],
    ['below the minimum, refusal alert', { below: true, refusals: { consecutive: 3, version: '0.2.0', alert: true } }, { unsupported: true, exitRefused: { count: 3, version: '0.2.0' } }],
    ['refusals without alert', { below: false, refusals: { consecutive: 2, version: '0.2.0', alert: false } }, { unsupported: false, exitRefused: null }],
    ['both calls fail', { below: 'fail', refusals: 'fail' }, { unsupported: false, exitRefused: null }],
  ];
  test.each(updateCases)('%s', async (_, given, shown) => {
    const commands: string[] = [];
    const banners = createFrameBanners({
      writeSettings: async () => ({}),
      ...('below' in given ? { updates: { isBelowMinimumSupported: async () => (given.below === 'fail' ? Promise.reject(new Error('flux')) : given.below!) } } : {}),
      ...('refusals' in given
        ? { invoke: async (c: string) => (commands.push(c), given.refusals === 'fail' ? Promise.reject(new Error('indisponible')) : given.refusals) }
        : {}),
    });
    await banners.load();
    expect({ unsupported: banners.getModel().unsupported, exitRefused: banners.getModel().exitRefused }).toEqual(shown);
    expect(commands).toEqual('refusals' in given ? ['update_exit_refusals'] : []);
  });

  test('the refusal banner names the updates section', () => {
    expect(exitRefusedText(texts, readExitRefusals({ consecutive: 4, version: '0.3.1', alert: true })!)).toBe(
      'QUILLANE a été fermé 4 fois de suite sans installer la mise à jour 0.3.1. Le détail est dans Réglages › Mises à jour.',
    );
  });
});

describe('account health', () => {
  test.each([
    [{ usedBytes: 95, limitBytes: 100 }, 'quota.full', 'error', 95],
    [{ usedBytes: 80, limitBytes: 100 }, 'quota.high', 'warning', 80],
    [{ usedBytes: 79.4, limitBytes: 100 }, 'quota.ok', 'ok', 79],
    [{ usedBytes: 5, limitBytes: 0 }, 'quota.unknown', 'unknown', undefined],
    [null, 'quota.unknown', 'unknown', undefined],
  ])('quota %j', (quota, code, severity, percent) => {
    expect(quotaFact(quota)).toEqual({ code, severity, ...(percent === undefined ? {} : { params: { percent } }) });
  });

  test.each([
    [null, 'sync.unknown', 'unknown'],
    [15 * 60_000, 'sync.fresh', 'ok'],
    [15 * 60_000 + 1, 'sync.late', 'warning'],
  ])('sync %s ms ago', (ago, code, severity) => {
    const now = 10_000_000;
    expect(syncFact(ago === null ? null : now - ago, now)).toMatchObject({ code, severity });
  });

  test.each([
    ['auth-failed', 'auth-error'],
    ['host-unreachable', 'network-error'],
    ['timeout', 'network-error'],
    ['tls-certificate-untrusted', 'network-error'],
    ['quota', 'unknown'],
  ])('a failure %s is a connection %s', (kind, state) => {
    expect(connectionFromFailure(kind)).toBe(state);
  });

  test('the failure kind comes from the error code or its text', () => {
    expect(failureKind(Object.assign(new Error('x'), { code: 'timeout' }))).toBe('timeout');
    expect(failureKind(new Error('addAccount: auth-failed (535)'))).toBe('auth-failed');
    expect(failureKind('refusé')).toBe('unknown');
    expect(readQuota({ storage: { usedBytes: 1, limitBytes: 2 } })).toEqual({ usedBytes: 1, limitBytes: 2 });
    expect(readQuota({ storage: { usedBytes: '1' } })).toBeNull();
  });

  test('the summary takes each account\'s worst fact; offline is degraded', () => {
    let now = 0;
    const store = createAccountHealthStore(() => now);
    store.noteConnection('a', 'ok');
    store.noteSync('a');
    store.noteQuota('a', { usedBytes: 1, limitBytes: 100 });
    store.noteConnection('b', 'auth-error');
    now = 60_000;
    const accounts = [{ id: 'a', label: 'A' }, { id: 'b', label: 'B' }];
    const online = store.summary(accounts, true);
    expect(online.accounts.map((x) => [x.accountId, x.connection.code, x.quota.code, x.sync.code, x.worst])).toEqual([
      ['a', 'connection.ok', 'quota.ok', 'sync.fresh', 'ok'],
      ['b', 'connection.auth-error', 'quota.unknown', 'sync.unknown', 'error'],
    ]);
    expect(online).toMatchObject({ worst: 'error', degraded: false, degradedReason: null });
    expect(store.summary([], false)).toEqual({ accounts: [], worst: 'ok', degraded: true, degradedReason: 'offline' });
  });
});

describe('background work', () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  test('a coalesced refresh runs one at a time, pauses 3 s, and runs once more when asked meanwhile', async () => {
    let runs = 0;
    let finish: () => void = () => undefined;
    const request = coalescedRefresh(() => new Promise<void>((r) => { runs += 1; finish = r; }), (ms, fn) => void setTimeout(fn, ms));
    request();
    await vi.advanceTimersByTimeAsync(0);
    request();
    request();
    expect(runs).toBe(1);
    finish();
    await vi.advanceTimersByTimeAsync(2_999);
    expect(runs).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(runs).toBe(2);
    finish();
    await vi.advanceTimersByTimeAsync(3_000);
    expect(runs).toBe(2);
    request();
    await vi.advanceTimersByTimeAsync(0);
    expect(runs).toBe(3);
  });

  test('periodic jobs start after their first delay and repeat; a failing job stops nothing', async () => {
    const seen: string[] = [];
    const stop = startPeriodicWork([
      { name: 'now', firstMs: 0, everyMs: 60_000, run: () => void seen.push('now') },
      { name: 'quota', firstMs: 45_000, everyMs: 16 * 60_000, run: () => void seen.push('quota') },
      { name: 'broken', firstMs: 1_000, everyMs: 1_000, run: () => { throw new Error('panne'); } },
    ]);
    await vi.advanceTimersByTimeAsync(45_000);
    expect(seen).toEqual(['now', 'quota']);
    await vi.advanceTimersByTimeAsync(16 * 60_000);
    expect(seen.filter((s) => s === 'quota')).toHaveLength(2);
    expect(seen.filter((s) => s === 'now')).toHaveLength(17);
    stop();
    await vi.advanceTimersByTimeAsync(60 * 60_000);
    expect(seen).toHaveLength(19);
  });
});

test('sync domains reach the reloads that exist, once each; templates and unknown domains do nothing', () => {
  const seen: string[] = [];
  const reload = (name: string) => () => void seen.push(name);
  routeSyncDomains(['settings', 'templates', 'contacts', 'settings', 'bogus', 'feeds'], { settings: reload('settings'), feeds: reload('feeds'), templates: reload('templates') });
  expect(seen).toEqual(['settings', 'feeds']);
});

test('every mounted panel reloads under the domain it shows; panels not mounted have no reload', async () => {
  const seen: string[] = [];
  const panel = (name: string) => ({ load: () => void seen.push(name) });
  const failing = { load: () => Promise.reject(new Error('hors ligne')) };
  const reloads = panelReloads({ contacts: panel('contacts'), agenda: panel('agenda'), tasks: failing, notes: panel('notes'), feeds: null, mail: panel('mail') });
  expect(Object.keys(reloads).sort()).toEqual(['calendars', 'contacts', 'journals', 'tasks']);
  routeSyncDomains(['journals', 'calendars', 'feeds', 'tasks', 'journals', 'templates'], reloads);
  await Promise.resolve();
  expect(seen).toEqual(['notes', 'agenda']);
  await expect(reloads['tasks']!()).resolves.toBeDefined();
});

test.each([
  [{ storage: { offlineRetentionDays: 90 } }, 90],
  [{ storage: { offlineRetentionDays: 45 } }, 0],
  [{ storage: { offlineRetentionDays: '30' } }, 0],
  [{}, 0],
])('retention %j reads %s days', (settings, days) => {
  expect(offlineRetentionDays(settings as never)).toBe(days);
});
