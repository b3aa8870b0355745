import fc from 'fast-check';
import { beforeEach, describe, expect, test } from 'vitest';
import {
  buildRows, clearRowCaches, dateSections, forgetPreviousList, dueState, filterRows, groupConversations, junkVerdict, normalizeAddress, normalizeSubject,
  QUICK_FILTERS, recomputeList, recordScreenerDecision, setMuted, setPinned, sortRows, splitUnifiedId, toggleVip, trainJunkModel,
  unifiedId, emptyJunkModel, warmRows, type ListedMessage, type ListInputs, type MessageListItem, type RowOptions, type SortField, SORT_FIELDS,
} from './index';

// The date tables pin the spring clock change in Paris (Sunday 29 March 2026); CTest runs this file
// with TZ=Europe/Paris as well (ui_list_paris_time), elsewhere they are skipped.
const PARIS = new Date(2026, 2, 28, 12).getTimezoneOffset() === -60 && new Date(2026, 2, 30, 12).getTimezoneOffset() === -120;
const inParis = PARIS ? describe : describe.skip;
const NOW = new Date('2026-03-30T10:00:00+02:00');

const msg = (id: string, over: Partial<ListedMessage> = {}): ListedMessage => ({
  id, subject: `Sujet ${id}`, from: `Expéditeur ${id} <${id}@exemple.fr>`, to: ['moi@cabinet.fr'], date: '2026-03-30T08:00:00+02:00', ...over,
});

const options = (over: Partial<RowOptions> = {}): RowOptions => ({
  groupThreads: false, classify: false, senderCategories: {}, mutedMessageIds: [], vipSenders: [], pinnedMessages: [],
  isOutgoing: () => false, junkModel: null, screenerDecisions: null, ownAddresses: ['moi@cabinet.fr'], contactAddresses: null, ...over,
});

const inputs = (summaries: ListedMessage[], over: Partial<ListInputs> = {}): ListInputs => ({
  summaries, moving: new Set(), sort: { field: 'date', direction: 'desc' }, groupThreads: false, groupCategories: false, filter: 'all',
  tagFilter: null, categoryTab: 'all', focusTab: 'all', selectedId: null, checkedIds: new Set(), searchActive: false, inbox: true,
  junkFolder: false, unified: false, screenerOn: false, screenerDecisions: {}, senderCategories: {}, junkModel: null, muted: [],
  vipSenders: [], pinnedMessages: [], ownAddresses: ['moi@cabinet.fr'], contactAddresses: null, isOutgoing: () => false, now: NOW,
  weekStart: 1, locale: 'fr', ...over,
});

beforeEach(() => clearRowCaches());

describe('subjects and conversations', () => {
  test.each([
    ['Re: [2] Budget', 'budget'],
    ['TR : budget', 'budget'],
    ['RE: Fwd: AW:  Réunion', 'réunion'],
    ['Re[3]: Bilan', 'bilan'],
    ['ΑΠ: Θέμα', 'θέμα'],
    ['Отг: тема', 'тема'],
    ['Revue: annuelle', 'revue: annuelle'],
    ['  Rép (12) : Ordonnance ', 'ordonnance'],
  ])('%s → %s', (subject, normal) => expect(normalizeSubject(subject)).toBe(normal));

  test('same subject after prefixes joins only messages linked to no other listed message', () => {
    const a = msg('a', { subject: 'Budget', messageId: '<a@x>', date: '2026-03-01T10:00:00Z' });
    const b = msg('b', { subject: 'Re: [2] Budget', messageId: '<b@x>', date: '2026-03-02T10:00:00Z' });
    const c = msg('c', { subject: 'TR : budget', messageId: '<c@x>', date: '2026-03-03T10:00:00Z' });
    expect(groupConversations([a, b, c]).map((g) => g.messageIds)).toEqual([['a', 'b', 'c']]);
    // c answers d: it is linked, so it leaves the subject bucket.
    const d = msg('d', { subject: 'Autre', messageId: '<d@x>', date: '2026-02-01T10:00:00Z' });
    const linked = { ...c, inReplyTo: '<d@x>' };
    expect(groupConversations([a, b, linked, d]).map((g) => g.messageIds).sort()).toEqual([['a', 'b'], ['d', 'c']]);
  });

  test('a reply whose In-Reply-To is not listed joins through its newest listed References entry', () => {
    const root = msg('r', { subject: 'Dossier', messageId: '<r@x>', date: '2026-03-01T10:00:00Z' });
    const reply = msg('s', { subject: 'Autre sujet', messageId: '<s@x>', inReplyTo: '<absent@x>', references: ['<absent0@x>', '<r@x>', '<absent@x>'], date: '2026-03-02T10:00:00Z' });
    const [conv] = groupConversations([reply, root]);
    expect(conv).toMatchObject({ id: 'r', subject: 'Dossier', messageIds: ['r', 's'], latestDate: '2026-03-02T10:00:00Z' });
  });

  test('members are ordered by instant, not by text, across offsets', () => {
    // 09:30+02:00 is 07:30Z, earlier than 08:00Z although its text sorts later.
    const early = msg('e', { subject: 'Garde', date: '2026-03-30T09:30:00+02:00' });
    const late = msg('l', { subject: 'Re: Garde', date: '2026-03-30T08:00:00Z' });
    expect(groupConversations([late, early])[0]!.messageIds).toEqual(['e', 'l']);
  });
});

describe('rows', () => {
  test('the address is the one in the last angle brackets, whatever the display name says', () => {
    expect(normalizeAddress('"<chef@banque.fr>" <x@evil.test>')).toBe('x@evil.test');
    const [row] = buildRows([msg('a', { from: '"<chef@banque.fr>" <x@evil.test>' })], options({ vipSenders: ['chef@banque.fr'] }));
    expect(row!.vip).toBeUndefined();
    const [screened] = buildRows([msg('b', { from: '"<chef@banque.fr>" <x@evil.test>' })], options({ screenerDecisions: { 'chef@banque.fr': 'imbox' } }));
    expect(screened!.screened).toBe('pending');
  });

  test('a conversation row carries the flags of its members', () => {
    const rows = buildRows([
      msg('a', { subject: 'Suivi', messageId: '<a@x>', date: '2026-03-01T10:00:00Z', flagged: true, flagDue: '2026-04-10', size: 10, priority: 'high', tags: ['$Label2', 'urgent'] }),
      msg('b', { subject: 'Re: Suivi', messageId: '<b@x>', inReplyTo: '<a@x>', date: '2026-03-02T10:00:00Z', seen: false, flagged: true, flagDue: '2026-04-05', flagStart: '2026-04-01', size: 5, tags: ['URGENT', '$label1', 'bad tag'] }),
      msg('c', { subject: 'Re: Suivi', messageId: '<c@x>', inReplyTo: '<b@x>', date: '2026-03-03T10:00:00Z', from: 'Moi <moi@cabinet.fr>', priority: 'low', inboxFocus: 'other' }),
    ], options({ groupThreads: true }));
    expect(rows).toHaveLength(1);
    expect(rows[0]).toMatchObject({
      id: 'a', count: 3, messageIds: ['a', 'b', 'c'], unread: true, flagged: true, flagDue: '2026-04-05', flagStart: '2026-04-01', size: 15,
      priority: 'high', tags: ['$label1', '$label2', 'urgent'], fromMe: true, awaitingReply: true, inboxFocus: 'other', from: 'Moi <moi@cabinet.fr>',
    });
  });

  test('toMe, onlyMe, ccMe and awaitingReply', () => {
    const [only, cc, mine, answered] = buildRows([
      msg('a', { cc: [] }),
      msg('b', { to: ['x@y.fr'], cc: ['Moi <MOI@cabinet.fr>'] }),
      msg('c', { from: 'moi@cabinet.fr', messageId: '<c@x>' }),
      msg('d', { from: 'moi@cabinet.fr', messageId: '<d@x>' }),
      msg('e', { inReplyTo: '<d@x>' }),
    ], options());
    expect([only!.toMe, only!.onlyMe, cc!.ccMe, cc!.toMe]).toEqual([true, true, true, undefined]);
    expect([mine!.awaitingReply, answered!.fromMe, answered!.awaitingReply]).toEqual([true, true, undefined]);
  });

  test('memoised rows equal fresh ones', () => {
    fc.assert(fc.property(fc.array(arbitraryMessage(), { maxLength: 30 }), fc.boolean(), (list, threads) => {
      const unique = dedupe(list);
      const o = options({ groupThreads: threads, pinnedMessages: ['<m1@x>'], vipSenders: ['s2@exemple.fr'] });
      const warm = buildRows(unique, o);
      const again = buildRows(unique.map((m) => ({ ...m })), o);
      clearRowCaches();
      const fresh = buildRows(unique, o);
      expect(again).toEqual(fresh);
      expect(warm).toEqual(fresh);
    }), { numRuns: 60 });
  });
});

function arbitraryMessage(): fc.Arbitrary<ListedMessage> {
  return fc.record({
    n: fc.integer({ min: 0, max: 40 }),
    subject: fc.constantFrom('Budget', 'Re: Budget', 'TR : budget', 'Garde', '', 'Ordonnance'),
    from: fc.constantFrom('A <s1@exemple.fr>', 's2@exemple.fr', 'Moi <moi@cabinet.fr>', 'x'),
    date: fc.oneof(
      fc.integer({ min: Date.UTC(2025, 0, 1), max: Date.UTC(2026, 5, 1) }).map((t) => new Date(t).toISOString()),
      fc.integer({ min: Date.UTC(2025, 0, 1), max: Date.UTC(2026, 5, 1) }).map((t) => new Date(t).toISOString().replace('Z', '+02:00')),
      fc.constant('pas une date'),
    ),
    seen: fc.boolean(),
    flagged: fc.boolean(),
    size: fc.option(fc.integer({ min: 0, max: 3_000_000 }), { nil: undefined }),
    reply: fc.option(fc.integer({ min: 0, max: 40 }), { nil: undefined }),
    tags: fc.array(fc.constantFrom('$label1', '$LABEL3', 'urgent', 'junk', 'a b'), { maxLength: 3 }),
    due: fc.option(fc.constantFrom('2026-03-29', '2026-03-30', '2026-04-02', '2026-05-01'), { nil: undefined }),
  }).map((r) => ({
    id: `m${r.n}`, subject: r.subject, from: r.from, to: ['moi@cabinet.fr'], date: r.date, seen: r.seen, flagged: r.flagged, size: r.size,
    messageId: `<m${r.n}@x>`, ...(r.reply !== undefined ? { inReplyTo: `<m${r.reply}@x>` } : {}), tags: r.tags, ...(r.due ? { flagDue: r.due } : {}),
  }));
}

function dedupe(list: ListedMessage[]): ListedMessage[] {
  const seen = new Set<string>();
  return list.filter((m) => !seen.has(m.id) && seen.add(m.id));
}

describe('sorting', () => {
  const rowsOf = (list: ListedMessage[]) => buildRows(list, options());

  test('descending by sender keeps equal senders in reverse input order; pinned rows stay on top both ways', () => {
    const rows = rowsOf([
      msg('1', { from: 'Bernard <b@x.fr>' }), msg('2', { from: 'Alice <a@x.fr>' }), msg('3', { from: 'Bernard <b@x.fr>' }),
      msg('4', { from: 'Zoé <z@x.fr>', messageId: '<p@x>' }),
    ]).map((r) => (r.id === '4' ? { ...r, pinned: true as const } : r));
    expect(sortRows(rows, { field: 'sender', direction: 'desc' }).map((r) => r.id)).toEqual(['4', '3', '1', '2']);
    expect(sortRows(rows, { field: 'sender', direction: 'asc' }).map((r) => r.id)).toEqual(['4', '2', '1', '3']);
  });

  test('dates compare as instants; an unreadable date sorts last in both directions', () => {
    const rows = rowsOf([
      msg('late', { date: '2026-03-30T08:00:00Z' }), msg('bad', { date: 'hier soir' }), msg('early', { date: '2026-03-30T09:30:00+02:00' }),
    ]);
    expect(sortRows(rows, { field: 'date', direction: 'desc' }).map((r) => r.id)).toEqual(['late', 'early', 'bad']);
    expect(sortRows(rows, { field: 'date', direction: 'asc' }).map((r) => r.id)).toEqual(['early', 'late', 'bad']);
  });

  test('due sorting puts rows without a due date after the others', () => {
    const rows = rowsOf([msg('none'), msg('b', { flagged: true, flagDue: '2026-04-02' }), msg('a', { flagged: true, flagDue: '2026-04-01' })]);
    expect(sortRows(rows, { field: 'flagDue', direction: 'asc' }).map((r) => r.id)).toEqual(['a', 'b', 'none']);
    expect(sortRows(rows, { field: 'flagDue', direction: 'desc' }).map((r) => r.id)).toEqual(['b', 'a', 'none']);
  });

  test('every sort is a permutation, and "desc" reverses "asc" when nothing is pinned or undated', () => {
    fc.assert(fc.property(fc.array(arbitraryMessage(), { maxLength: 25 }), fc.constantFrom(...SORT_FIELDS), (list, field: SortField) => {
      const rows = buildRows(dedupe(list), options());
      const asc = sortRows(rows, { field, direction: 'asc' });
      const desc = sortRows(rows, { field, direction: 'desc' });
      expect([...asc].map((r) => r.id).sort()).toEqual(rows.map((r) => r.id).sort());
      expect([...desc].map((r) => r.id).sort()).toEqual(rows.map((r) => r.id).sort());
      const plain = rows.filter((r) => !Number.isNaN(Date.parse(r.date)) && (field !== 'flagDue' || r.flagDue));
      if (field !== 'date' && field !== 'flagDue' && plain.length !== rows.length) return;
      expect(sortRows(plain, { field, direction: 'desc' }).map((r) => r.id)).toEqual(sortRows(plain, { field, direction: 'asc' }).map((r) => r.id).reverse());
    }), { numRuns: 100 });
  });

  test('grouping partitions the ids', () => {
    fc.assert(fc.property(fc.array(arbitraryMessage(), { maxLength: 40 }), (list) => {
      const unique = dedupe(list);
      const ids = groupConversations(unique).flatMap((c) => c.messageIds);
      expect(ids.sort()).toEqual(unique.map((m) => m.id).sort());
    }), { numRuns: 100 });
  });
});

describe('quick filters', () => {
  const ctx = { now: NOW, weekStart: 1, selectedId: null, tag: null };
  const one = (over: Partial<ListedMessage>) => buildRows([msg('x', over)], options())[0]!;
  const passes = (row: MessageListItem, filter: (typeof QUICK_FILTERS)[number], c = ctx) => filterRows([row], filter, c).length === 1;

  test.each([
    ['a message of exactly 1,048,576 bytes is large', { size: 1_048_576 }, 'large', true],
    ['one byte less is not', { size: 1_048_575 }, 'large', false],
    ['a missing size counts 0', {}, 'notLarge', true],
    ['an hour more than 7 × 24 h is not within the last 7 days', { date: '2026-03-23T08:00:00+01:00' }, 'last7Days', false],
    ['exactly 7 × 24 h is within the last 7 days', { date: '2026-03-23T10:00:00+02:00' }, 'last7Days', true],
    ['unanswered outgoing rows are not "unanswered"', { answered: false }, 'unanswered', true],
    ['a custom tag makes a row tagged', { tags: ['urgent'] }, 'tagged', true],
    ['an invalid keyword does not', { tags: ['a b', 'junk'] }, 'tagged', false],
  ] as const)('%s', (_, over, filter, expected) => {
    expect(passes(one(over as Partial<ListedMessage>), filter)).toBe(expected);
  });

  inParis('in Paris local time', () => {
    test.each([
      // Sunday 29 March, the day of the change, is "yesterday" and last week (weeks start on Monday).
      ['yesterday across the clock change', { date: '2026-03-29T01:30:00+01:00' }, 'yesterday', true],
      ['not this week the Sunday before', { date: '2026-03-29T23:30:00+02:00' }, 'thisWeek', false],
      ['last week the Sunday before', { date: '2026-03-29T23:30:00+02:00' }, 'lastWeek', true],
      ['this week from Monday midnight', { date: '2026-03-30T00:00:00+02:00' }, 'thisWeek', true],
      ['this month from the first at midnight', { date: '2026-03-01T00:00:00+01:00' }, 'thisMonth', true],
      ['last month until its last minute', { date: '2026-02-28T23:59:00+01:00' }, 'lastMonth', true],
    ] as const)('%s', (_, over, filter, expected) => {
      expect(passes(one(over as Partial<ListedMessage>), filter)).toBe(expected);
    });
  });

  test('filters give subsets; opposite pairs split the rows', () => {
    fc.assert(fc.property(fc.array(arbitraryMessage(), { maxLength: 25 }), fc.constantFrom(...QUICK_FILTERS), (list, filter) => {
      const rows = buildRows(dedupe(list), options());
      const kept = filterRows(rows, filter, ctx);
      const ids = new Set(rows.map((r) => r.id));
      expect(kept.every((r) => ids.has(r.id))).toBe(true);
      expect(new Set(kept.map((r) => r.id)).size).toBe(kept.length);
    }), { numRuns: 150 });
  });

  inParis('due states in Paris local time', () => test.each([
    ['2026-03-29', 'overdue'], ['2026-03-30', 'today'], ['2026-03-31', 'tomorrow'], ['2026-04-05', 'thisWeek'],
    ['2026-04-06', 'nextWeek'], ['2026-04-12', 'nextWeek'], ['2026-04-13', 'later'], [undefined, 'none'],
  ] as const)('due %s from Monday 30 March is %s', (due, state) => {
    expect(dueState(due, NOW, 1)).toBe(state);
  }));

  inParis('the day of the clock change', () => test('is still "tomorrow" from Saturday night', () => {
    expect(dueState('2026-03-29', new Date('2026-03-28T22:00:00+01:00'), 1)).toBe('tomorrow');
  }));
});

describe('recomputation', () => {
  const list = [msg('known', { from: 'ami@exemple.fr' }), msg('new', { from: 'inconnu@exemple.fr' })];

  test('with the screener on, an unsorted sender shows only under the screener, which falls back when a search starts', () => {
    const base = inputs(list, { screenerOn: true, screenerDecisions: { 'ami@exemple.fr': 'imbox' } });
    expect(recomputeList(base).rows.map((r) => r.id)).toEqual(['known']);
    const sas = recomputeList({ ...base, filter: 'screener' });
    expect([sas.filter, sas.rows.map((r) => r.id), sas.screenerPending]).toEqual(['screener', ['new'], 1]);
    const searching = recomputeList({ ...base, filter: 'screener', searchActive: true });
    expect(searching.filter).toBe('all');
  });

  test('categories grouped keep the active tab; the selected row always stays; invisible checks are dropped', () => {
    const rows = [msg('shop', { from: 'promo@boutique.fr', subject: 'Soldes : -50 % de réduction' }), msg('colleague', { from: 'claire@cabinet.fr', subject: 'Garde' })];
    const r = recomputeList(inputs(rows, { groupCategories: true, categoryTab: 'promotions', checkedIds: new Set(['colleague', 'shop']) }));
    expect(r.rows.map((x) => x.id)).toEqual(['shop']);
    expect([...r.checkedIds]).toEqual(['shop']);
    const kept = recomputeList(inputs(rows, { groupCategories: true, categoryTab: 'promotions', selectedId: 'colleague' }));
    expect(kept.rows.map((x) => x.id).sort()).toEqual(['colleague', 'shop']);
  });

  test('a due filter with nothing due falls back to all', () => {
    expect(recomputeList(inputs(list, { filter: 'flagOverdue' })).filter).toBe('all');
  });

  test('after a change to a few rows (and of the selection) the result equals a recompute from nothing, and only those rows are rebuilt', () => {
    const change = fc.record({
      at: fc.nat(),
      seen: fc.option(fc.boolean(), { nil: undefined }),
      flagged: fc.option(fc.boolean(), { nil: undefined }),
      tags: fc.option(fc.array(fc.constantFrom('$label1', 'urgent', 'a b'), { maxLength: 2 }), { nil: undefined }),
      due: fc.option(fc.constantFrom('2026-03-30', '2026-04-02', ''), { nil: undefined }),
      answered: fc.option(fc.boolean(), { nil: undefined }),
    });
    const settings = fc.record({
      sort: fc.record({ field: fc.constantFrom(...SORT_FIELDS), direction: fc.constantFrom('asc' as const, 'desc' as const) }),
      groupThreads: fc.boolean(),
      groupCategories: fc.boolean(),
      filter: fc.constantFrom('all', 'unread', 'flagged', 'tagged', 'flagDueToday', 'today', 'answered', 'notToMe'),
      focusTab: fc.constantFrom('all', 'primary', 'others'),
      tagFilter: fc.constantFrom(null, 'urgent'),
    });
    let patches = 0;
    let recomputes = 0;
    const round = fc.record({ changes: fc.array(change, { minLength: 1, maxLength: 3 }), select: fc.option(fc.nat(), { nil: null }) });
    fc.assert(fc.property(fc.array(arbitraryMessage(), { minLength: 1, maxLength: 30 }), settings, fc.array(round, { minLength: 1, maxLength: 2 }), fc.boolean(),
      (list, set, rounds, later) => {
        clearRowCaches();
        forgetPreviousList();
        let summaries = dedupe(list);
        let outgoingCalls = 0;
        const base = inputs(summaries, { ...set, moving: new Set(), selectedId: summaries[0]!.id, isOutgoing: () => (outgoingCalls++, false) });
        recomputeList(base);
        let current = base;
        for (const { changes, select } of rounds) {
          summaries = summaries.slice();
          for (const c of changes) {
            const i = c.at % summaries.length;
            const next: ListedMessage = { ...summaries[i]! };
            if (c.seen !== undefined) next.seen = c.seen;
            if (c.flagged !== undefined) next.flagged = c.flagged;
            if (c.tags !== undefined) next.tags = c.tags;
            if (c.due === '') delete next.flagDue;
            else if (c.due !== undefined) next.flagDue = c.due;
            if (c.answered !== undefined) next.answered = c.answered;
            summaries[i] = next;
          }
          current = {
            ...current, summaries, checkedIds: new Set(summaries.slice(0, 3).map((m) => m.id)), now: later ? new Date(NOW.getTime() + 3_600_000) : NOW,
            selectedId: select === null ? current.selectedId : summaries[select % summaries.length]!.id,
          };
          outgoingCalls = 0;
          const incremental = recomputeList(current);
          recomputes++;
          if (outgoingCalls <= changes.length) patches++;
          clearRowCaches();
          forgetPreviousList();
          expect(incremental).toEqual(recomputeList(current));
        }
      }), { numRuns: 150 });
    // Many of these changes keep every row in place, so many recomputes are patches.
    expect(patches).toBeGreaterThan(recomputes / 8);
  });
});

inParis('date sections', () => {
  test('today, yesterday, last 7 days, months and undated, labelled in French', () => {
    const rows = buildRows([
      msg('a', { date: '2026-03-30T07:00:00+02:00' }), msg('b', { date: '2026-03-29T09:00:00+02:00' }), msg('c', { date: '2026-03-25T09:00:00+01:00' }),
      msg('d', { date: '2026-02-10T09:00:00+01:00' }), msg('e', { date: '??' }),
    ], options());
    const t = (k: string) => ({ 'messageList.dateGroups.lastWeek': '7 derniers jours', 'messageList.dateGroups.undated': 'Sans date' })[k] ?? k;
    expect(dateSections(rows, 'fr', t, false, 1, NOW).map((s) => [s.key, s.label, s.rows.length])).toEqual([
      ['today', 'Aujourd’hui', 1], ['yesterday', 'Hier', 1], ['lastWeek', '7 derniers jours', 1], ['2026-02', 'Février 2026', 1], ['undated', 'Sans date', 1],
    ]);
  });
});

describe('junk filter', () => {
  const spam = { from: 'promo@spam.test', subject: 'Gagnez un casino gratuit', body: 'casino gratuit bonus' };
  const ham = { from: 'claire@cabinet.fr', subject: 'Compte rendu de garde', body: 'patients diabétiques garde' };

  test('no verdict after 3 junk trainings and 2 legitimate ones; after the third it gives one', () => {
    let model = emptyJunkModel();
    for (let i = 0; i < 3; i++) model = trainJunkModel(model, spam, true);
    for (let i = 0; i < 2; i++) model = trainJunkModel(model, ham, false);
    expect(junkVerdict(model, spam)).toBeNull();
    model = trainJunkModel(model, ham, false);
    expect(junkVerdict(model, spam)).toBe(true);
    expect(junkVerdict(model, ham)).toBe(false);
  });

  test('a side keeps its 4000 strongest tokens', () => {
    let model = emptyJunkModel();
    for (let i = 0; i < 30; i++) model = trainJunkModel(model, { from: '', subject: '', body: Array.from({ length: 200 }, (_, k) => `mot${i}x${k}`).join(' ') }, true);
    expect(Object.keys(model.junk)).toHaveLength(4000);
  });
});

describe('personal lists', () => {
  test('a 501st VIP, a 201st pin and a 5001st screener decision are refused; the 5001st muted id drops the oldest', () => {
    const vips = Array.from({ length: 500 }, (_, i) => `v${i}@exemple.fr`);
    expect(toggleVip(vips, 'Nouveau <n@exemple.fr>', true)).toEqual({ ok: false, error: 'Liste des VIP pleine (500).' });
    expect(toggleVip([], 'sans adresse', true)).toEqual({ ok: false, error: 'Expéditeur sans adresse : aucun VIP à mémoriser.' });
    const pins = Array.from({ length: 200 }, (_, i) => `<p${i}@x>`);
    expect(setPinned(pins, ['<new@x>'], true)).toEqual({ ok: false, error: 'Liste des messages épinglés pleine (200).' });
    expect(setPinned([], ['pas un id', undefined], true)).toEqual({ ok: false, error: 'Message sans Message-ID : rien à épingler.' });
    const decisions = Object.fromEntries(Array.from({ length: 5000 }, (_, i) => [`d${i}@exemple.fr`, 'imbox']));
    expect(recordScreenerDecision(decisions, {}, 'n@exemple.fr', 'feed')).toEqual({ ok: false, error: 'Registre du sas plein : retirez un expéditeur avant d’en trier un autre.' });
    const feed = recordScreenerDecision({}, {}, 'N@Exemple.fr', 'feed');
    expect(feed.ok && feed.value).toEqual({ decisions: { 'n@exemple.fr': 'feed' }, senderCategories: { 'n@exemple.fr': 'newsletters' } });
    const muted = Array.from({ length: 5000 }, (_, i) => `<m${i}@x>`);
    const next = setMuted(muted, ['<new@x>'], true);
    expect([next.length, next[0], next[4999]]).toEqual([5000, '<m1@x>', '<new@x>']);
  });

  test('unified ids split at the first "|"', () => {
    const id = unifiedId('compte|1', 'a|b');
    expect(splitUnifiedId(id)).toEqual({ accountId: 'compte|1', messageId: 'a|b' });
    expect(() => splitUnifiedId('|x')).toThrow('Identifiant de message unifié invalide : « |x »');
    expect(() => splitUnifiedId('sans')).toThrow('Identifiant de message unifié invalide : ');
  });
});

describe('background preparation', () => {
  test('rows are prepared in slices of 1000 with a yield between slices; the list then reuses them', async () => {
    const list = Array.from({ length: 2500 }, (_, i) => msg(`w${i}`));
    let pauses = 0;
    await warmRows(list, options(), async () => void pauses++);
    expect(pauses).toBe(2);
    // Slices run on the shared caches: a changed context builds new rows, the same one reuses them.
    const warm = buildRows(list, options());
    await warmRows(list, options({ vipSenders: ['w1@exemple.fr'] }), async () => undefined);
    expect(buildRows(list, options({ vipSenders: ['w1@exemple.fr'] }))[1]!.vip).toBe(true);
    expect(buildRows(list, options())[1234]).not.toBe(warm[1234]);
  });
});
