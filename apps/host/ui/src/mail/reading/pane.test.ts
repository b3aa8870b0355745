// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { el, mount, texts } from './test-support';
import type { MailTransport } from '../../agent/mail-types';
import { html } from '../../html';
import { morphChildren } from '../../morph';
import { readInvitation } from '../../calendar/itip';
import { dockTabs, type DockTabId } from '../dock';
import { createReadingController, type OpenReading, type ReadingDeps } from './controller';
import { readFullMessage } from './message';
import { readingPaneModel } from './model';
import { toolbarCommands, type ToolbarContext } from './toolbar';
import { readingPaneView } from './view';
import { sourceView, SOURCE_LIMIT_BYTES } from './source';
import { messagePrintDocument, conversationPrintDocument } from './print';
import { chooseVoice } from './speech';
import { wrapElement } from '../../dom/element';

const act = async (c: ReturnType<typeof createReadingController>, name: string, attrs: Record<string, string> = {}): Promise<void> => {
  await c.actions[name]!(el({ 'data-message-id': 'm-1', ...attrs }), null as never);
};
const open = (c: ReturnType<typeof createReadingController>): OpenReading => {
  const s = c.getModel();
  if (s.phase !== 'open') throw new Error(`pane ${s.phase}`);
  return s;
};
const settle = () => new Promise((r) => setTimeout(r, 0));

const MESSAGE = {
  subject: 'Compte rendu',
  from: 'Dr Claire Roux <claire.roux@clinique.invalid>',
  to: ['dr.martin@cabinet.invalid'],
  date: '2026-12-18T08:12:00Z',
  messageId: '<cr-1@clinique.invalid>',
  html: '<p>Bonjour, voir <a href="https://clinique.invalid/cr">le compte rendu</a>.</p><blockquote type="cite"><p>École de santé</p></blockquote>',
  dispositionNotificationTo: 'Dr Claire Roux <claire.roux@clinique.invalid>',
  authentication: { server: 'mx.cabinet.invalid', results: { spf: 'pass', dkim: 'pass', dmarc: 'pass' } },
};

function transport(over: Partial<MailTransport> = {}): MailTransport {
  return { getAttachment: async () => new Uint8Array(), ...over } as unknown as MailTransport;
}

const deps = (over: Partial<ReadingDeps> = {}): ReadingDeps => ({
  resolve: (id) => ({ accountId: 'acc', messageId: id }),
  getMessage: async () => MESSAGE,
  getSettings: async () => ({ readReceipts: { offerOnRequest: true } }),
  texts: () => texts,
  identity: () => ({ address: 'dr.martin@cabinet.invalid', name: 'Dr Martin', own: [] }),
  transport: () => transport(),
  ...over,
});

const model = readingPaneModel(readFullMessage({ ...MESSAGE, listPost: 'liste@clinique.invalid', flagged: true }, 'm-1')!, { remoteContentAllowed: false, linksClickable: false });
const textModel = readingPaneModel(readFullMessage({ subject: 's', from: 'personne', text: 'x' }, 'm-1')!, { remoteContentAllowed: false, linksClickable: false });

describe('the toolbar', () => {
  const all = (): boolean => true;
  const base: ToolbarContext = { handles: all, viewMode: 'html' };
  const actions = (m: typeof model, c: Partial<ToolbarContext>): string[] => toolbarCommands(m, { ...base, ...c }).map((x) => x.action);
  it.each<[string, Partial<ToolbarContext>, typeof model, string, boolean]>([
    ['always: reply', {}, model, 'message.reply', true],
    ['a draft on the server', { draftOnServer: true }, model, 'message.editDraft', true],
    ['no draft', {}, model, 'message.editDraft', false],
    ['junk marking off', {}, model, 'message.junk', false],
    ['junk marking in the junk folder', { junkMarking: true, inJunk: true }, model, 'message.notJunk', true],
    ['HTML message: view mode', {}, model, 'message.viewMode', true],
    ['text message: no view mode', {}, textModel, 'message.viewMode', false],
    ['light background on a dark HTML body', { darkBody: true }, model, 'message.lightBackground', true],
    ['no light background in text mode', { darkBody: true, viewMode: 'text' }, model, 'message.lightBackground', false],
    ['a list posting address', {}, model, 'message.replyList', true],
    ['no list address', {}, textModel, 'message.replyList', false],
    ['redirect needs fetch and send', { rawFetch: true }, model, 'message.redirect', false],
    ['redirect with both', { rawFetch: true, rawSend: true }, model, 'message.redirect', true],
    ['sender without address: no search', {}, textModel, 'message.searchSender', false],
    ['print conversation of one message', { printing: true, conversationSize: 1 }, model, 'message.printConversation', false],
    ['print conversation of two', { printing: true, conversationSize: 2 }, model, 'message.printConversation', true],
    ['save source needs saving files', { rawFetch: true }, model, 'message.saveSource', false],
    ['read aloud with a local voice', { localVoice: true }, model, 'message.readAloud', true],
    ['always focus needs writable rules', { focusedInbox: true }, model, 'message.alwaysInboxFocus', false],
  ])('%s', (_name, context, m, action, shown) => {
    expect(actions(m, context).includes(action)).toBe(shown);
  });

  it('keeps the table order, shows only handled commands and labels toggles by state', () => {
    const handled = new Set(['message.backToList', 'message.toggleFlag', 'message.find', 'message.print', 'message.reply']);
    const commands = toolbarCommands(model, { ...base, handles: (a) => handled.has(a), printing: true });
    expect(commands.map((c) => [c.place, c.action])).toEqual([
      ['primary', 'message.backToList'], ['primary', 'message.reply'], ['primary', 'message.toggleFlag'], ['more', 'message.find'], ['more', 'message.print'],
    ]);
    expect(commands.find((c) => c.action === 'message.toggleFlag')!.label).toBe('readingPane.action.unflag');
  });
});

describe('the dock', () => {
  const some = html`<p>x</p>`;
  it.each<[string, Partial<Record<DockTabId, { content: ReturnType<typeof html> | null; count?: number }>>, string[]]>([
    ['empty and absent tabs are left out', { attachments: { content: html``, count: 0 }, links: { content: some, count: 3 }, summary: { content: null } }, ['links']],
    ['the fixed order, whatever the input order', { source: { content: some }, similar: { content: some }, conversation: { content: some, count: 2 }, attachments: { content: some, count: 1 } }, ['attachments', 'conversation', 'similar', 'source']],
    ['nothing: no tab', {}, []],
  ])('%s', (_name, contents, ids) => {
    expect(dockTabs(contents).map((t) => t.id)).toEqual(ids);
  });

  it('with the assistant off offers "Activer l’assistant IA" and no summary or questions tab; selects the first tab', async () => {
    const reading = createReadingController(deps({ openSettingsSection: () => undefined }));
    await reading.openMessage('m-1', 'm-1');
    const root = mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles }).html);
    const tabs = [...root.querySelectorAll('[role="tab"]')];
    expect(tabs.map((t) => t.getAttribute('data-dock-tab'))).toEqual(['links']);
    expect(tabs[0]!.id).toBe('dock-tab-m-1-links');
    expect(tabs[0]!.getAttribute('aria-selected')).toBe('true');
    expect(root.querySelector('[data-role="dock-count"]')!.textContent).toBe('1');
    expect(root.querySelector('[role="tabpanel"]')!.getAttribute('aria-labelledby')).toBe('dock-tab-m-1-links');
    const enable = root.querySelector('[data-role="dock-commands"] [data-action="settings.section"]')!;
    expect([enable.textContent, enable.getAttribute('data-section')]).toEqual(['Activer l’assistant IA', 'aiAssistant']);
  });

  it('places the tabs other parts fill, theirs for the attachments in place of the plain list', async () => {
    const reading = createReadingController(deps({ getMessage: async () => ({ ...MESSAGE, attachments: [{ id: 'a', filename: 'cr.pdf', mimeType: 'application/pdf', size: 10 }] }) }));
    await reading.openMessage('m-1', 'm-1');
    const root = mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles, extraTabs: { 'quick-reply': { content: html`<form data-form="quickReply"></form>` }, attachments: { content: html`<ul data-role="attachment-list"></ul>`, count: 1 } } }).html);
    expect([...root.querySelectorAll('[role="tab"]')].map((t) => t.getAttribute('data-dock-tab'))).toEqual(['attachments', 'links', 'quick-reply']);
    expect(root.querySelector('#dock-panel-m-1-attachments [data-role="attachment-list"]')).not.toBeNull();
    expect(root.querySelector('[data-role="message-attachment"]')).toBeNull();
    expect(root.querySelector('#dock-panel-m-1-quick-reply form')).not.toBeNull();
  });

  it('lists a conversation of two with the neighbours marked, and drops similar messages that come after another message opened', async () => {
    let answer!: (v: unknown) => void;
    const reading = createReadingController(deps({
      conversation: () => [
        { id: 'm-0', from: 'a@x.invalid', date: '2026-12-17T08:00:00Z', snippet: 'avant', unread: false },
        { id: 'm-1', from: 'b@x.invalid', date: '2026-12-18T08:00:00Z', snippet: 'ouvert', unread: true },
        { id: 'm-2', from: 'c@x.invalid', date: '2026-12-19T08:00:00Z', snippet: 'après', unread: true },
      ],
      transport: () => transport({ findSimilarMessages: () => new Promise((r) => (answer = r as never)) }),
    }));
    await reading.openMessage('row', 'm-1');
    const root = mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles, similarMessages: true }).html);
    expect([...root.querySelectorAll('[data-role="conversation-members"] > li')].map((li) => li.getAttribute('data-conversation-step') ?? li.getAttribute('aria-current'))).toEqual(['previous', 'true', 'next']);
    const pending = act(reading, 'message.findSimilar');
    await reading.openMessage('row', 'm-2');
    answer([{ id: 'z', subject: 'tard', from: 'x' }]);
    await pending;
    expect(open(reading).similar).toEqual({ pending: false, error: null, results: null });
  });
});

describe('the quick reply', () => {
  const setUp = (answer: 'sent' | 'queued' | 'opened' | 'ignored') => {
    const sent: unknown[][] = [];
    const reading = createReadingController(deps({
      resolve: (id) => ({ accountId: 'acc', messageId: `agent-${id}` }),
      compose: {
        reply: async () => true, forward: async () => true, vote: async () => true,
        quickReply: async (...args) => (sent.push(args), answer),
        expandQuickReply: async () => true,
      },
    }));
    // The form as drawn, read back as the page reads it.
    const form = () => {
      document.body.innerHTML = readingPaneView(texts, reading.getModel(), { handles: reading.handles }).html;
      return document.querySelector<HTMLFormElement>('form[data-form="message.quickReply"]')!;
    };
    return { reading, sent, form };
  };

  it.each([
    ['sent at once: "Message envoyé." and the text gone', 'sent', 'Message envoyé.', ''],
    ['queued offline: said so', 'queued', 'Hors ligne : le message a été mis en file d’attente et sera envoyé automatiquement.', ''],
    ['opened in full by a check: the text went to the composer', 'opened', null, ''],
    ['ignored (a composition is open): the text stays', 'ignored', null, 'Merci, à demain'],
  ] as const)('%s', async (_, answer, status, left) => {
    const { reading, sent, form } = setUp(answer);
    await reading.openMessage('m-1', 'm-1');
    const f = form();
    expect(f.closest('[role="tabpanel"]')!.id).toBe('dock-panel-m-1-quick-reply');
    f.querySelector('textarea')!.value = 'Merci, à demain';
    f.querySelector<HTMLInputElement>('input[value="replyAll"]')!.checked = true;
    await reading.actions['message.quickReply']!(wrapElement(f), null as never);
    expect(sent).toEqual([['acc', 'agent-m-1', 'Merci, à demain', true]]);
    const after = form();
    expect(after.querySelector('[data-role="quick-reply-outcome"]')?.textContent ?? null).toBe(status);
    expect(after.querySelector('textarea')!.value).toBe(left);
  });

  it('keeps the text typed for each message, and ignores a blank one', async () => {
    const { reading, sent, form } = setUp('sent');
    await reading.openMessage('m-1', 'm-1');
    reading.quickReplyInput('m-1', 'Brouillon pour m-1', false);
    await reading.openMessage('m-2', 'm-2');
    expect(form().querySelector('textarea')!.value).toBe('');
    reading.quickReplyInput('m-2', '   ', false);
    await reading.actions['message.quickReply']!(wrapElement(form()), null as never);
    expect(sent).toEqual([]);
    await reading.openMessage('m-1', 'm-1');
    expect(form().querySelector('textarea')!.value).toBe('Brouillon pour m-1');
  });

  it('is not offered without composition’s sending', async () => {
    const reading = createReadingController(deps({ compose: { reply: async () => true, forward: async () => true, vote: async () => true } }));
    await reading.openMessage('m-1', 'm-1');
    expect(mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles }).html).querySelector('[data-dock-tab="quick-reply"]')).toBeNull();
  });
});

describe('the open message', () => {
  it('sends a read receipt once, raw, with "Lu : " and an mdn Message-ID; dismissing resolves it too', async () => {
    const sent: Array<{ to: string[]; messageId: string; raw: string }> = [];
    const reading = createReadingController(deps({ transport: () => transport({ sendRaw: async (_a, m) => void sent.push(m) }) }));
    await reading.openMessage('m-1', 'm-1');
    expect(open(reading).receipt).toEqual({ sending: false, error: null });
    await act(reading, 'message.sendReadReceipt');
    expect(open(reading).receipt).toBeNull();
    expect(sent).toHaveLength(1);
    expect(sent[0]!.to).toEqual(['claire.roux@clinique.invalid']);
    expect(sent[0]!.messageId).toMatch(/^<mdn_[^@]+@cabinet\.invalid>$/);
    expect(sent[0]!.raw).toContain('Subject: Lu : Compte rendu');
    expect(sent[0]!.raw).toContain('Original-Message-ID: <cr-1@clinique.invalid>');
    await reading.openMessage('m-1', 'm-1');
    expect(open(reading).receipt).toBeNull();
    // Not offered for the account's own messages, nor when the setting is off.
    const own = createReadingController(deps({ identity: () => ({ address: 'claire.roux@clinique.invalid', name: null, own: [] }), transport: () => transport({ sendRaw: async () => undefined }) }));
    await own.openMessage('m-1', 'm-1');
    expect(open(own).receipt).toBeNull();
    const off = createReadingController(deps({ getSettings: async () => ({}), transport: () => transport({ sendRaw: async () => undefined }) }));
    await off.openMessage('m-1', 'm-1');
    expect(open(off).receipt).toBeNull();
  });

  it('a remembered sender shows remote content only when its message passed DMARC', async () => {
    const settings = async () => ({ security: { remoteContentSenders: ['claire.roux@clinique.invalid'] } });
    const html = '<img src="https://clinique.invalid/logo.png">';
    const trusted = createReadingController(deps({ getSettings: settings, getMessage: async () => ({ ...MESSAGE, html }) }));
    await trusted.openMessage('m-1', 'm-1');
    expect(open(trusted).model.remoteContentAllowed).toBe(true);
    const forged = createReadingController(deps({ getSettings: settings, getMessage: async () => ({ ...MESSAGE, html, authentication: { server: 'mx', results: { dmarc: 'none', spf: 'pass' } } }) }));
    await forged.openMessage('m-1', 'm-1');
    expect(open(forged).model.remoteContentAllowed).toBe(false);
    expect(open(forged).canRememberSender).toBe(false);
  });

  it('hands a header address to the contacts area, with the message text only for the sender', async () => {
    const asked: unknown[] = [];
    const reading = createReadingController(deps({ contactHandOver: (r) => (asked.push(r), true) }));
    await reading.openMessage('m-1', 'm-1');
    const root = mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles }).html);
    const menus = [...root.querySelectorAll('[data-role="address-menu"]')];
    expect(menus.map((m) => m.querySelector('summary')!.textContent)).toEqual(['Dr Claire Roux <claire.roux@clinique.invalid>', 'dr.martin@cabinet.invalid']);
    const add = menus[0]!.querySelector('[data-action="message.address.addContact"]')!;
    await act(reading, 'message.address.addContact', { 'data-address': add.getAttribute('data-address')! });
    await act(reading, 'message.address.openContact', { 'data-address': 'dr.martin@cabinet.invalid' });
    expect(asked).toEqual([
      { mode: 'add', sender: MESSAGE.from, text: open(reading).model.text },
      { mode: 'open', sender: 'dr.martin@cabinet.invalid', text: null },
    ]);
  });

  it('"ecole" finds "École" in the folded quote and opens it; steps wrap', async () => {
    const reading = createReadingController(deps());
    await reading.openMessage('m-1', 'm-1');
    await act(reading, 'message.find');
    reading.findInput('m-1', 'ecole');
    const doc = () => mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles }).html);
    const srcdoc = doc().querySelector('iframe')!.getAttribute('srcdoc')!;
    expect(srcdoc).toMatch(/<details data-quillane-quote open>/);
    expect(srcdoc).toContain('<mark data-quillane-find="current" tabindex="-1">École</mark>');
    expect(doc().querySelector('[data-role="message-find-count"]')!.textContent).toBe('1 sur 1');
    reading.findStep('m-1', 1);
    expect(doc().querySelector('[data-role="message-find-count"]')!.textContent).toBe('1 sur 1');
    reading.findInput('m-1', 'introuvable');
    expect(doc().querySelector('[data-role="message-find-count"]')!.textContent).toBe('Aucun résultat');
  });

  it('a redraw with an unchanged body keeps the live frame', async () => {
    const reading = createReadingController(deps());
    await reading.openMessage('m-1', 'm-1');
    const live = document.createElement('div');
    const draw = (): void => morphChildren(live, mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles }).html));
    draw();
    const frame = live.querySelector('iframe');
    await act(reading, 'message.protection.toggle');
    await act(reading, 'message.dismissReadReceipt');
    draw();
    expect(live.querySelector('iframe')).toBe(frame);
    await act(reading, 'message.find');
    reading.findInput('m-1', 'bonjour');
    draw();
    expect(live.querySelector('iframe')).not.toBe(frame);
  });

  it('opens a panel link at once, asks for a deceptive one, and a body click leads to the leaving dialog', async () => {
    const opened: string[] = [];
    const reading = createReadingController(deps({
      externalLinksAvailable: true,
      openExternalLink: async (url) => void opened.push(url),
      getMessage: async () => ({ ...MESSAGE, html: '<a href="https://clinique.invalid/cr">cr</a> <a href="https://evil.invalid/x">banque.fr</a>' }),
    }));
    await reading.openMessage('m-1', 'm-1');
    await act(reading, 'message.link.open', { 'data-link-index': '0' });
    expect(opened).toEqual(['https://clinique.invalid/cr']);
    await act(reading, 'message.link.open', { 'data-link-index': '1' });
    expect(open(reading).link).toEqual({ index: 1, status: 'confirm' });
    await act(reading, 'message.link.cancel', { 'data-link-index': '1' });
    expect(open(reading).link).toBeNull();
    await act(reading, 'message.link.inBody', { 'data-url': 'https://evil.invalid/x' });
    const dialog = mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles }).html).querySelector('[data-role="message-link-leaving"]')!;
    expect(dialog.getAttribute('role')).toBe('alertdialog');
    expect(dialog.querySelector('[data-role="link-deceptive"]')!.textContent).toContain('banque.fr');
    await act(reading, 'message.link.confirmOpen', { 'data-link-index': '1' });
    expect(opened).toEqual(['https://clinique.invalid/cr', 'https://evil.invalid/x']);
    // A URL that is not one of the message's links is ignored.
    await act(reading, 'message.link.inBody', { 'data-url': 'https://ailleurs.invalid/' });
    expect(open(reading).link).toBeNull();
  });

  it('shows the source as escaped text, the first 262,144 bytes, with the authentication summary', () => {
    const header = 'Authentication-Results: mx.cabinet.invalid; spf=pass smtp.mailfrom=x; dkim=fail; dmarc=fail\r\nSubject: <script>\r\n\r\n';
    const raw = new TextEncoder().encode(header + 'é'.repeat(SOURCE_LIMIT_BYTES));
    const view = sourceView(raw);
    expect(view.truncated).toBe(true);
    expect(new TextEncoder().encode(view.text).length).toBeLessThanOrEqual(SOURCE_LIMIT_BYTES + 3);
    expect(view.authentication).toEqual({ server: 'mx.cabinet.invalid', spf: 'pass', dkim: 'fail', dmarc: 'fail' });
    expect(sourceView(new TextEncoder().encode(header)).truncated).toBe(false);
  });

  it('the print document has its own policy and no referrer, prints the text or the safe body without meta, and a conversation in order', () => {
    const m = { subject: 'Résultats', from: 'a@x.invalid', to: ['b@x.invalid'], date: '2026-12-18T08:12:00Z', text: '<b>texte</b>', html: null, attachments: [{ filename: 'cr.pdf', size: 2048 }] };
    const doc = messagePrintDocument(texts, m);
    expect(doc).toContain(`<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; img-src data:; font-src data:">`);
    expect(doc).toContain('<meta name="referrer" content="no-referrer">');
    expect(doc).toContain('@page { margin: 16mm 18mm; }');
    expect(doc).toContain('<pre class="text">&lt;b&gt;texte&lt;/b&gt;</pre>');
    expect(doc).toContain('cr.pdf (2 Ko)');
    const withHtml = messagePrintDocument(texts, { ...m, html: '<meta http-equiv="refresh" content="0;url=x"><p>corps</p>' });
    expect(withHtml).toContain('<div class="body"><p>corps</p></div>');
    expect(withHtml).not.toContain('refresh');
    const conv = conversationPrintDocument(texts, 'Fil', [{ ...m, html: '<p>un <!--quillane-print-body-1--></p>' }, { ...m, html: '<p>deux</p>' }]);
    expect(conv).toContain('Conversation · 2');
    expect(conv.indexOf('<p>un')).toBeLessThan(conv.indexOf('<p>deux</p>'));
  });

  it('shows the source in the dock as escaped text, with the truncation note, and closes it', async () => {
    const raw = new TextEncoder().encode(`Subject: <script>alert(1)</script>\r\n\r\n${'x'.repeat(SOURCE_LIMIT_BYTES)}`);
    const reading = createReadingController(deps({ transport: () => transport({ getRawMessage: async () => raw }) }));
    await reading.openMessage('m-1', 'm-1');
    await act(reading, 'message.viewSource');
    const root = mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles }).html);
    const tab = root.querySelector('[role="tab"][data-dock-tab="source"]')!;
    expect(tab.textContent).toBe('Source du message');
    const source = root.querySelector('[data-role="message-source"]')!;
    expect(source.querySelector('script')).toBeNull();
    expect(source.textContent!.startsWith('Subject: <script>alert(1)</script>')).toBe(true);
    expect(root.querySelector('[data-role="source-truncated"]')!.textContent).toBe('Message volumineux : seul le début est affiché. Enregistrez le .eml pour la source complète.');
    expect(root.querySelector('[data-role="source-auth"]')!.textContent).toBe('Aucun résultat d’authentification du serveur de réception.');
    await act(reading, 'message.closeSource');
    expect(mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles }).html).querySelector('[data-dock-tab="source"]')).toBeNull();
    const failing = createReadingController(deps({ transport: () => transport({ getRawMessage: async () => { throw new Error('hors ligne'); } }) }));
    await failing.openMessage('m-1', 'm-1');
    await act(failing, 'message.viewSource');
    expect(mount(readingPaneView(texts, failing.getModel(), { handles: failing.handles }).html).querySelector('[data-role="source-panel"] [role="alert"]')!.textContent).toBe('La source n’a pas pu être affichée (hors ligne ou absente du serveur).');
  });

  it('reading aloud a second time stops it', async () => {
    const spoken: string[] = [];
    let stopped = 0;
    const voice = { name: 'fr', lang: 'fr-FR', localService: true, default: true };
    const reading = createReadingController(deps({ speech: { voices: () => [voice], speak: (t) => (spoken.push(t), { stop: () => void stopped++, done: new Promise<void>(() => undefined) }) } }));
    await reading.openMessage('m-1', 'm-1');
    await act(reading, 'message.readAloud');
    expect(open(reading).speaking).toBe(true);
    expect(spoken[0]!.split('\n\n').slice(0, 2)).toEqual(['Compte rendu', 'Dr Claire Roux <claire.roux@clinique.invalid>']);
    await act(reading, 'message.readAloud');
    expect([open(reading).speaking, stopped, spoken.length]).toEqual([false, 1, 1]);
  });

  it('reads aloud with a local voice of the language only', () => {
    const v = (name: string, lang: string, localService: boolean, isDefault = false) => ({ name, lang, localService, default: isDefault });
    expect(chooseVoice([v('nuage', 'fr-FR', false), v('a', 'en-GB', true), v('b', 'fr-CA', true), v('c', 'fr-FR', true, true)], 'fr')!.name).toBe('c');
    expect(chooseVoice([v('a', 'en-GB', true)], 'fr')!.name).toBe('a');
    expect(chooseVoice([v('nuage', 'fr-FR', false)], 'fr')).toBeNull();
  });
});

describe('the header and the delivery report', () => {
  const render = async (extra: Record<string, unknown>): Promise<HTMLElement> => {
    const reading = createReadingController(deps({ getMessage: async () => ({ ...MESSAGE, ...extra }) }));
    await reading.openMessage('m-1', 'm-1');
    return mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles }, Date.parse('2026-12-19T12:00:00Z')).html);
  };

  it('shows a failed delivery as an alert with each recipient\'s reason, retry date and server response', async () => {
    const root = await render({ deliveryReport: {
      outcome: 'failed', originalSubject: 'Ordonnance', reportingServer: 'mx.clinique.invalid',
      recipients: [{ recipient: 'absent@clinique.invalid', reason: 'unknownRecipient', diagnostic: '550 5.1.1 unknown', retryUntil: '' }, { reason: 'nonsense' }],
    } });
    const report = root.querySelector('[data-role="delivery-report"]')!;
    expect(report.getAttribute('role')).toBe('alert');
    expect(report.querySelector('h3')!.textContent).toBe('Message non remis');
    expect([...report.querySelectorAll('[data-role="delivery-recipient"]')].map((r) => r.textContent)).toEqual([
      'absent@clinique.invalid — Cette adresse n’existe pas chez le destinataire.Réponse du serveur : 550 5.1.1 unknown',
      'Destinataire inconnu — Raison non précisée par le serveur.',
    ]);
    expect(report.textContent).toContain('Rapport émis par mx.clinique.invalid.');
    const delivered = (await render({ deliveryReport: { outcome: 'delivered', recipients: [{ recipient: 'a@x.invalid', action: 'relayed' }] } })).querySelector('[data-role="delivery-report"]')!;
    expect([delivered.getAttribute('role'), delivered.querySelector('li')!.textContent]).toEqual([null, 'a@x.invalid — Relayé vers un autre serveur']);
    expect((await render({ deliveryReport: { outcome: 'lost' } })).querySelector('[data-role="delivery-report"]')).toBeNull();
  });

  it('offers one vote button per option, or the tally in their place; a malformed tally is dropped whole', async () => {
    const voting = await render({ voting: { options: ['Oui', 'Non'], response: 'Non' } });
    const buttons = [...voting.querySelectorAll('[data-action="message.vote"]')];
    expect(buttons.map((b) => [b.textContent, b.getAttribute('data-vote-index')])).toEqual([['Oui', '0'], ['Non', '1']]);
    expect(voting.querySelector('[data-role="voting"] p')!.textContent).toBe('Vous avez répondu : « Non »');
    const tally = { counts: [{ option: 'Oui', count: 2 }, { option: 'Non', count: 0 }], responders: [{ from: 'a@x.invalid', option: 'Oui', date: '' }], awaiting: ['b@x.invalid'], awaitingCount: 3 };
    const tallied = await render({ voting: { options: ['Oui', 'Non'] }, votingTally: tally });
    expect(tallied.querySelector('[data-action="message.vote"]')).toBeNull();
    expect(tallied.querySelector('[data-role="voting-tally"]')!.textContent).toContain('Sans réponse (3)');
    const broken = await render({ voting: { options: ['Oui', 'Non'] }, votingTally: { ...tally, responders: [{ from: 'a@x.invalid', option: 'Peut-être' }] } });
    expect(broken.querySelector('[data-role="voting-tally"]')).toBeNull();
    expect(broken.querySelectorAll('[data-action="message.vote"]')).toHaveLength(2);
    expect((await render({ voting: { options: ['Oui', 'bad\u202eoption'] } })).querySelector('[data-role="voting"]')).toBeNull();
  });

  it('marks an expired message and a passed reply-by date, with the sensitivity', async () => {
    const root = await render({ sensitivity: 'confidential', expiry: '2026-12-18T10:00:00Z', flagRequest: { action: 'reply', replyBy: '2026-12-20T10:00:00Z' } });
    expect(root.querySelector('[data-role="message-sensitivity"]')!.textContent).toBe('À traiter comme confidentiel, à la demande de l’expéditeur');
    expect(root.querySelector('[data-role="message-expiry"]')!.textContent).toMatch(/^Ce message a expiré le /);
    expect(root.querySelector('[data-role="message-flag-request"]')!.textContent).toMatch(/^Demande de l’expéditeur : .+ Réponse attendue avant le /);
  });
});

describe('the invitation block', () => {
  const ICS = (method: string, status = '') => [
    'BEGIN:VCALENDAR', 'VERSION:2.0', `METHOD:${method}`, 'BEGIN:VEVENT', 'UID:rdv-1@clinique.invalid', 'SEQUENCE:1',
    'DTSTART:20261221T090000Z', 'DTEND:20261221T100000Z', 'SUMMARY:Réunion de service', 'LOCATION:Salle 2',
    'ORGANIZER;CN=Claire Roux:mailto:claire.roux@clinique.invalid',
    'ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:dr.martin@cabinet.invalid', ...(status ? [`STATUS:${status}`] : []),
    'END:VEVENT', 'END:VCALENDAR', '',
  ].join('\r\n');
  const withInvitation = (text: string, over: Partial<ReadingDeps> & { meeting?: 'answered' | 'denied' | 'not-handled' } = {}) => {
    const sent: string[] = [];
    const saved: string[] = [];
    const reading = createReadingController(deps({
      getMessage: async () => ({ ...MESSAGE, attachments: [{ id: 'ics', filename: 'invite.ics', mimeType: 'text/calendar; method=REQUEST', size: 300 }] }),
      transport: () => transport({
        getAttachment: async () => new TextEncoder().encode(text),
        sendRaw: async (_a, m) => void sent.push(m.raw),
        ...(over.meeting ? { respondToMeeting: async () => over.meeting! } : {}),
      }),
      invitations: { saveInvitation: async (t) => (saved.push(t), true), applyInvitationReply: async () => ({ applied: false, reason: 'outdated' }) },
      ...over,
    }));
    return { reading, sent, saved };
  };

  it.each<[string, 'answered' | 'denied' | 'not-handled' | undefined, 'ACCEPTED' | 'DECLINED', number, boolean, boolean]>([
    ['the account answers the meeting itself', 'answered', 'ACCEPTED', 0, true, false],
    ['denied: a REPLY mail, with the note', 'denied', 'ACCEPTED', 1, true, true],
    ['no meeting answer: a REPLY mail', undefined, 'ACCEPTED', 1, true, false],
    ['declined: nothing saved', 'not-handled', 'DECLINED', 1, false, false],
  ])('%s', async (_name, meeting, answer, mails, saves, denied) => {
    const { reading, sent, saved } = withInvitation(ICS('REQUEST'), meeting ? { meeting } : {});
    await reading.openMessage('m-1', 'm-1');
    await settle();
    expect(open(reading).invitation?.answerable).toBe(true);
    await act(reading, 'invitation.respond', { 'data-response': answer });
    expect(sent).toHaveLength(mails);
    if (mails) expect(sent[0]).toMatch(/method=REPLY/);
    expect(saved.length > 0).toBe(saves);
    const inv = open(reading).invitation!;
    expect(inv.sent).toEqual({ answer, denied, saved: saves });
    expect(inv.current).toBe(answer);
    const root = mount(readingPaneView(texts, reading.getModel(), { handles: reading.handles }).html);
    expect(root.querySelector('[data-role="invitation"]')!.getAttribute('data-invitation-kind')).toBe('request');
    expect(root.querySelector(`[data-response="${answer}"]`)!.getAttribute('aria-pressed')).toBe('true');
  });

  it('a cancelled invitation is not answered; a reply offers the calendar update and shows a refusal as an alert', async () => {
    const cancelled = withInvitation(ICS('REQUEST', 'CANCELLED'));
    await cancelled.reading.openMessage('m-1', 'm-1');
    await settle();
    expect(open(cancelled.reading).invitation?.answerable).toBe(false);
    expect(readInvitation(ICS('REPLY'))).not.toBeNull();
    const reply = withInvitation(ICS('REPLY').replace('PARTSTAT=NEEDS-ACTION', 'PARTSTAT=ACCEPTED'));
    await reply.reading.openMessage('m-1', 'm-1');
    await settle();
    await act(reply.reading, 'invitation.applyReply');
    const root = mount(readingPaneView(texts, reply.reading.getModel(), { handles: reply.reading.handles, calendarArea: true }).html);
    const block = root.querySelector('[data-role="invitation"]')!;
    expect(block.getAttribute('data-invitation-kind')).toBe('reply');
    expect(root.querySelector('[data-role="invitation-reply-from"]')!.textContent).toBe('Réponse de dr.martin@cabinet.invalid : Accepté');
    const outcome = root.querySelector('[data-role="invitation-apply-outcome"]')!;
    expect([outcome.getAttribute('role'), outcome.textContent]).toEqual(['alert', 'Réponse non appliquée : elle ne correspond pas à ce rendez-vous ou n’est plus d’actualité.']);
  });
});
