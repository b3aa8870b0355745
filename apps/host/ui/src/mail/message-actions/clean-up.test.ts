// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { readCleanUpKeeps, redundantMessages, splitTextQuote, type CleanUpMessage } from './clean-up';

const parse = (h: string) => new DOMParser().parseFromString(h, 'text/html');
const base = { hasAttachments: false, seen: true, flagged: false, tagged: false, pinned: false };
const first: CleanUpMessage = { ...base, id: 'm1', messageId: '<a@x>', text: 'Pouvez-vous confirmer la garde du 3 ?\n\nDr Petit' };
const reply: CleanUpMessage = {
  ...base, id: 'm2', messageId: '<b@x>', inReplyTo: '<a@x>', references: ['<a@x>'],
  text: 'Oui, confirmé.\n\nLe 18/12, Dr Petit a écrit :\n> Pouvez-vous confirmer\n> la garde du 3 ?\n>\n> Dr Petit\n',
};

describe('conversation clean-up', () => {
  it('splits a text body at the trailing quote with its attribution, or at a separator line', () => {
    expect(splitTextQuote(reply.text!).own.trim()).toBe('Oui, confirmé.');
    expect(splitTextQuote('Réponse\n-----Message d’origine-----\nDe : x\nTexte').own.trim()).toBe('Réponse');
    expect(splitTextQuote('Réponse\n____________________\nAncien').own.trim()).toBe('Réponse');
  });

  it('moves the message a reply quotes in full, and keeps the reply', () => {
    expect(redundantMessages([first, reply], readCleanUpKeeps(undefined), true, parse).map((m) => m.id)).toEqual(['m1']);
  });

  it('reads the quote of an HTML reply from its quote container', () => {
    const html = { ...reply, text: undefined, html: '<div>Oui, confirmé.</div><div class="gmail_quote"><div>Le 18/12, Dr Petit a écrit :</div><blockquote>Pouvez-vous confirmer la garde du 3 ?<br><br>Dr Petit</blockquote></div>' };
    expect(redundantMessages([first, html], readCleanUpKeeps(undefined), true, parse).map((m) => m.id)).toEqual(['m1']);
  });

  it.each<[string, Partial<CleanUpMessage>, Record<string, boolean> | undefined, boolean]>([
    ['unread', { seen: false }, undefined, false],
    ['unread, with that protection off', { seen: false }, { unread: false }, true],
    ['flagged', { flagged: true }, undefined, false],
    ['tagged', { tagged: true }, undefined, false],
    ['pinned', { pinned: true }, undefined, false],
    ['with an attachment, whatever the protections', { hasAttachments: true }, { unread: false, flagged: false, tagged: false, pinned: false }, false],
    ['without own text', { text: '   ' }, undefined, false],
  ])('a quoted message %s is moved: %s', (_, change, keeps, moved) => {
    expect(redundantMessages([{ ...first, ...change }, reply], readCleanUpKeeps(keeps), true, parse).length > 0).toBe(moved);
  });

  it('keeps what a reply quotes only in part, two messages that reference each other, and all without a destination', () => {
    const partial = { ...reply, text: 'Oui.\n\n> Pouvez-vous confirmer\n' };
    expect(redundantMessages([first, partial], readCleanUpKeeps(undefined), true, parse)).toEqual([]);
    const loop = { ...first, references: ['<b@x>'] };
    expect(redundantMessages([loop, reply], readCleanUpKeeps(undefined), true, parse)).toEqual([]);
    expect(redundantMessages([first, reply], readCleanUpKeeps(undefined), false, parse)).toEqual([]);
  });
});

describe('the clean-up command', () => {
  it('moves the redundant messages with an undo offer, or says there is nothing', async () => {
    const { createCleanUp } = await import('./clean-up-action');
    const moved: unknown[][] = [];
    const offered: unknown[] = [];
    const run = async (messages: CleanUpMessage[]) => {
      const c = createCleanUp({
        listMessages: async () => [],
        moveMessages: async (a, ids, to) => void moved.push([ids, to]),
        offerUndo: (b) => offered.push(b.kind),
        getMessage: async (_a, id) => ({ subject: '', from: '', to: [], date: '', ...messages.find((m) => m.id === id)! }) as never,
        keeps: () => readCleanUpKeeps(undefined),
        isPinned: () => false,
        parse,
        refresh: () => undefined,
      });
      c.follow({ accountId: 'acc', scope: 'm2', members: messages.map((m) => ({ id: m.id, messageId: m.messageId, folder: 'INBOX' })), destination: { path: 'Trash', kind: 'trash' } });
      c.actions['message.cleanUpConversation']!({} as never, {} as never);
      await c.settled();
      return c.getModel().outcome;
    };
    expect(await run([first, reply])).toBeNull();
    expect(moved).toEqual([[['m1'], 'Trash']]);
    expect(offered).toEqual(['trash']);
    expect(await run([{ ...first, seen: false }, reply])).toBe('nothing');
  });
});

describe('the folder clean-up', () => {
  it('weighs only the listed messages of a listed reply chain', async () => {
    const { inReplyChains } = await import('./clean-up-action');
    const listed = [
      { id: 'q', messageId: '<q@x>' },
      { id: 'r', messageId: '<r@x>', inReplyTo: '<q@x>' },
      { id: 'far', messageId: '<far@x>', references: ['<absent@x>'] },
      { id: 'self', messageId: '<self@x>', inReplyTo: '<self@x>' },
      { id: 'later', messageId: '<later@x>', references: ['<absent@x>', '<r@x>'] },
    ];
    expect(inReplyChains(listed).map((m) => m.id)).toEqual(['q', 'r', 'later']);
  });
});
