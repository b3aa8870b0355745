// The search controller over scripted transports: what it sends, how answers are merged or
// dropped, and the saved searches kept in the settings.
import { describe, expect, it } from 'vitest';
import type { MailTransport, MessageSummary } from '../../agent/mail-types';
import type { ElementRef } from '../../core/contract';
import { createSearchController, type SearchListingPort } from './controller';

const el = (fields: Record<string, unknown> = {}, attributes: Record<string, string> = {}): ElementRef => {
  const self: ElementRef = {
    getAttribute: (n) => attributes[n] ?? null,
    closest: () => self,
    getFormFieldValue: (n) => fields[n] as string | boolean | undefined,
    toggleAttribute: () => false,
  };
  return self;
};
const ev = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };
const msg = (id: string, date: string): MessageSummary => ({ id, subject: id, from: 'x', to: [], date });

function setup(search: Record<string, (criteria: unknown) => Promise<MessageSummary[]>>, shown = Object.keys(search)) {
  const sent: [string, unknown, unknown][] = [];
  const shownResults: unknown[] = [];
  const saved: unknown[] = [];
  const transports = Object.fromEntries(Object.entries(search).map(([id, fn]) => [id, {
    searchMessages: async (accountId: string, criteria: unknown, options: unknown) => {
      sent.push([accountId, criteria, options]);
      return fn(criteria);
    },
    searchFolderUnreadCounts: async (_id: string, searches: { id: string; criteria: unknown }[]) => {
      sent.push([_id, searches, 'counts']);
      return Object.fromEntries(searches.map((s) => [s.id, 2]));
    },
  } as unknown as MailTransport]));
  const listing: SearchListingPort = { showResults: (r) => void shownResults.push(r), loaded: () => [] };
  let n = 0;
  const c = createSearchController({
    shown: () => shown,
    transport: (id) => transports[id]!,
    queryContext: () => ({ ownAddresses: ['moi@cabinet.fr', 'moi@chu.fr'], tags: [], folders: [] }),
    settings: { updateSettings: async (change) => void saved.push(change) },
    listing,
    now: () => new Date('2026-12-19T10:00:00Z'),
    newId: () => `search_${++n}`,
  });
  c.applySettings({ conversations: { muted: ['<m1@x>'] }, sorting: { pinnedMessages: ['<p1@x>'] } });
  return { c, sent, shownResults, saved };
}

describe('running searches', () => {
  it('asks every unified account, merges newest first, and sends the muted list only when asked', async () => {
    const { c, sent, shownResults } = setup({
      a: async () => [msg('a1', '2026-12-01T10:00:00Z'), msg('a2', '2026-12-10T10:00:00Z')],
      b: async () => [msg('b1', '2026-12-05T10:00:00Z')],
      c: async () => {
        throw new Error('hors ligne');
      },
    });
    await c.actions['search']!(el({ text: 'bilan', from: 'me' }), ev);
    expect(sent.map(([id, criteria, options]) => [id, criteria, options])).toEqual(['a', 'b', 'c'].map((id) => [id, {
      text: 'bilan', anyOf: [[{ from: 'moi@cabinet.fr' }, { from: 'moi@chu.fr' }]],
    }, { limit: 250 }]));
    expect(c.getModel().form.from).toBe('me');
    const last = shownResults.at(-1) as { messages: { id: string; accountId: string }[]; unified: boolean };
    expect([last.unified, last.messages.map((m) => `${m.accountId}:${m.id}`)]).toEqual([true, ['a:a2', 'b:b1', 'a:a1']]);
    expect(c.getModel().count).toBe(3);
    sent.length = 0;
    await c.actions['search']!(el({ text: '-is:muted' }), ev);
    expect(sent[0]![1]).toEqual({ muted: false, mutedMessageIds: ['<m1@x>'] });
  });

  it('drops the answer of an older search, and a failure of every account empties the list with the error', async () => {
    let release: (v: MessageSummary[]) => void = () => undefined;
    const answers = [new Promise<MessageSummary[]>((r) => (release = r)), Promise.resolve([msg('new', '2026-12-01T00:00:00Z')])];
    const { c, shownResults } = setup({ a: () => answers.shift()! });
    const first = c.run({ text: 'ancien' });
    await c.run({ text: 'nouveau' });
    release([msg('old', '2026-12-01T00:00:00Z')]);
    await first;
    expect((shownResults.at(-1) as { messages: { id: string }[] }).messages.map((m) => m.id)).toEqual(['new']);
    expect(c.getModel().active).toEqual({ text: 'nouveau' });
    const failing = setup({ a: async () => Promise.reject(new Error('délai dépassé')) });
    await failing.c.run({ text: 'x' });
    expect(failing.shownResults.at(-1)).toEqual({ messages: [], unified: false, pending: false, error: 'délai dépassé' });
    await failing.c.run(null);
    expect(failing.shownResults.at(-1)).toBeNull();
  });
});

describe('saved searches', () => {
  it('replaces a name in any case in place, refuses the 101st, and counts the pinned ones with "me" resolved', async () => {
    const { c, saved, sent } = setup({ a: async () => [] });
    await c.actions['search.saveCurrent']!(el({ text: 'from:me', saveAsName: 'Mes envois' }), ev);
    await c.actions['search.saveCurrent']!(el({ subject: 'bilan', saveAsName: 'MES ENVOIS' }), ev);
    expect(c.getModel().saved).toEqual([{ id: 'search_1', name: 'MES ENVOIS', criteria: { subject: 'bilan' }, createdAt: '2026-12-19T10:00:00.000Z' }]);
    await c.actions['search.saveCurrent']!(el({ text: 'from:me', saveAsName: 'Moi' }), ev);
    expect(c.getModel().saved[1]!.criteria).toEqual({ from: 'me' });
    await c.actions['search.togglePin']!(el({}, { 'data-search-id': 'search_2' }), ev);
    expect(sent.at(-1)).toEqual(['a', [{ id: 'search_2', criteria: { anyOf: [[{ from: 'moi@cabinet.fr' }, { from: 'moi@chu.fr' }]] } }], 'counts']);
    expect(c.getModel().folderCounts).toEqual({ search_2: 2 });
    expect(saved.at(-1)).toEqual({ search: { saved: c.getModel().saved } });

    const full = Array.from({ length: 100 }, (_, i) => ({ id: `search_x${i}`, name: `R${i}`, criteria: { text: `${i}` }, createdAt: '2026-01-01T00:00:00Z' }));
    c.applySettings({ search: { saved: full } });
    await c.actions['search.saveCurrent']!(el({ text: 'encore', saveAsName: 'Une de plus' }), ev);
    expect([c.getModel().saveNotice, c.getModel().saved.length]).toEqual(['refused', 100]);
    await c.actions['search.saveCurrent']!(el({ text: 'encore', saveAsName: 'x'.repeat(65) }), ev);
    expect(c.getModel().saveNotice).toBe('refused');
  });
});
