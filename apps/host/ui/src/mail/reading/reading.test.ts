// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { el, mount, texts } from './test-support';
import { createReadingController, type ReadingDeps } from './controller';
import { readFullMessage } from './message';
import { readingPaneModel } from './model';
import { readingPaneView } from './view';
import type { SettingsRecord } from '../../settings/record';
import type { SettingsChange } from '../../settings/service';


const NEWSLETTER = {
  id: 'm-7',
  folder: 'INBOX',
  subject: 'Lettre d’information',
  from: 'Infos Santé <lettre@infos-sante.invalid>',
  to: ['dr.martin@cabinet.invalid'],
  cc: ['secretariat@cabinet.invalid'],
  date: '2026-12-18T08:12:00Z',
  seen: false,
  html: '<p>Bonjour <b>Docteur</b></p><img src="https://cdn.infos-sante.invalid/banniere.png" alt="Bannière"><script>alert(1)</script>',
  attachments: [{ id: 'a1', filename: 'programme.pdf', mimeType: 'application/pdf', size: 204_800 }, { filename: 'x', size: -3 }, 'bad'],
  authentication: { server: 'mx.cabinet.invalid', results: { spf: 'pass', dkim: 'pass', dmarc: 'pass' } },
};

function deferred<T>(): { promise: Promise<T>; resolve(v: T): void; reject(e: unknown): void } {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((a, b) => {
    resolve = a;
    reject = b;
  });
  return { promise, resolve, reject };
}

const deps = (over: Partial<ReadingDeps> = {}): ReadingDeps => ({
  resolve: (id) => ({ accountId: 'acc', messageId: id }),
  getMessage: async () => NEWSLETTER,
  getSettings: async () => ({}),
  ...over,
});

describe('reading a full message', () => {
  it('keeps only well-typed fields, so a malformed answer still opens', () => {
    const m = readFullMessage({ ...NEWSLETTER, to: 'seul@exemple.invalid', bcc: [3, ''], sender: NEWSLETTER.from, priority: 'urgent' }, 'row-1')!;
    expect(m.id).toBe('row-1');
    expect(m.to).toEqual(['seul@exemple.invalid']);
    expect(m.bcc).toEqual([]);
    expect(m.sender).toBeNull();
    expect(m.priority).toBe('normal');
    expect(m.attachments).toEqual([
      { id: 'a1', filename: 'programme.pdf', mimeType: 'application/pdf', size: 204_800 },
      { id: '1', filename: 'x', mimeType: 'application/octet-stream', size: 0 },
    ]);
    expect(readFullMessage(null, 'x')).toBeNull();
    expect(readFullMessage([1], 'x')).toBeNull();
  });

  it('blocks remote content by default; only a DMARC pass counts as authenticated', () => {
    const read = readFullMessage(NEWSLETTER, 'm-7')!;
    const model = readingPaneModel(read, { remoteContentAllowed: false, linksClickable: false });
    expect(model.blockedRemoteContentCount).toBe(1);
    expect(model.safeHtml).not.toContain('src="https://cdn');
    expect(model.senderAuthenticated).toBe(true);
    const forged = readingPaneModel(readFullMessage({ ...NEWSLETTER, authentication: { results: { dmarc: 'fail' } } }, 'm-7')!, { remoteContentAllowed: false, linksClickable: false });
    expect(forged.senderAuthenticated).toBe(false);
    expect(forged.warnings.unverifiedSender?.method).toBe('dmarc');
  });
});

describe('the reading pane view', () => {
  it('shows the header, the body in the sandboxed frame, the protection offer and the attachments', async () => {
    const reading = createReadingController(deps());
    await reading.openMessage('m-7', 'm-7');
    const root = mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles }).html);
    const pane = root.querySelector('[data-component="reading-pane"]')!;
    expect(pane.getAttribute('data-message-id')).toBe('m-7');
    expect(pane.getAttribute('data-view-mode')).toBe('html');
    expect(root.querySelector('[data-role="message-subject"]')!.textContent).toBe('Lettre d’information');
    expect(root.querySelector('[data-role="message-from"]')!.textContent).toBe('De :Infos Santé <lettre@infos-sante.invalid>');
    expect(root.querySelector('[data-role="message-to"] dd')!.textContent).toBe('dr.martin@cabinet.invalid');
    expect(root.querySelector('[data-role="message-cc"] dt')!.textContent).toBe('Cc :');
    expect(root.querySelector('[data-role="message-date"] dd')!.textContent).toMatch(/vendredi 18 décembre 2026/);
    const frame = root.querySelector('iframe[data-role="message-html-body"]')!;
    expect(frame.getAttribute('sandbox')).toBe('allow-same-origin');
    expect(frame.getAttribute('srcdoc')).toContain('<b>Docteur</b>');
    expect(frame.getAttribute('srcdoc')).toContain("img-src data:;");
    expect(root.querySelector('[data-action="message.showRemoteContent"]')!.getAttribute('data-message-id')).toBe('m-7');
    expect([...root.querySelectorAll('[data-role="message-attachment"]')].map((a) => a.textContent)).toEqual(['programme.pdf 200 Ko', 'x 0 o']);
    expect(root.querySelector('[data-action="message.viewMode"]')!.textContent).toBe('Texte brut');
  });

  it('a text message shows escaped text, no frame and no mode switch', async () => {
    const reading = createReadingController(deps({ getMessage: async () => ({ subject: '', from: 'a@b.invalid', text: '<b>pas du HTML</b>\n\n> cité' }) }));
    await reading.openMessage('r', 'r');
    const root = mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles }).html);
    expect(root.querySelector('iframe')).toBeNull();
    expect(root.querySelector('[data-role="message-text-body"]')!.textContent).toContain('<b>pas du HTML</b>');
    expect(root.querySelector('[data-role="message-subject"]')!.textContent).toBe('(sans objet)');
    expect(root.querySelector('[data-action="message.viewMode"]')).toBeNull();
    expect(root.querySelector('[data-role="message-attachments"]')).toBeNull();
  });

  it('the empty and failed states use their texts; the retry selects the row again', async () => {
    expect(mount(readingPaneView(texts, { phase: 'empty' }).html).textContent).toBe('Sélectionnez un message pour l’afficher.');
    const reading = createReadingController(deps({ getMessage: async () => { throw new Error('hors ligne'); } }));
    await reading.openMessage('row|1', 'm-1');
    const root = mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles }).html);
    expect(root.querySelector('[role="alert"] p')!.textContent).toBe('Ce message n’a pas pu s’ouvrir.');
    const retry = root.querySelector('button')!;
    expect([retry.textContent, retry.getAttribute('data-action'), retry.getAttribute('data-message-id')]).toEqual(['Réessayer', 'message.select', 'row|1']);
  });
});

describe('the reading controller', () => {
  it('drops the answer of a message no longer selected', async () => {
    const first = deferred<unknown>();
    const calls: string[] = [];
    const reading = createReadingController(deps({
      getMessage: (_a, id) => {
        calls.push(id);
        return id === 'old' ? first.promise : Promise.resolve({ ...NEWSLETTER, subject: 'Nouveau' });
      },
    }));
    const old = reading.openMessage('old', 'old');
    await reading.openMessage('new', 'new');
    first.resolve({ ...NEWSLETTER, subject: 'Ancien' });
    await old;
    const s = reading.getModel();
    expect(s.phase === 'open' && s.model.subject).toBe('Nouveau');
    expect(calls).toEqual(['old', 'new']);
    // A failure of the old one later does not replace it either.
    const late = deferred<unknown>();
    const r2 = createReadingController(deps({ getMessage: (_a, id) => (id === 'a' ? late.promise : Promise.resolve(NEWSLETTER)) }));
    const a = r2.openMessage('a', 'a');
    await r2.openMessage('b', 'b');
    late.reject(new Error('x'));
    await a;
    expect(r2.getModel().phase).toBe('open');
  });

  it('opens remote content from the settings or once on request, only for the open message', async () => {
    const allowedBySender = createReadingController(deps({ getSettings: async () => ({ security: { remoteContentSenders: ['LETTRE@infos-sante.invalid'] } }) }));
    await allowedBySender.openMessage('m-7', 'm-7');
    const a = allowedBySender.getModel();
    expect(a.phase === 'open' && a.model.remoteContentAllowed).toBe(true);

    const reading = createReadingController(deps({ getSettings: async () => { throw new Error('illisible'); } }));
    await reading.openMessage('m-7', 'm-7');
    reading.actions['message.showRemoteContent']!(el({ 'data-message-id': 'other' }), null as never);
    let s = reading.getModel();
    expect(s.phase === 'open' && s.model.remoteContentAllowed).toBe(false);
    reading.actions['message.showRemoteContent']!(el({ 'data-message-id': 'm-7' }), null as never);
    s = reading.getModel();
    expect(s.phase === 'open' && s.model.remoteContentAllowed).toBe(true);
    const frame = mount(readingPaneView(texts, s).html).querySelector('iframe')!;
    expect(frame.getAttribute('srcdoc')).toContain('https://cdn.infos-sante.invalid/banniere.png');
  });

  it('opens an HTML message as text with plainTextOnly, switches modes, and closes back to empty', async () => {
    const reading = createReadingController(deps({ getSettings: async () => ({ security: { plainTextOnly: true } }) }));
    await reading.openMessage('m-7', 'm-7');
    expect(reading.getModel().phase === 'open' && (reading.getModel() as { viewMode: string }).viewMode).toBe('text');
    reading.actions['message.viewMode']!(el({ 'data-message-id': 'm-7', 'data-mode': 'html' }), null as never);
    expect((reading.getModel() as { viewMode: string }).viewMode).toBe('html');
    reading.actions['message.backToList']!(el({}), null as never);
    expect(reading.getModel().phase).toBe('empty');
  });

  it('marks read at once by default, after the delay only if still open, never when told not to', async () => {
    const marked: string[] = [];
    const timers: Array<{ ms: number; fn: () => void; cancelled: boolean }> = [];
    const base = {
      markRead: async (_a: string, id: string) => void marked.push(id),
      after: (ms: number, fn: () => void) => {
        const t = { ms, fn, cancelled: false };
        timers.push(t);
        return () => void (t.cancelled = true);
      },
    };
    const now = createReadingController(deps(base));
    await now.openMessage('m-7', 'm-7');
    expect(marked).toEqual(['m-7']);
    expect(now.getModel().phase === 'open' && (now.getModel() as { model: { seen: boolean } }).model.seen).toBe(true);
    await now.openMessage('m-8', 'm-8', false);
    expect(marked).toEqual(['m-7']);

    marked.length = 0;
    const delayed = createReadingController(deps({ ...base, getSettings: async () => ({ reading: { markAsRead: 'delay', markAsReadDelaySeconds: 5 } }) }));
    await delayed.openMessage('a', 'a');
    await delayed.openMessage('b', 'b');
    expect(timers.map((t) => [t.ms, t.cancelled])).toEqual([[5000, true], [5000, false]]);
    for (const t of timers) if (!t.cancelled) t.fn();
    expect(marked).toEqual(['b']);

    marked.length = 0;
    const never = createReadingController(deps({ ...base, getSettings: async () => ({ reading: { markAsRead: 'never' } }) }));
    await never.openMessage('a', 'a');
    const failing = createReadingController(deps({ markRead: async () => { throw new Error('hors ligne'); } }));
    await failing.openMessage('a', 'a');
    expect(marked).toEqual([]);
    expect(failing.getModel().phase).toBe('open');
  });

  it('"always for this sender" is offered only for a DMARC pass, and appends the sender to the saved list', async () => {
    const saved: SettingsRecord[] = [];
    const stored: SettingsRecord = { security: { remoteContentSenders: ['autre@exemple.invalid'] } };
    const updateSettings = async (change: SettingsChange): Promise<void> => {
      saved.push(typeof change === 'function' ? (change(stored) as SettingsRecord) : (change as SettingsRecord));
    };
    const forged = createReadingController(deps({ updateSettings, getMessage: async () => ({ ...NEWSLETTER, authentication: { results: { dmarc: 'none', spf: 'pass' } } }) }));
    await forged.openMessage('m-7', 'm-7');
    const open = (c: typeof forged): HTMLElement => {
      const root = mount(readingPaneView(texts, c.getModel(), { handles: c.handles }).html);
      root.querySelector<HTMLButtonElement>('[data-action="message.protection.toggle"]')!.click();
      c.actions['message.protection.toggle']!(el({ 'data-message-id': 'm-7' }), null as never);
      return mount(readingPaneView(texts, c.getModel(), { handles: c.handles }).html);
    };
    expect(open(forged).querySelector('[data-action="message.showRemoteContentAlways"]')).toBeNull();
    await forged.actions['message.showRemoteContentAlways']!(el({ 'data-message-id': 'm-7' }), null as never);
    expect(saved).toEqual([]);

    const trusted = createReadingController(deps({ updateSettings }));
    await trusted.openMessage('m-7', 'm-7');
    expect(open(trusted).querySelector('[data-action="message.showRemoteContentAlways"]')).not.toBeNull();
    await trusted.actions['message.showRemoteContentAlways']!(el({ 'data-message-id': 'm-7' }), null as never);
    expect(saved).toEqual([{ security: { remoteContentSenders: ['autre@exemple.invalid', 'lettre@infos-sante.invalid'] } }]);
    const s = trusted.getModel();
    expect(s.phase === 'open' && s.model.remoteContentAllowed).toBe(true);
  });
});
