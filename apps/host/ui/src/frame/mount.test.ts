// @vitest-environment happy-dom
// The mounted frame over a page bridge whose agent answers from a table and whose events the test
// sends: the banners, status items, hooks and background work that the agent's answers drive.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { createAgentClient } from '../agent/client';
import { createAppLocaleStore } from '../i18n';
import { startFrameless, unfold } from '../layout';
import { readStoredRecord } from '../settings/migrate';
import { markPlatform } from '../socle/platform';
import { mountFrame, type FrameDeps, type MountedFrame } from './mount';

type Answer = unknown | ((params: Record<string, unknown>) => unknown);

interface Page {
  calls: { method: string; params: Record<string, unknown> }[];
  commands: string[];
  emit(event: string, payload: Record<string, unknown>): void;
  methods(): string[];
}

function account(id: string, name: string, email: string) {
  return {
    account: { id, type: 'imap', displayName: name, email, endpoints: {}, tls: {}, auth: { kind: 'password', passwordSecretRef: `ref-${id}` } },
    includeInUnifiedInbox: true,
  };
}

const CABINET = account('cab', 'Cabinet', 'dr.martin@cabinet.invalid');
const PERSO = account('perso', 'Perso', 'martin@perso.invalid');

function installBridge(answers: Record<string, Answer>, commands: Record<string, Answer> = {}): Page {
  const handlers: ((e: { event: string; id: number; payload: unknown }) => void)[] = [];
  const page: Page = {
    calls: [],
    commands: [],
    emit: (event, payload) => handlers.forEach((h) => h({ event: 'quillane-agent://event', id: 1, payload: { event, payload } })),
    methods: () => page.calls.map((c) => c.method),
  };
  const answer = (table: Record<string, Answer>, name: string, params: Record<string, unknown>): unknown => {
    const a = table[name];
    return typeof a === 'function' ? (a as (p: Record<string, unknown>) => unknown)(params) : a ?? null;
  };
  (window as unknown as Record<string, unknown>)['__QUILLANE__'] = {
    invoke: async (command: string, args?: { method?: string; params?: Record<string, unknown> }) => {
      if (command !== 'agent_call') {
        page.commands.push(command);
        return answer(commands, command, {});
      }
      const method = args?.method ?? '';
      const params = args?.params ?? {};
      page.calls.push({ method, params });
      return answer(answers, method, params);
    },
    listen: async (_: string, handler: (e: { event: string; id: number; payload: unknown }) => void) => {
      handlers.push(handler);
      return () => undefined;
    },
  };
  return page;
}

const base: Record<string, Answer> = {
  listAccountRecords: [CABINET],
  addAccount: { online: true },
  listMessages: [],
  // Each subscription its own id, as the agent gives them: the first of an account is "sub-" and its id.
  subscribe: ({ accountId }: Record<string, unknown>) => {
    const n = (subscriptions.get(String(accountId)) ?? 0) + 1;
    subscriptions.set(String(accountId), n);
    return { subscriptionId: `sub-${String(accountId)}${n > 1 ? `-${n}` : ''}` };
  },
};
const subscriptions = new Map<string, number>();

let mounted: MountedFrame | null = null;
function mount(extra: Partial<FrameDeps> = {}): MountedFrame {
  const app = document.getElementById('app')!;
  const platform = markPlatform(document);
  const locale = createAppLocaleStore();
  mounted = mountFrame(app, {
    client: createAgentClient(window),
    locale,
    platform,
    frameless: () => startFrameless(document, app, window, platform),
    storage: localStorage,
    scope: window,
    ...extra,
  });
  return mounted;
}

const settle = async (): Promise<void> => {
  for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 5));
};
const q = <T extends Element = HTMLElement>(selector: string): T | null => document.querySelector<T>(selector);

beforeEach(() => {
  document.body.innerHTML = '<div id="app"></div>';
  subscriptions.clear();
  localStorage.clear();
});
afterEach(() => {
  mounted?.stop();
  mounted = null;
  vi.useRealTimers();
  delete (window as unknown as Record<string, unknown>)['__QUILLANE__'];
});

describe('agent events', () => {
  test('a pairing request is a status item that opens the maker-account section; a count of 0 removes it', async () => {
    const page = installBridge(base);
    const frame = mount();
    await frame.loaded;
    page.emit('pairing-request', { count: 2 });
    await settle();
    const item = q('[data-ql-status-item="device-pairing"]')!;
    expect(item.textContent).toBe("Un nouveau QUILLANE demande l'accès à vos boîtes");
    expect(item.getAttribute('data-action')).toBe('app.devicePairing.open');
    item.click();
    expect(frame.settingsSection()).toBe('brelloc');
    expect(frame.shell.getModel().active).toBe('settings');
    page.emit('pairing-request', { count: 0 });
    await settle();
    expect(q('[data-ql-status-item="device-pairing"]')).toBeNull();
  });

  test('a stopped first synchronisation resumes from its status item', async () => {
    const page = installBridge(base);
    await mount().loaded;
    page.emit('first-sync', { accountId: 'cab', status: { state: 'stopped', reason: 'timeout', since: new Date().toISOString() } });
    await settle();
    const item = q('[data-ql-status-item="first-sync:cab"]')!;
    expect(item.getAttribute('data-action')).toBe('app.firstSync.resume');
    expect(item.getAttribute('data-tooltip')).toBe('Reprendre la synchronisation');
    item.click();
    await settle();
    expect(page.calls.filter((c) => c.method === 'firstSyncResume').map((c) => c.params)).toEqual([{ accountId: 'cab' }]);
  });

  test('the POP3 relay table is read once and kept up to date by its events', async () => {
    const page = installBridge({ ...base, pop3RelayStatuses: { cab: { lastSuccessAt: '2026-12-19T08:00:00Z' } } });
    const frame = mount();
    await settle();
    const seen: unknown[] = [];
    frame.pop3Relay.subscribe((table) => seen.push(table));
    page.emit('pop3-relay', { accountId: 'perso', status: { failure: { reason: 'auth-failed', at: '2026-12-19T09:00:00Z' } } });
    expect(frame.pop3Relay.get()).toEqual({
      cab: { lastSuccessAt: '2026-12-19T08:00:00Z' },
      perso: { failure: { reason: 'auth-failed', at: '2026-12-19T09:00:00Z' } },
    });
    expect(seen).toHaveLength(1);
    expect(page.methods().filter((m) => m === 'pop3RelayStatuses')).toHaveLength(1);
  });

  test.each([
    ['accounts-changed', {}, ['listAccountRecords', 'getSettings']],
    ['sync-domains-changed', { domains: [{ domain: 'settings' }] }, ['getSettings']],
    ['sync-domains-changed', { domains: [{ domain: 'templates' }, { domain: 'bogus' }] }, []],
  ])('%s %j reads again %j', async (event, payload, methods) => {
    const page = installBridge(base);
    await mount().loaded;
    await settle();
    page.calls.length = 0;
    page.emit(event, payload);
    await settle();
    // A read may come twice (the settings service writes a migrated record back and reads it again).
    expect([...new Set(page.methods().filter((m) => m === 'listAccountRecords' || m === 'getSettings'))]).toEqual(methods);
  });

  test.each([
    ['contacts', 'addressBookList'],
    ['calendars', 'calendarList'],
    ['tasks', 'taskListList'],
    ['journals', 'journalListList'],
    ['feeds', 'feedList'],
  ])('a change of the %s domain elsewhere reloads its panel (%s), shown or not, and nothing else', async (domain, method) => {
    const page = installBridge(base);
    const frame = mount();
    await frame.loaded;
    const reads = ['addressBookList', 'calendarList', 'taskListList', 'journalListList', 'feedList'];
    const read = (names: string[]) => [...new Set(page.methods().filter((m) => names.includes(m)))].sort();
    // Every panel's first load has been read before the event: what is read after it is its doing.
    const until = async (done: () => boolean): Promise<void> => {
      for (let i = 0; i < 2_000 && !done(); i++) await new Promise((r) => setTimeout(r, 5));
    };
    await until(() => read(reads).length === reads.length);
    // The open panel is another one: the domain's panel is reloaded all the same.
    frame.shell.setActivePanel(domain === 'tasks' ? 'notes' : 'tasks');
    await settle();
    page.calls.length = 0;
    page.emit('sync-domains-changed', { domains: [{ domain }] });
    await until(() => read([method]).length === 1);
    await settle();
    expect(read([...reads, 'getSettings'])).toEqual([method]);
  });

  test('mail changes of the shown inbox refresh its list, coalesced with a pause after each run', async () => {
    const page = installBridge(base);
    await mount().loaded;
    await settle();
    vi.useFakeTimers();
    const lists = () => page.methods().filter((m) => m === 'listMessages').length;
    const before = lists();
    for (let i = 0; i < 3; i++) page.emit('mail-change', { subscriptionId: 'sub-cab', event: { kind: 'new' } });
    await vi.advanceTimersByTimeAsync(10);
    expect(lists()).toBe(before + 1);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(lists()).toBe(before + 2);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(lists()).toBe(before + 2);
  });
});

describe('banners', () => {
  test('a running pause shows its banner; a preset writes the settings through the service', async () => {
    const until = new Date(Date.now() + 30 * 60_000).toISOString();
    const page = installBridge({ ...base, getSettings: { notifications: { pausedUntil: until } } });
    const frame = mount();
    await frame.loaded;
    await settle();
    const banner = q('[data-role="notifications-paused"]')!;
    expect(banner.hidden).toBe(false);
    expect(banner.getAttribute('role')).toBe('status');
    expect([...banner.querySelectorAll('[data-preset]')].map((b) => b.getAttribute('data-preset'))).toEqual(['oneHour', 'twoHours', 'tomorrow']);
    banner.querySelector<HTMLElement>('[data-preset="oneHour"]')!.click();
    await settle();
    const saved = page.calls.filter((c) => c.method === 'saveSettings').at(-1)!.params['settings'] as Record<string, Record<string, string>>;
    expect(Date.parse(saved['notifications']!['pausedUntil']!)).toBeGreaterThan(Date.parse(until));
    // The banner follows the written pause.
    expect(frame.banners.getModel().pause!.until.toISOString()).toBe(saved['notifications']!['pausedUntil']);
  });

  test('update banners: below the minimum, refused at exit; both follow the language', async () => {
    installBridge(base, { update_exit_refusals: { consecutive: 3, version: '0.2.0', cause: 'refused', at: 1, alert: true } });
    const locale = createAppLocaleStore();
    const frame = mount({ locale, updates: { isBelowMinimumSupported: async () => true } });
    await frame.loaded;
    await settle();
    expect(q('[data-role="unsupported-version"]')!.textContent).toMatch(/^Cette version de QUILLANE ne reçoit plus de correctifs/);
    expect(q('[data-role="update-exit-refused"]')!.textContent).toBe(
      'QUILLANE a été fermé 3 fois de suite sans installer la mise à jour 0.2.0. Le détail est dans Réglages › Mises à jour.',
    );
    const app = document.getElementById('app')!;
    expect(app.querySelectorAll('.app-shell-banners > [data-role]:not([hidden])')).toHaveLength(2);
    expect(q('[data-role="notifications-paused"]')!.hidden).toBe(true);
    await locale.setLocale('en');
    await settle();
    expect(q('[data-role="update-exit-refused"]')!.textContent).toBe(
      'QUILLANE was closed 3 times in a row without installing update 0.2.0. The details are in Settings › Updates.',
    );
  });

  test('an expired session shows in the session banner until hidden; reconnecting signs out', async () => {
    installBridge(base);
    const deconnecter = vi.fn(async () => undefined);
    mount({ session: { label: 'dr.martin@cabinet.invalid', expired: true, deconnecter } });
    await settle();
    const box = q('.app-shell-banner')!;
    expect(box.hidden).toBe(false);
    expect(box.textContent).toMatch(/^Session BRELLOC expirée sur cet appareil/);
    q<HTMLElement>('[data-action="session.reconnect"]')!.click();
    await settle();
    expect(deconnecter).toHaveBeenCalledTimes(1);
    q<HTMLElement>('[data-action="session.dismiss"]')!.click();
    await settle();
    expect(box.hidden).toBe(true);
  });
});

describe('hooks and background work', () => {
  test('opening a mailbox by address selects that account; no match or the shown one answers false', async () => {
    const page = installBridge({ ...base, listAccountRecords: [CABINET, PERSO], listMessages: ({ accountId }: Record<string, unknown>) => [{ id: `m-${String(accountId)}`, subject: String(accountId), from: 'a@b.invalid', date: '2026-12-19T08:00:00Z' }] });
    const frame = mount();
    await frame.loaded;
    expect(frame.mailbox.getModel().shown).toEqual(['perso']);
    await expect(frame.hooks.openMailboxByAddress('nobody@x.invalid')).resolves.toBe(false);
    await expect(frame.hooks.openMailboxByAddress('martin@perso.invalid')).resolves.toBe(false);
    await expect(frame.hooks.openMailboxByAddress(' DR.Martin@Cabinet.invalid ')).resolves.toBe(true);
    expect(frame.mailbox.getModel().shown).toEqual(['cab']);
    expect(JSON.parse(localStorage.getItem('quillane.lastView')!)).toMatchObject({ accountId: 'cab', unifiedRole: 'inbox' });
    expect(page.calls.filter((c) => c.method === 'listMessages').at(-1)!.params['accountId']).toBe('cab');
  });

  test.each([
    [30, { online: true }, [{ keepDays: 30 }]],
    [0, { online: true }, []],
    [30, () => { throw 'refusé : auth-failed'; }, [{ keepDays: 30 }]],
  ])('retention %s days, connection %s: clean-up %j once every connection settled', async (days, connection, cleans) => {
    let connected = 0;
    const page = installBridge({
      ...base,
      getSettings: { storage: { offlineRetentionDays: days } },
      addAccount: () => {
        connected += 1;
        return typeof connection === 'function' ? connection() : connection;
      },
      cleanOfflineCache: () => {
        expect(connected).toBe(1);
        return { messages: 0, freedBytes: 0 };
      },
    });
    await mount().cleaned;
    expect(page.calls.filter((c) => c.method === 'cleanOfflineCache').map((c) => c.params)).toEqual(cleans);
  });

  test('quotas are read 45 s after mount, then every 16 min; a failed read makes the quota unknown', async () => {
    vi.useFakeTimers();
    let fail = false;
    const page = installBridge({
      ...base,
      mailboxQuota: () => {
        if (fail) throw 'quota indisponible';
        return { storage: { usedBytes: 90, limitBytes: 100 } };
      },
    });
    const frame = mount();
    await vi.advanceTimersByTimeAsync(44_000);
    expect(page.methods()).not.toContain('mailboxQuota');
    expect(frame.health.get().accounts.map((a) => [a.accountId, a.connection.code, a.sync.code])).toEqual([['cab', 'connection.ok', 'sync.fresh']]);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(frame.health.get().accounts[0]!.quota).toEqual({ code: 'quota.high', severity: 'warning', params: { percent: 90 } });
    expect(frame.health.get().worst).toBe('warning');
    fail = true;
    await vi.advanceTimersByTimeAsync(16 * 60_000);
    expect(page.methods().filter((m) => m === 'mailboxQuota')).toHaveLength(2);
    expect(frame.health.get().accounts[0]!.quota.code).toBe('quota.unknown');
  });

  test('the version check runs at mount and then every 15 minutes', async () => {
    vi.useFakeTimers();
    installBridge(base);
    let checks = 0;
    const frame = mount({ updates: { isBelowMinimumSupported: async () => (checks += 1) > 1 } });
    await vi.advanceTimersByTimeAsync(15 * 60_000 - 1);
    expect([checks, frame.banners.getModel().unsupported]).toEqual([1, false]);
    await vi.advanceTimersByTimeAsync(1);
    expect([checks, frame.banners.getModel().unsupported]).toEqual([2, true]);
  });

  test('the browser going offline publishes a degraded health summary, and online a sound one again', async () => {
    installBridge(base);
    const frame = mount();
    await frame.loaded;
    const seen: unknown[] = [];
    frame.health.subscribe((h) => seen.push([h.degraded, h.degradedReason]));
    let online = false;
    Object.defineProperty(window.navigator, 'onLine', { configurable: true, get: () => online });
    window.dispatchEvent(new Event('offline'));
    online = true;
    window.dispatchEvent(new Event('online'));
    expect(seen).toEqual([[true, 'offline'], [false, null]]);
    delete (window.navigator as unknown as Record<string, unknown>)['onLine'];
  });

  test('the help toggle opens an empty help region of the active panel after the rail', async () => {
    installBridge(base);
    mount();
    await settle();
    q<HTMLElement>('[data-action="app.help.toggle"]')!.click();
    await settle();
    const region = q('.app-shell-nav > nav + [data-role="contextual-help"]')!;
    expect(region.getAttribute('data-panel')).toBe('mail');
    expect(region.getAttribute('aria-label')).toBe('Aide : Courrier');
    q<HTMLElement>('[data-panel="contacts"]')!.click();
    await settle();
    expect(q('[data-role="contextual-help"]')).toBeNull();
  });
});

describe('the shown mailbox over time', () => {
  // Each account answers its messages of the current round; the accounts named in `failing` fail.
  const rounds = () => {
    const state = { round: 1, failing: new Set<string>() };
    const listMessages = ({ accountId }: Record<string, unknown>) => {
      const id = String(accountId);
      if (state.failing.has(id)) throw `${id} injoignable`;
      return [{ id: `${id}-${state.round}`, subject: `${id} ${state.round}`, from: 'a@b.invalid', date: id === 'cab' ? '2026-12-19T09:00:00Z' : '2026-12-19T08:00:00Z' }];
    };
    return { state, listMessages };
  };
  const subjects = (frame: MountedFrame) => {
    const inbox = frame.mailbox.getModel().inbox;
    return inbox.phase === 'mail' ? inbox.messages.map((m) => m.subject) : inbox.phase;
  };

  test.each([
    ['one account fails: its last messages stay beside the other\'s new ones', ['perso'], ['cab 2', 'perso 1']],
    ['every account fails: the inbox stays as it was', ['cab', 'perso'], ['cab 1', 'perso 1']],
  ])('a background refresh where %s, and the next refresh still runs', async (_, failing, afterFailure) => {
    vi.useFakeTimers();
    localStorage.setItem('quillane.lastView', JSON.stringify({ accountId: '*unified*' }));
    const { state, listMessages } = rounds();
    installBridge({ ...base, listAccountRecords: [CABINET, PERSO], listMessages });
    const frame = mount();
    await vi.advanceTimersByTimeAsync(100);
    expect(subjects(frame)).toEqual(['cab 1', 'perso 1']);
    state.round = 2;
    state.failing = new Set(failing);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(subjects(frame)).toEqual(afterFailure);
    expect(frame.mailbox.getModel().unread).toBe(2);
    state.round = 3;
    state.failing.clear();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(subjects(frame)).toEqual(['cab 3', 'perso 3']);
  });

  test.each([
    ['its connection fails', { addAccount: ({ accountId }: Record<string, unknown>) => { if (accountId === 'cab') throw 'refusé : auth-failed'; return { online: true }; } }],
    ['its messages cannot be listed', { listMessages: ({ accountId }: Record<string, unknown>) => { if (accountId === 'cab') throw 'cab injoignable'; return []; } }],
  ])('opening a mailbox by address whose open fails because %s answers at once with the error shown', async (_, answers) => {
    vi.useFakeTimers();
    installBridge({ ...base, listAccountRecords: [CABINET, PERSO], ...answers });
    const frame = mount();
    await vi.advanceTimersByTimeAsync(100);
    expect(frame.mailbox.getModel().shown).toEqual(['perso']);
    let answered: boolean | null = null;
    void frame.hooks.openMailboxByAddress('dr.martin@cabinet.invalid').then((r) => void (answered = r));
    await vi.advanceTimersByTimeAsync(100);
    expect(answered).toBe(true);
    expect(frame.mailbox.getModel().inbox.phase).toBe('error');
  });

  test('opening a mailbox by address overtaken by a newer selection waits for that one to load', async () => {
    vi.useFakeTimers();
    // The cabinet's account connects and lists in 1 s each; the other answers at once.
    const later = <T,>(ms: number, value: T) => new Promise<T>((resolve) => setTimeout(() => resolve(value), ms));
    installBridge({
      ...base,
      listAccountRecords: [CABINET, PERSO],
      addAccount: ({ accountId }: Record<string, unknown>) => later(accountId === 'cab' ? 1_000 : 0, { online: true }),
      listMessages: ({ accountId }: Record<string, unknown>) =>
        later(accountId === 'cab' ? 1_000 : 0, [{ id: `m-${String(accountId)}`, subject: String(accountId), from: 'a@b.invalid', date: '2026-12-19T08:00:00Z' }]),
    });
    const frame = mount();
    await vi.advanceTimersByTimeAsync(100);
    let answered: boolean | null = null;
    void frame.hooks.openMailboxByAddress('dr.martin@cabinet.invalid').then((r) => void (answered = r));
    await vi.advanceTimersByTimeAsync(10);
    // Another selection (the unified inbox) takes over while the cabinet still connects.
    localStorage.setItem('quillane.lastView', JSON.stringify({ accountId: '*unified*' }));
    void frame.mailbox.selectMailbox();
    await vi.advanceTimersByTimeAsync(1_500);
    expect(answered).toBeNull();
    await vi.advanceTimersByTimeAsync(1_000);
    expect(answered).toBe(true);
    expect([...frame.mailbox.getModel().shown].sort()).toEqual(['cab', 'perso']);
    expect(frame.mailbox.getModel().inbox.phase).toBe('mail');
  });

  test('each shown account connects once: one addAccount and one pending-actions read each', async () => {
    localStorage.setItem('quillane.lastView', JSON.stringify({ accountId: '*unified*' }));
    const page = installBridge({ ...base, listAccountRecords: [CABINET, PERSO] });
    await mount().cleaned;
    await settle();
    const of = (method: string) => page.calls.filter((c) => c.method === method).map((c) => c.params['accountId']).sort();
    expect([of('addAccount'), of('listPendingActions')]).toEqual([['cab', 'perso'], ['cab', 'perso']]);
  });
});

describe('settings followed by the frame', () => {
  test('a settings read that lands after a newer save does not bring the ended pause back', async () => {
    let stored = readStoredRecord({ notifications: { pausedUntil: new Date(Date.now() + 30 * 60_000).toISOString() } }).record;
    let holdNext = false;
    let release: () => void = () => undefined;
    const page = installBridge({
      ...base,
      getSettings: () => {
        const snapshot = structuredClone(stored);
        if (!holdNext) return snapshot;
        holdNext = false;
        return new Promise((resolve) => (release = () => resolve(snapshot)));
      },
      saveSettings: ({ settings }: Record<string, unknown>) => void (stored = settings as typeof stored),
    });
    const frame = mount();
    await frame.cleaned;
    await settle();
    expect(frame.banners.getModel().pause).not.toBeNull();
    holdNext = true;
    // Another device changed the settings: the frame reads them again, and that read is slow.
    page.emit('sync-domains-changed', { domains: [{ domain: 'settings' }] });
    await settle();
    q<HTMLElement>('[data-action="notifications-resume"]')!.click();
    await settle();
    expect(frame.banners.getModel().pause).toBeNull();
    release();
    await settle();
    expect(frame.banners.getModel().pause).toBeNull();
    expect(q('[data-role="notifications-paused"]')!.hidden).toBe(true);
  });
});

describe('layout and appearance', () => {
  test('one settings read after the accounts gives the appearance and the beta item, which follows the language', async () => {
    // Already migrated, so the service has nothing to write back (which would read again).
    const settings = readStoredRecord({ appearance: { density: 'compact', readingPane: 'bottom', paneSizes: { folders: 200 } }, updates: { channel: 'beta' } }).record;
    const page = installBridge({ ...base, getSettings: settings });
    const locale = createAppLocaleStore();
    const frame = mount({ locale });
    await frame.cleaned;
    await settle();
    const methods = page.methods();
    expect(methods.filter((m) => m === 'getSettings')).toHaveLength(1);
    expect(methods.indexOf('listAccountRecords')).toBeLessThan(methods.indexOf('getSettings'));
    const root = document.documentElement;
    expect([root.getAttribute('data-density'), root.getAttribute('data-reading-pane')]).toEqual(['compact', 'bottom']);
    expect(root.style.getPropertyValue('--ql-pane-folders')).toBe('200px');
    const item = q('footer [data-ql-status-item="beta-diagnostics"]')!;
    expect(item.textContent).toBe('Bêta : journal partagé · Signaler un problème');
    expect(item.getAttribute('data-tooltip')).toMatch(/^Canal bêta : un journal technique/);
    expect(q('footer')!.hasAttribute('data-ql-beta-status')).toBe(true);
    await locale.setLocale('en');
    await settle();
    expect(q('footer [data-ql-status-item="beta-diagnostics"]')!.textContent).toBe('Beta: shared log · Report a problem');
  });

  test('splitters, the reading dock and remembered disclosures work under the mounted frame until it stops', async () => {
    const page = installBridge({ ...base, getSettings: { appearance: { readingDock: { side: 'right', state: 'open' } } } });
    const frame = mount();
    await frame.loaded;
    await settle();
    const app = document.getElementById('app')!;
    app.insertAdjacentHTML(
      'beforeend',
      `<section data-role="test-area">
        <div><nav data-role="panel-sidebar"></nav><div data-role="pane-splitter" data-pane="folders" tabindex="0"></div></div>
        <article data-layout="dock"><div role="tablist" data-role="dock-tabs"><button role="tab" data-dock-tab="message">Message</button></div>
          <div data-role="dock-body"><div role="tabpanel" data-dock-tab="message"></div></div></article>
        <details data-persist-key="filtres"><summary>Filtres</summary></details>
      </section>`,
    );
    await settle();
    expect(q('[data-layout="dock"]')!.getAttribute('data-dock-side')).toBe('right');
    unfold(q<HTMLDetailsElement>('[data-persist-key="filtres"]')!);
    q<HTMLDetailsElement>('[data-persist-key="filtres"]')!.open = false;
    await settle();
    expect(q<HTMLDetailsElement>('[data-persist-key="filtres"]')!.open).toBe(true);
    const folders = q('[data-pane="folders"]')!;
    folders.dispatchEvent(new KeyboardEvent('keydown', { key: 'End', bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 450));
    await settle();
    const saved = page.calls.filter((c) => c.method === 'saveSettings').at(-1)!.params['settings'] as Record<string, Record<string, unknown>>;
    expect(saved['appearance']!['paneSizes']).toEqual({ folders: 420 });
    frame.stop();
    mounted = null;
    document.documentElement.style.removeProperty('--ql-pane-folders');
    folders.dispatchEvent(new KeyboardEvent('keydown', { key: 'Home', bubbles: true }));
    expect(document.documentElement.style.getPropertyValue('--ql-pane-folders')).toBe('');
  });
});
