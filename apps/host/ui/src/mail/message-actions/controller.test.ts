import { describe, expect, it } from 'vitest';
import { createAppLocaleStore } from '../../i18n';
import { createMessageActionsController, type MessageActionsDeps } from './controller';
import { messageActionsView } from './view';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: (k: string, p?: Readonly<Record<string, string | number>>) => locale.t(k, p), plural: (k: string, n: number) => locale.plural(k, n) };
const el = (attributes: Record<string, string> = {}, fields: Record<string, string> = {}) =>
  ({ getAttribute: (n: string) => attributes[n] ?? null, getFormFieldValue: (n: string) => fields[n] }) as never;

function setup(message: Record<string, unknown>, fail: string[] = [], checks?: MessageActionsDeps['checks']) {
  const calls: Array<[string, ...unknown[]]> = [];
  const raws = { count: 0 };
  const step = (name: string, ...args: unknown[]) => {
    calls.push([name, ...args]);
    if (fail.includes(name)) return Promise.reject(new Error('refus'));
    return Promise.resolve(null);
  };
  const deps: MessageActionsDeps = {
    getMessage: async () => ({ id: 'm1', subject: 'Lettre', from: 'Newsletter <news@liste.example>', to: [], date: '', folder: 'INBOX', ...message }) as never,
    getRawMessage: async () => (raws.count++, new TextEncoder().encode('Delivered-To: dr@cabinet.fr\nFrom: news@liste.example\nSubject: Lettre\n\nCorps\n')),
    sendRaw: (a, m) => step('sendRaw', a, m),
    sendMessage: (a, m) => step('sendMessage', a, m),
    openExternalLink: (url) => step('openExternalLink', url),
    saveRule: (a, rule) => step('saveRule', a, rule),
    moveMessage: (a, m, f) => step('moveMessage', a, m, f),
    accountAddress: () => 'dr@cabinet.fr',
    junkFolder: async () => 'Junk',
    linkCheck: () => true,
    ruleName: (target, value) => (target === 'domain' ? `Domaine bloqué : ${value}` : `Expéditeur bloqué : ${value}`),
    uuid: () => 'uuid-1',
    now: () => new Date('2026-12-19T10:00:00Z'),
    ...(checks ? { checks } : {}),
    rememberRecipients: (r) => void calls.push(['remember', r]),
  };
  const c = createMessageActionsController(deps);
  const act = (name: string, attrs?: Record<string, string>, fields?: Record<string, string>) => c.actions[name]!(el(attrs, fields), {} as never);
  return { c, calls, act, raws };
}

describe('message actions', () => {
  it('redirects the raw message to the typed recipients', async () => {
    const s = setup({});
    s.c.follow({ accountId: 'acc', messageId: 'm1' });
    await s.c.settled();
    s.act('message.redirect');
    s.act('message.redirect.send', {}, { recipients: 'x' });
    expect(s.c.getModel().redirect?.error).toBe('readingPane.redirect.error.invalid');
    s.act('message.redirect.send', {}, { recipients: 'a@b.fr; A@B.fr, c@d.fr' });
    await s.c.settled();
    expect(s.calls).toEqual([['sendRaw', 'acc', {
      to: ['a@b.fr', 'c@d.fr'], messageId: '<redirect_uuid-1@cabinet.fr>',
      raw: 'Resent-From: dr@cabinet.fr\r\nResent-To: a@b.fr,\r\n c@d.fr\r\nResent-Date: Sat, 19 Dec 2026 10:00:00 GMT\r\nResent-Message-ID: <redirect_uuid-1@cabinet.fr>\r\nFrom: news@liste.example\r\nSubject: Lettre\r\n\r\nCorps\r\n',
    }], ['remember', ['a@b.fr', 'c@d.fr']]]);
    expect(messageActionsView(texts, s.c.getModel()).html).toContain('Message redirigé vers a@b.fr, c@d.fr.');
  });

  it('asks before redirecting what the checks find, then sends the raw message it read for the tips', async () => {
    const s = setup({}, [], {
      sensitive: (_a, text) => (text.includes('FR76') ? ['iban'] : []),
      external: (_a, recipients) => recipients.filter((r) => !r.endsWith('@cabinet.fr')),
      messageText: async () => ({ subject: 'Lettre', text: 'Virement FR76 3000 6000 0112 3456 7890 189' }),
      mailTips: async (_a, recipients, size) => (size > 0 ? { invalid: [], mailboxFull: recipients.slice(0, 1), automaticReplies: [], deliveryRestricted: [], moderated: [], tooLarge: [] } : null),
    });
    s.c.follow({ accountId: 'acc', messageId: 'm1' });
    await s.c.settled();
    s.act('message.redirect');
    s.act('message.redirect.send', {}, { recipients: 'confrere@ext.fr' });
    await s.c.settled();
    expect(s.calls).toEqual([]);
    expect(s.c.getModel().redirect).toMatchObject({ sensitiveData: ['iban'], externalRecipients: ['confrere@ext.fr'], mailTips: { mailboxFull: ['confrere@ext.fr'] } });
    const shown = messageActionsView(texts, s.c.getModel()).html;
    expect(shown).toContain('Destinataires hors de votre domaine :');
    expect(shown).toContain('Rediriger quand même');
    s.act('message.redirect.confirm');
    await s.c.settled();
    expect(s.calls.map((c) => c[0])).toEqual(['sendRaw', 'remember']);
    expect(s.raws.count).toBe(1);
  });

  it.each<[string, string, Array<[string, ...unknown[]]>, string]>([
    ['the web form', '<mailto:stop@liste.example>, <https://liste.example/stop?u=1>', [['openExternalLink', 'https://liste.example/stop?u=1']], 'opened'],
    ['the mail form', '<mailto:stop@liste.example?subject=Désinscription>', [['sendMessage', 'acc', { to: ['stop@liste.example'], subject: 'Désinscription', text: 'Désinscription' }]], 'sent'],
  ])('unsubscribes by %s after confirmation', async (_, header, calls, status) => {
    const s = setup({ listUnsubscribe: header });
    s.c.follow({ accountId: 'acc', messageId: 'm1' });
    await s.c.settled();
    s.act('message.unsubscribe');
    expect(s.calls).toEqual([]);
    s.act('message.confirmUnsubscribe');
    await s.c.settled();
    expect(s.calls).toEqual(calls);
    expect(s.c.getModel().unsubscribeStatus).toBe(status);
  });

  it('offers no unsubscribing for a link that is not http(s)', async () => {
    const s = setup({ listUnsubscribe: '<javascript:alert(1)>, <file:///etc/passwd>' });
    s.c.follow({ accountId: 'acc', messageId: 'm1' });
    await s.c.settled();
    expect(s.c.getModel().unsubscribe).toBeNull();
    s.act('message.unsubscribe');
    s.act('message.confirmUnsubscribe');
    await s.c.settled();
    expect(s.calls).toEqual([]);
  });

  it('blocks the domain with its rule, then moves the message to junk; a failed rule moves nothing', async () => {
    const s = setup({});
    s.c.follow({ accountId: 'acc', messageId: 'm1' });
    await s.c.settled();
    s.act('message.blockSender');
    await s.c.settled();
    expect(s.c.getModel().block).toMatchObject({ status: 'confirm', domainOffered: true, domain: 'liste.example' });
    s.act('message.confirmBlockSender', { 'data-block-target': 'domain' });
    await s.c.settled();
    expect(s.calls.map((c) => c[0])).toEqual(['saveRule', 'moveMessage']);
    expect(s.calls[0]![2]).toMatchObject({ id: 'blocked-sender:@liste.example', name: 'Domaine bloqué : liste.example' });
    expect(s.calls[1]).toEqual(['moveMessage', 'acc', 'm1', 'Junk']);

    const failing = setup({}, ['saveRule']);
    failing.c.follow({ accountId: 'acc', messageId: 'm1' });
    await failing.c.settled();
    failing.act('message.blockSender');
    await failing.c.settled();
    failing.act('message.confirmBlockSender', { 'data-block-target': 'address' });
    await failing.c.settled();
    expect(failing.calls.map((c) => c[0])).toEqual(['saveRule']);
    expect(failing.c.getModel().block?.status).toBe('error');
  });
});
