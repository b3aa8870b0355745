// @vitest-environment happy-dom
// The reading pane's quick reply: the typed text first, the checks without confirmations (the
// first warning opens the full composition with it), otherwise sent at once.
import { describe, expect, it } from 'vitest';
import type { MailTransport, OutgoingMessage } from '../agent/mail-types';
import { createComposeController } from './controller';
import type { ComposeAccount } from './fields';

const CAB: ComposeAccount = { id: 'cab', email: 'dr@cabinet.invalid', displayName: 'Cabinet', aliases: [], autoCc: [], autoBcc: [] };
const SOURCE = { id: 'm1', subject: 'Bilan', from: 'Paul <paul@cabinet.invalid>', to: ['dr@cabinet.invalid'], date: '2027-01-05T09:30:00Z', text: 'Voici le bilan.', messageId: '<m1@cabinet.invalid>' };

function setUp(security: Record<string, unknown> = {}) {
  const sent: OutgoingMessage[] = [];
  const mail = {
    getMessage: async () => SOURCE,
    sendMessage: async (_: string, m: OutgoingMessage) => (sent.push(m), { messageId: '<r@x>' }),
  } as unknown as MailTransport;
  const controller = createComposeController({
    accounts: () => [CAB], defaultAccountId: () => 'cab', mail: () => mail,
    drafts: { save: async () => undefined, remove: async () => undefined },
    security: async () => security,
    spellLanguage: async () => null, t: (k, p) => (k === 'compose.quote.wroteOn' ? `Le ${p?.['date']}, ${p?.['from']} a écrit :` : k), locale: () => 'fr', now: () => new Date(), newId: (k) => `${k}_1`,
  });
  return { controller, sent };
}

describe('quick reply', () => {
  it('sends the text first at once when no check warns, the subject check aside', async () => {
    const { controller, sent } = setUp();
    expect(await controller.quickReply('cab', 'm1', '   ', false)).toBe('ignored');
    expect(await controller.quickReply('cab', 'm1', 'Merci,\nà demain  ', false)).toBe('sent');
    expect(sent).toHaveLength(1);
    expect(sent[0]).toMatchObject({ to: ['Paul <paul@cabinet.invalid>'], subject: 'Re: Bilan', inReplyTo: '<m1@cabinet.invalid>' });
    expect(sent[0]!.text).toMatch(/^Merci,\nà demain\n\n\nLe .* a écrit :\n> Voici le bilan\.$/);
    expect(sent[0]!.html).toMatch(/^<p>Merci,<\/p><p>à demain<\/p>/);
    expect(controller.getModel().fields).toBeNull();
  });

  it('opens the full composition on the first warning, showing it alone', async () => {
    const { controller, sent } = setUp({ warnExternalRecipients: true });
    expect(await controller.quickReply('cab', 'm1', 'Vous trouverez ci-joint le compte rendu.', true)).toBe('opened');
    expect(sent).toEqual([]);
    expect(controller.getModel()).toMatchObject({ warnings: { 'without-attachment': true }, sourceMessageId: 'm1', fields: { mode: 'reply-all' } });
    // A composition is open: a second quick reply is ignored.
    expect(await controller.quickReply('cab', 'm1', 'Autre', false)).toBe('ignored');
  });
});
