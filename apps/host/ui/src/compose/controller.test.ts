// @vitest-environment happy-dom
// The composition controller and its form over the fake agent's real process: what sendMessage
// receives, the failure paths, replies and forwards read through the agent, close and discard.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { agentDraftStore } from '../agent/adapters/compose-stores';
import { AgentMailTransport } from '../agent/agent-mail-transport';
import { startFakeAgent, type FakeAgent } from '../agent/fake-agent.testkit';
import { installActionTable } from '../actions';
import { createAppLocaleStore } from '../i18n';
import { createComposeController, SENDING_SHOWN_AFTER_MS, type ComposeController, type ComposeDeps } from './controller';
import type { ComposeAccount } from './fields';
import { composeFormView } from './view';
import { sanitiseRichText } from '../mail/sanitiser';

const CABINET: ComposeAccount = { id: 'cab', email: 'dr.martin@cabinet.invalid', displayName: 'Cabinet', fromName: 'Dr Martin', aliases: [{ address: 'accueil@cabinet.invalid', name: 'Accueil' }], autoCc: [], autoBcc: ['trace@cabinet.invalid'] };
const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: (k: string, p?: Readonly<Record<string, string | number>>) => locale.t(k, p), plural: (k: string, n: number) => locale.plural(k, n) };
const b64 = (s: string | Uint8Array): string => Buffer.from(s).toString('base64');

const MESSAGES = {
  cab: [
    {
      id: 'm1', folder: 'INBOX', messageId: '<m1@ext.invalid>', subject: 'Bilan', from: 'Dr Paul <paul@ext.invalid>', replyTo: ['secretariat@ext.invalid'],
      to: ['accueil@cabinet.invalid'], cc: ['autre@ext.invalid', 'dr.martin@cabinet.invalid'], date: '2027-01-05T09:30:00Z',
      body: { text: 'Voici le bilan.', html: '<p>Voici le <b>bilan</b>.</p>', attachments: [{ id: 'p1', filename: 'bilan.pdf', mimeType: 'application/pdf', size: 3, dataBase64: b64('PDF') }] },
      raw: b64('From: Dr Paul <paul@ext.invalid>\r\nBcc: x@y.invalid\r\nSubject: Bilan\r\n\r\nVoici\r\n'),
    },
    { id: 'd1', folder: 'Drafts', messageId: '<d1@cab.invalid>', subject: 'Brouillon', from: 'dr.martin@cabinet.invalid', to: ['a@ext.invalid'], date: '2027-01-05T09:30:00Z', inReplyTo: '<m1@ext.invalid>', body: { text: 'Texte' } },
  ],
};

// One agent process for the file; each test puts its state back.
let agent: FakeAgent | null = null;
beforeAll(() => {
  agent = startFakeAgent({ page: { messages: MESSAGES } });
});
afterAll(async () => {
  await agent?.stop();
});
afterEach(() => {
  document.body.innerHTML = '';
});

async function setUp(once: Record<string, unknown[]> = {}, extra: Partial<ComposeDeps> = {}) {
  await agent!.call('fakeSeed', { messages: MESSAGES, once });
  for (const d of (await agent!.call('draftList', {})) as { id: string }[]) await agent!.call('draftRemove', { id: d.id });
  await agent!.call('fakeCallLog', { clear: true });
  const mail = new AgentMailTransport(agent!.call);
  const notices: string[] = [];
  const controller = createComposeController({
    accounts: () => [CABINET],
    defaultAccountId: () => 'cab',
    mail: () => mail,
    drafts: agentDraftStore(agent!.call),
    spellLanguage: async () => 'fr',
    // Without a scheduled-send service the undo delay is not applied: every send here leaves at once.
    security: async () => ({ undoSendSeconds: 10 }),
    t: texts.t,
    locale: () => 'fr',
    now: () => new Date(),
    newId: (kind) => `${kind}_1`,
    archive: (accountId, messageId) => mail.moveMessage(accountId, messageId, 'Archive'),
    ...extra,
  });
  let shown: unknown = null;
  controller.subscribe((m) => {
    if (m.notice && m.notice !== shown) notices.push(m.notice.text);
    shown = m.notice;
  });
  const box = document.createElement('div');
  document.body.append(box);
  installActionTable(box, controller.actions);
  const draw = (): void => {
    box.innerHTML = composeFormView(texts, controller.getModel(), { choices: controller.fromChoices(), exchange: false, canPickFiles: false, canArchive: true, delayedSending: false, assistantEnabled: false }).html;
  };
  controller.subscribe(draw);
  const input = (name: string, value: string): void => {
    const el = box.querySelector<HTMLInputElement>(`[name="${name}"]`)!;
    el.value = value;
  };
  const body = (markup: string): void => void (box.querySelector('[data-role="body-html"]')!.innerHTML = markup);
  const click = (selector: string): void => box.querySelector<HTMLElement>(selector)!.click();
  const sends = async () => (await agent!.callLog()).filter((c) => c.method === 'sendMessage').map((c) => c.params);
  return { controller, box, input, body, click, sends, notices, draw };
}

const settle = (c: ComposeController) => c.settled();

describe('sending through the agent', () => {
  it('sends exactly the form’s message and closes with the notice', async () => {
    const s = await setUp();
    expect(s.controller.openNew()).toBe(true);
    s.draw();
    s.input('to', '"Dupont, Jean" <jd@ext.invalid>, pas-une-adresse');
    s.input('subject', 'Résultats');
    s.body('<p>Bonjour</p>');
    (s.box.querySelector('[name="priority"]') as HTMLSelectElement).value = 'high';
    (s.box.querySelector('[name="requestReadReceipt"]') as HTMLInputElement).checked = true;
    s.click('[data-action="send"]');
    await settle(s.controller);
    expect(await s.sends()).toEqual([
      {
        accountId: 'cab',
        message: {
          from: { address: 'dr.martin@cabinet.invalid', name: 'Dr Martin' },
          to: ['"Dupont, Jean" <jd@ext.invalid>', 'pas-une-adresse'],
          bcc: ['trace@cabinet.invalid'],
          subject: 'Résultats',
          text: 'Bonjour',
          html: '<p>Bonjour</p>',
          priority: 'high',
          requestReadReceipt: true,
        },
      },
    ]);
    expect(s.controller.getModel().fields).toBeNull();
    expect(s.notices).toEqual(['Message envoyé.']);
  });

  // A long body keeps its cleaned blocks between reads: what leaves after an edit must be the
  // edited body cleaned, never a block of the body before.
  it('sends the body as edited since the last send, cleaned as a whole pass cleans it', async () => {
    const s = await setUp({ sendMessage: [{ error: { message: '550 refusé' } }] });
    s.controller.openNew();
    s.draw();
    s.input('to', 'a@ext.invalid');
    s.input('subject', 'Bilan');
    const blocks = Array.from({ length: 200 }, (_, i) => `<p>Paragraphe ${i} : tension, bilan et <b>suivi</b> du patient, rendez-vous dans une semaine au cabinet.</p>`);
    s.body(blocks.join(''));
    s.click('[data-action="send"]');
    await settle(s.controller);
    expect(s.controller.getModel().error).toBe('550 refusé');
    // A word of one block in capitals, and a block with what the sanitiser takes out.
    const edited = [...blocks.slice(0, 40), blocks[40]!.replace('tension', 'TENSION'), '<p onclick="x()">ajouté <a href="javascript:x()">ici</a></p>', ...blocks.slice(41)].join('');
    s.body(edited);
    s.click('[data-action="send"]');
    await settle(s.controller);
    const [first, second] = (await s.sends()).map((c) => (c as { message: { html: string } }).message.html);
    expect(second).toBe(sanitiseRichText(edited).html);
    expect(second).toContain('Paragraphe 40 : TENSION');
    expect(second).toContain('<p>ajouté <a>ici</a></p>');
    expect(first).not.toContain('TENSION');
  });

  it('sends nothing without a recipient and says so in the form', async () => {
    const s = await setUp();
    expect(s.controller.openNew()).toBe(true);
    s.draw();
    s.input('subject', 'Résultats');
    s.body('<p>Bonjour</p>');
    s.click('[data-action="send"]');
    await settle(s.controller);
    expect(await s.sends()).toEqual([]);
    expect(s.controller.getModel().fields?.subject).toBe('Résultats');
    expect(s.controller.getModel().error).toBe('Ajoutez au moins un destinataire (À, Cc ou Cci).');
    expect(s.notices).toEqual([]);
  });

  it('keeps the composition open with the error when the server refuses, and queues when it is unreachable', async () => {
    const s = await setUp({ sendMessage: [{ error: { message: '550 5.1.1 boîte inconnue' } }, { error: { message: 'connect ECONNREFUSED 127.0.0.1:587' } }] });
    s.controller.openNew();
    s.draw();
    s.input('to', 'a@ext.invalid');
    s.input('subject', 'Essai');
    s.click('[data-action="send"]');
    await settle(s.controller);
    expect(s.controller.getModel()).toMatchObject({ error: '550 5.1.1 boîte inconnue', sending: false });
    expect(s.box.querySelector('[data-role="compose-status"] [role="alert"]')?.textContent).toBe('550 5.1.1 boîte inconnue');
    s.click('[data-action="send"]');
    await settle(s.controller);
    expect(s.controller.getModel().fields).toBeNull();
    expect(s.notices.at(-1)).toBe('Hors ligne : le message a été mis en file d’attente et sera envoyé automatiquement.');
    expect(s.controller.outbox.list()).toHaveLength(1);
    const drafts = (await agent!.call('draftList', {})) as { fields: { to: string[] } }[];
    expect(drafts.map((d) => d.fields.to)).toEqual([['a@ext.invalid']]);
    await s.controller.retryOutbox();
    expect(s.controller.outbox.list()).toHaveLength(0);
    expect(await agent!.call('draftList', {})).toEqual([]);
    expect(await s.sends()).toHaveLength(3);
  });

  it('shows a send under way only once it lasts, and ignores a second send meanwhile', async () => {
    const due: Array<() => void> = [];
    const after = (ms: number, run: () => void): (() => void) => {
      if (ms === SENDING_SHOWN_AFTER_MS) due.push(run);
      return () => void due.splice(due.indexOf(run) >>> 0, 1);
    };
    const s = await setUp({ sendMessage: [{ hold: true }] }, { after });
    s.controller.openNew();
    s.draw();
    s.input('to', 'a@ext.invalid');
    s.click('[data-action="send"]');
    await settle(s.controller);
    expect(s.box.querySelector('[data-role="subject-reminder"]')).not.toBeNull();
    s.click('[data-role="before-send-anyway"]');
    while ((await s.sends()).length === 0) await new Promise((r) => setTimeout(r, 10));
    // The checks passed and the server holds the message: the form is as it was.
    expect(s.controller.getModel().sending).toBe(false);
    expect(s.box.querySelector('[data-action="send"]')!.hasAttribute('aria-disabled')).toBe(false);
    // Once the send lasts, its buttons show it and the section it answered goes.
    for (const run of due.splice(0)) run();
    expect(s.controller.getModel()).toMatchObject({ sending: true, warnings: null });
    expect(s.box.querySelector('[data-role="before-send"]')).toBeNull();
    expect(s.box.querySelector('[data-action="send"]')!.getAttribute('aria-disabled')).toBe('true');
    s.click('[data-action="send"]');
    await agent!.call('release', {});
    await settle(s.controller);
    expect(await s.sends()).toHaveLength(1);
    expect(s.controller.getModel()).toMatchObject({ fields: null, sending: false });
  });

  it('refuses an expiry in the past before anything is sent', async () => {
    const s = await setUp();
    s.controller.openNew();
    s.draw();
    s.input('to', 'a@ext.invalid');
    s.input('expiry', '2020-01-01T10:00');
    s.click('[data-action="send"]');
    await settle(s.controller);
    expect(s.controller.getModel().error).toBe('Choisissez une expiration à venir, ou retirez-la.');
    expect(await s.sends()).toEqual([]);
  });
});

describe('replies, forwards and drafts through the agent', () => {
  it('replies to all from the alias and sends and archives', async () => {
    const s = await setUp();
    expect(await s.controller.reply('cab', 'm1', { all: true })).toBe(true);
    const f = s.controller.getModel().fields!;
    expect(f).toMatchObject({ mode: 'reply-all', to: ['secretariat@ext.invalid'], cc: ['autre@ext.invalid'], bcc: ['trace@cabinet.invalid'], fromAddress: 'accueil@cabinet.invalid', inReplyTo: '<m1@ext.invalid>' });
    expect(await s.controller.reply('cab', 'm1')).toBe(false);
    s.draw();
    s.click('[data-action="send-and-archive"]');
    await settle(s.controller);
    const [sent] = await s.sends();
    expect(sent!['message']).toMatchObject({ from: { address: 'accueil@cabinet.invalid', name: 'Accueil' }, inReplyTo: '<m1@ext.invalid>', references: ['<m1@ext.invalid>'], subject: 'Re: Bilan' });
    const state = (await agent!.call('fakeState', {})) as { messages: { cab: { id: string; folder: string }[] } };
    expect(state.messages.cab.find((m) => m.id === 'm1')?.folder).toBe('Archive');
  });

  it('forwards with the attachment bytes and as an attachment without Bcc', async () => {
    const s = await setUp();
    await s.controller.forward('cab', 'm1');
    const f = s.controller.getModel().fields!;
    expect(f.attachments.map((a) => [a.filename, new TextDecoder().decode(a.data)])).toEqual([['bilan.pdf', 'PDF']]);
    s.draw();
    s.input('to', 'confrere@ext.invalid');
    s.click('[data-action="send"]');
    await settle(s.controller);
    const [sent] = await s.sends();
    expect(sent!['message']).toMatchObject({ forwardOf: '<m1@ext.invalid>', attachments: [{ filename: 'bilan.pdf', mimeType: 'application/pdf', dataBase64: b64('PDF') }] });
    await s.controller.forwardAsAttachment('cab', ['m1']);
    const raw = new TextDecoder().decode(s.controller.getModel().fields!.attachments[0]!.data);
    expect(raw).toBe('From: Dr Paul <paul@ext.invalid>\r\nSubject: Bilan\r\n\r\nVoici\r\n');
  });

  it('deletes the server draft after sending it', async () => {
    const s = await setUp();
    await s.controller.editAsNew('cab', 'd1', true);
    expect(s.controller.getModel()).toMatchObject({ serverDraftId: 'd1', fields: { mode: 'reply', inReplyTo: '<m1@ext.invalid>' } });
    s.draw();
    s.click('[data-action="send"]');
    await settle(s.controller);
    expect((await agent!.callLog()).filter((c) => c.method === 'deleteMessage').map((c) => c.params)).toEqual([{ accountId: 'cab', messageId: 'd1' }]);
  });

  it('closes an untouched reply without saving; a format toggle makes close save a draft', async () => {
    const s = await setUp();
    await s.controller.reply('cab', 'm1');
    s.draw();
    s.click('[data-action="compose.close"]');
    await settle(s.controller);
    expect(s.controller.getModel().fields).toBeNull();
    await s.controller.reply('cab', 'm1');
    s.draw();
    s.click('[data-action="toggle-format"]');
    s.click('[data-action="compose.close"]');
    await settle(s.controller);
    const drafts = (await agent!.call('draftList', {})) as { id: string; fields: { isHtml: boolean } }[];
    expect(drafts).toMatchObject([{ id: 'draft_1', fields: { isHtml: false } }]);
  });

  it('opens mail links with their Bcc visible and never sends by itself', async () => {
    const s = await setUp();
    expect(s.controller.composeMailto('mailto:a@ext.invalid?cc=b@ext.invalid&bcc=TRACE@cabinet.invalid,c@ext.invalid&subject=Rendez-vous&body=Bonjour%0Aà%20bientôt')).toBe(true);
    expect(s.controller.getModel().fields).toMatchObject({ to: ['a@ext.invalid'], cc: ['b@ext.invalid'], bcc: ['trace@cabinet.invalid', 'c@ext.invalid'], subject: 'Rendez-vous', bodyText: 'Bonjour\nà bientôt', bodyHtml: 'Bonjour<br>à bientôt' });
    s.draw();
    expect(s.box.querySelector('[data-role="compose-copies"]')?.hasAttribute('open')).toBe(true);
    await settle(s.controller);
    expect(await s.sends()).toEqual([]);
  });
});
