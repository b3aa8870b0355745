// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createAppLocaleStore } from '../i18n';
import { markedLinks, reportLinkClick } from './body-frames';
import { watchComposing } from './composing';
import { createInboxFinder } from './inbox';
import { startMailtoIntake } from './mailto-intake';
import { startNewMailWatch, type AddedMessage } from './new-mail';
import { notificationOptions } from './notifier';
import { startUnreadBadge, type UnreadBadgeDeps } from './unread-badge';
import { startWebLinks } from './web-links';
import { startDesktopIntegration } from './index';

const flush = async (): Promise<void> => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  document.body.replaceChildren();
});

describe('mailto: intake', () => {
  it('queues links from the waiting list and the event, and opens them one after the other', async () => {
    const handlers: Array<(p: unknown) => void> = [];
    const commands: string[] = [];
    let free = false;
    const opened: string[] = [];
    const intake = startMailtoIntake({
      listen: async (_event, handler) => (handlers.push(handler), () => undefined),
      invoke: async (command) => (commands.push(command), ['mailto:a@cabinet.fr', 42, 'https://x.fr', 'mailto:b@cabinet.fr']),
      // The composer takes one link and is busy until it is free again.
      composeMailto: (url) => (free ? (opened.push(url), (free = false), true) : false),
      showMail: () => opened.push('mail'),
    });
    await flush();
    expect(commands).toEqual(['take_pending_mailto']);
    for (const payload of [null, { url: 'mailto:x@y.fr' }, 'MAILTO:c@cabinet.fr', 'mailto:']) handlers[0]!(payload);
    expect(intake.waiting()).toEqual(['mailto:a@cabinet.fr', 'mailto:b@cabinet.fr', 'MAILTO:c@cabinet.fr']);
    free = true;
    intake.flush();
    expect(opened).toEqual(['mailto:a@cabinet.fr', 'mail']);
    free = true;
    intake.flush();
    expect(intake.waiting()).toEqual(['MAILTO:c@cabinet.fr']);
  });

  it('ignores a waiting list that is not a list or that fails', async () => {
    for (const answer of [Promise.resolve('mailto:a@b.fr'), Promise.reject(new Error('agent local arrêté'))]) {
      const intake = startMailtoIntake({ listen: () => Promise.reject(new Error('x')), invoke: () => answer, composeMailto: () => false, showMail: () => undefined });
      await flush();
      expect(intake.waiting()).toEqual([]);
    }
  });
});

describe('composing flag', () => {
  it('is sent at start and once per change of the compose form being present', async () => {
    const sent: boolean[] = [];
    const closed: boolean[] = [];
    const watch = watchComposing(document, (v) => sent.push(v), (v) => closed.push(v));
    const form = document.createElement('form');
    form.setAttribute('data-form', 'compose');
    document.body.append(form);
    await flush();
    form.append(document.createElement('input'));
    await flush();
    form.remove();
    await flush();
    document.body.append(document.createElement('p'));
    await flush();
    expect(sent).toEqual([false, true, false]);
    expect(closed).toEqual(sent);
    watch.stop();
  });
});

describe('unread badge', () => {
  const setup = (counts: Record<string, Record<string, number> | Error>, settings: Record<string, unknown> = {}) => {
    const sent: number[] = [];
    const nav: number[] = [];
    let failSend = false;
    let calls = 0;
    const deps: UnreadBadgeDeps = {
      getSettings: async () => ({ notifications: settings }) as never,
      accounts: () => Object.keys(counts),
      folderUnreadCounts: async (id) => {
        calls++;
        const c = counts[id]!;
        if (c instanceof Error) throw c;
        return c;
      },
      isInbox: createInboxFinder(async (id) => (id === 'ews' ? [{ path: 'Boîte de réception', specialUse: 'inbox' }] : []) as never).isInbox,
      setNavUnread: (n) => nav.push(n),
      sendBadge: async (n) => {
        if (failSend) throw new Error('refus');
        sent.push(n);
      },
      after: (ms, run) => {
        const id = setTimeout(run, ms);
        return () => clearTimeout(id);
      },
    };
    const badge = startUnreadBadge(deps);
    return { badge, sent, nav, calls: () => calls, fail: (v: boolean) => (failSend = v) };
  };
  const settle = async (badge: { settled(): Promise<void> }) => {
    await vi.advanceTimersByTimeAsync(500);
    await badge.settled();
    await flush();
  };

  it('sums the inboxes found by name in any case or by special use, debounced, sent on change only', async () => {
    const s = setup({ imap: { INBOX: 100, Archive: 7 }, gmail: { inbox: 20.7, Spam: 3 }, ews: { 'Boîte de réception': 30, x: -2 }, down: new Error('hors ligne') });
    s.badge.request();
    await vi.advanceTimersByTimeAsync(499);
    s.badge.request();
    await vi.advanceTimersByTimeAsync(499);
    expect(s.calls()).toBe(0);
    await settle(s.badge);
    expect(s.sent).toEqual([150]);
    expect(s.nav).toEqual([150]);
    s.badge.request();
    await settle(s.badge);
    expect(s.sent).toEqual([150]);
    expect(s.nav).toEqual([150, 150]);
  });

  it('watches the special-use inbox, else the one named INBOX in any case; none while the folders are unknown', async () => {
    const lists: Record<string, unknown> = {
      ews: [{ path: 'Archive', specialUse: '\\Archive' }, { path: 'Boîte de réception', specialUse: '\\Inbox' }, { path: 'INBOX', specialUse: null }],
      imap: [{ path: 'Envoyés', specialUse: 'sent' }, { path: 'Inbox', specialUse: null }],
      bare: [{ path: 'Notes', specialUse: null }],
      down: new Error('hors ligne'),
    };
    const finder = createInboxFinder(async (id) => {
      const list = lists[id];
      if (list instanceof Error) throw list;
      return list as never;
    });
    const paths = await Promise.all(Object.keys(lists).map((id) => finder.inboxPath(id)));
    expect(paths).toEqual(['Boîte de réception', 'Inbox', 'INBOX', null]);
    expect(await createInboxFinder(undefined).inboxPath('x')).toBeNull();
  });

  it('keeps the count when no account answered, retries a failed send, and shows 0 when switched off', async () => {
    const none = setup({ a: new Error('x') });
    none.badge.request();
    await settle(none.badge);
    expect([none.sent, none.nav]).toEqual([[], []]);

    const failing = setup({ a: { INBOX: 3 } });
    failing.fail(true);
    failing.badge.request();
    await settle(failing.badge);
    failing.fail(false);
    failing.badge.request();
    await settle(failing.badge);
    expect(failing.sent).toEqual([3]);

    const off = setup({ a: { INBOX: 3 } }, { unreadBadge: false });
    off.badge.request();
    await settle(off.badge);
    expect([off.sent, off.nav]).toEqual([[], [3]]);
  });

  it('runs one computation at a time', async () => {
    let release: () => void = () => undefined;
    let running = 0;
    let most = 0;
    const badge = startUnreadBadge({
      getSettings: async () => ({}) as never,
      accounts: () => ['a'],
      folderUnreadCounts: () => {
        most = Math.max(most, ++running);
        return new Promise((r) => (release = () => (running--, r({ INBOX: 1 }))));
      },
      isInbox: async () => true,
      sendBadge: async () => undefined,
      after: (ms, run) => {
        const id = setTimeout(run, ms);
        return () => clearTimeout(id);
      },
    });
    badge.request();
    await vi.advanceTimersByTimeAsync(500);
    badge.request();
    await vi.advanceTimersByTimeAsync(500);
    expect(most).toBe(1);
    release();
    await flush();
    await vi.advanceTimersByTimeAsync(0);
    release();
    await flush();
    expect(most).toBe(1);
  });
});

describe('new-mail notifications', () => {
  const locale = createAppLocaleStore();
  const texts = { locale: 'fr', t: (k: string, p?: Readonly<Record<string, string | number>>) => locale.t(k, p), plural: (k: string, n: number) => locale.plural(k, n) };
  const message = (n: number, extra: Partial<AddedMessage> = {}): unknown => ({ type: 'message-added', message: { id: `m${n}`, subject: `Sujet ${n}`, from: `Dr Martin <martin${n}@cabinet.fr>`, ...extra } });
  const setup = (settings: Record<string, unknown>, locked = false) => {
    const shown: Array<{ tag: string; title: string; body: string; silent: boolean }> = [];
    const seen: string[] = [];
    const watch = startNewMailWatch({
      texts: () => texts,
      getSettings: async () => settings as never,
      options: (s) => notificationOptions(s, new Date(), locked),
      markSeen: async (_a, id) => void seen.push(id),
      show: (n, o) => shown.push({ ...n, silent: o.silent }),
      after: (ms, run) => {
        const id = setTimeout(run, ms);
        return () => clearTimeout(id);
      },
    });
    return { watch, shown, seen };
  };

  it('batches the messages of 1.5 s into one notification per account', async () => {
    const s = setup({ notifications: { playSound: false } });
    s.watch.change('acc', 'Cabinet', message(1));
    await vi.advanceTimersByTimeAsync(700);
    s.watch.change('acc', 'Cabinet', message(2));
    s.watch.change('acc', 'Cabinet', message(2));
    s.watch.change('acc', 'Cabinet', { type: 'message-removed', message: { id: 'm9' } });
    s.watch.change('acc', 'Cabinet', message(4, { seen: true }));
    await vi.advanceTimersByTimeAsync(700);
    s.watch.change('acc', 'Cabinet', message(3));
    await vi.advanceTimersByTimeAsync(99);
    expect(s.shown).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await flush();
    expect(s.shown).toEqual([{ tag: 'acc|INBOX', title: '3 nouveaux messages', body: 'Dans Cabinet', silent: true }]);
  });

  it.each<[string, Record<string, unknown>, boolean, unknown[], Partial<AddedMessage>?]>([
    ['one message with previews', {}, false, [{ tag: 'acc|INBOX', title: 'Sujet 1', body: 'Dr Martin <martin1@cabinet.fr>', silent: false }]],
    ['one message while locked', {}, true, [{ tag: 'acc|INBOX', title: '1 nouveau message', body: 'Dans Cabinet', silent: false }]],
    ['previews off', { notifications: { showPreview: false } }, false, [{ tag: 'acc|INBOX', title: '1 nouveau message', body: 'Dans Cabinet', silent: false }]],
    ['one message without a subject', {}, false, [{ tag: 'acc|INBOX', title: '(sans objet)', body: 'Dr Martin <martin1@cabinet.fr>', silent: false }], { subject: ' ' }],
    ['notifications disabled', { notifications: { enabled: false } }, false, []],
    ['a running pause', { notifications: { pausedUntil: new Date(Date.now() + 3_600_000).toISOString() } }, false, []],
    ['VIP only, not a VIP', { notifications: { vipOnly: true }, sorting: { vipSenders: ['autre@cabinet.fr'] } }, false, []],
    ['VIP only, a VIP', { notifications: { vipOnly: true }, sorting: { vipSenders: ['Martin1@cabinet.fr'] } }, false, [{ tag: 'acc|INBOX', title: 'Sujet 1', body: 'Dr Martin <martin1@cabinet.fr>', silent: false }]],
  ])('%s', async (_, settings, locked, expected, fields = {}) => {
    const s = setup(settings, locked);
    s.watch.change('acc', 'Cabinet', message(1, fields));
    await vi.advanceTimersByTimeAsync(1500);
    await flush();
    expect(s.shown).toEqual(expected);
  });

  it('marks a muted conversation read at once and never announces it', async () => {
    const s = setup({ conversations: { muted: ['<fil@cabinet.fr>'] } });
    s.watch.change('acc', 'Cabinet', message(1, { references: ['<fil@cabinet.fr>'] }));
    await flush();
    expect(s.seen).toEqual(['m1']);
    await vi.advanceTimersByTimeAsync(1500);
    await flush();
    expect(s.shown).toEqual([]);
  });
});

describe('links', () => {
  it('opens http(s) links meant for a new window through the agent, and only those', () => {
    const opened: string[] = [];
    const stop = startWebLinks(document, async (url) => opened.push(url));
    // Runs after the takeover: notes its decision and keeps the test document where it is.
    const prevented: boolean[] = [];
    const keep = (e: Event): void => {
      prevented.push(e.defaultPrevented);
      e.preventDefault();
    };
    document.addEventListener('click', keep);
    document.body.innerHTML = '<a id="a" href="HTTPS://127.0.0.1:9/a" target="_blank"><b>x</b></a><a id="b" href="mailto:a@b.invalid" target="_blank">m</a><a id="c" href="https://127.0.0.1:9/c">c</a>';
    for (const id of ['a', 'b', 'c']) {
      (id === 'a' ? document.querySelector('#a b')! : document.getElementById(id)!).dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
    }
    expect(prevented).toEqual([true, false, false]);
    document.removeEventListener('click', keep);
    expect(opened).toEqual(['HTTPS://127.0.0.1:9/a']);
    stop();
  });

  it('reports a body link as the reading pane action, only inside a reading pane and for sane URLs', () => {
    document.body.innerHTML = '<section data-component="reading-pane" data-message-id="m1"><iframe id="f"></iframe></section><iframe id="out"></iframe>';
    const calls: Array<Record<string, string | null>> = [];
    document.body.addEventListener('click', (e) => {
      const b = (e.target as Element).closest('[data-action]');
      if (b) calls.push(Object.fromEntries(['data-action', 'data-message-id', 'data-url', 'data-scroll-y'].map((n) => [n, b.getAttribute(n)])));
    });
    const frame = document.getElementById('f') as HTMLIFrameElement;
    expect(reportLinkClick(frame, 'https://ex.invalid/?q=1', 12_345_678.6)).toBe(true);
    expect(reportLinkClick(frame, 'https://ex.invalid/' + 'a'.repeat(8_200), 0)).toBe(false);
    expect(reportLinkClick(document.getElementById('out') as HTMLIFrameElement, 'https://ex.invalid/', 0)).toBe(false);
    expect(calls).toEqual([{ 'data-action': 'message.link.inBody', 'data-message-id': 'm1', 'data-url': 'https://ex.invalid/?q=1', 'data-scroll-y': '9999999' }]);
    expect(document.querySelector('button')).toBeNull();
  });

  it("knows the message's own links from the frame's source", () => {
    const links = markedLinks(document, '<p><a data-quillane-link title="https://ex.invalid/a" href="about:blank#quillane-link=x">a</a><a href="https://autre.fr">b</a></p>');
    expect([...links]).toEqual(['https://ex.invalid/a']);
  });
});

describe('new-mail watch', () => {
  it("follows each account's own inbox, placed again once an account whose folders were unknown connects", async () => {
    const subscribed: string[] = [];
    const status: Array<(accountId: string, online: boolean) => void> = [];
    let ewsOnline = false;
    const mail = {
      listFolders: async (id: string) => {
        if (id === 'ews' && !ewsOnline) throw new Error('hors ligne');
        return id === 'ews' ? [{ path: 'Boîte de réception', specialUse: '\\Inbox' }] : [{ path: 'INBOX', specialUse: null }];
      },
      subscribe: (id: string, folder: string) => {
        subscribed.push(`+${id} ${folder}`);
        return () => subscribed.push(`-${id} ${folder}`);
      },
      folderUnreadCounts: async () => ({}),
      setMessageFlags: async () => undefined,
      onAccountStatus: (listener: (accountId: string, online: boolean) => void) => (status.push(listener), () => undefined),
      onAccountsChanged: () => () => undefined,
    };
    const client = {
      mail,
      agent: () => undefined,
      settings: { listAccounts: () => [{ account: { id: 'imap' } }, { account: { id: 'ews' } }] },
    };
    const desktop = startDesktopIntegration({
      doc: document, scope: {}, bridge: undefined, client: client as never, texts: () => ({ locale: 'fr', t: (k: string) => k, plural: (k: string) => k }),
      composeMailto: () => false, showMail: () => undefined, setNavUnread: () => undefined, settings: () => null,
    });
    desktop.accountsChanged();
    await flush();
    expect(subscribed).toEqual(['+imap INBOX', '+ews INBOX']);
    ewsOnline = true;
    status[0]!('ews', true);
    status[0]!('imap', true);
    await flush();
    expect(subscribed).toEqual(['+imap INBOX', '+ews INBOX', '-ews INBOX', '+ews Boîte de réception']);
    desktop.stop();
    expect(subscribed.slice(4).sort()).toEqual(['-ews Boîte de réception', '-imap INBOX']);
  });
});

describe('reminder notifications', () => {
  it('carry their kind as tag, name a single reminder only with previews, and follow the pause', () => {
    const shown: unknown[] = [];
    class FakeNotification {
      static permission = 'granted';
      static requestPermission = async () => 'granted';
      constructor(title: string, options: { body: string; tag: string; silent: boolean }) {
        shown.push([options.tag, title, options.body]);
      }
    }
    let settings: Record<string, unknown> = {};
    const locale = createAppLocaleStore();
    const client = { mail: undefined, agent: () => undefined, settings: { listAccounts: () => [] }, inMemory: { account: { account: { id: 'demo' } }, transport: { folderUnreadCounts: async () => ({}) } } };
    const desktop = startDesktopIntegration({
      doc: document, scope: { Notification: FakeNotification }, bridge: undefined, client: client as never,
      texts: () => ({ locale: 'fr', t: (k: string, p?: Readonly<Record<string, string | number>>) => locale.t(k, p), plural: (k: string, n: number) => locale.plural(k, n) }),
      composeMailto: () => false, showMail: () => undefined, setNavUnread: () => undefined, settings: () => settings as never,
    });
    desktop.followUpReminders([{ subject: 'Relance du laboratoire' }]);
    desktop.flagReminders([{ subject: 'a' }, { subject: 'b' }]);
    settings = { notifications: { showPreview: false } };
    desktop.followUpReminders([{ subject: 'Relance du laboratoire' }]);
    settings = { notifications: { pausedUntil: new Date(Date.now() + 60_000).toISOString() } };
    desktop.followUpReminders([{ subject: 'Relance du laboratoire' }]);
    desktop.stop();
    expect(shown).toEqual([
      ['quillane-follow-up', 'Rappels de suivi', 'Relance du laboratoire'],
      ['quillane-flag-reminder', 'Rappels de suivi', 'Rappels échus : 2'],
      ['quillane-follow-up', 'Rappels de suivi', 'Rappels échus : 1'],
    ]);
  });
});
