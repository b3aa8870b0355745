// @vitest-environment happy-dom
import { describe, expect, test } from 'vitest';
import { createAppLocaleStore } from '../../i18n';
import { buildRows, clearRowCaches, type ListedMessage, type MessageListItem } from '../list';
import { initials, toneOf } from './avatar';
import type { MessageListModel } from './model';
import { morphChildren } from '../../morph/morph';
import { messageListView } from './view';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: locale.t, plural: locale.plural };
const NOW = Date.parse('2026-03-30T10:00:00+02:00');

const rowsOf = (list: Partial<ListedMessage>[], outgoing = false): MessageListItem[] => {
  clearRowCaches();
  return buildRows(list.map((m, i) => ({ id: `m${i}`, subject: `Sujet ${i}`, from: `Expéditeur <e${i}@x.fr>`, to: ['a@x.fr'], date: '2026-03-30T08:00:00+02:00', ...m })), {
    groupThreads: false, classify: false, senderCategories: {}, mutedMessageIds: [], vipSenders: [], pinnedMessages: [], isOutgoing: () => outgoing,
    junkModel: null, screenerDecisions: null, ownAddresses: [], contactAddresses: null,
  });
};

function model(items: MessageListItem[], over: Partial<MessageListModel['options']> = {}): MessageListModel {
  return {
    items,
    sort: { field: 'date', direction: 'desc' },
    options: {
      moreCount: 0, loading: false, groupThreads: false, groupCategories: false, groupByDate: false, dateSections: false,
      categoryTabs: { active: 'all', unread: { all: 0, primary: 0, social: 0, promotions: 0, newsletters: 0, transactions: 0, updates: 0 } },
      selectedId: null, hasActiveSearch: false, searching: false, filter: 'all', tagFilter: { active: null }, customTags: [], showAccount: false,
      draggable: false, contactsFilter: false, junkFilter: false, focusFilter: false, completeFilter: false, overdueFilter: false,
      dueTodayFilter: false, dueThisWeekFilter: false, startedFilter: false, dueSort: false, weekStart: 1, standaloneQuickSteps: [],
      selection: { checkedIds: [], moveTargets: [], recentMoveFolders: [], canArchive: false, junk: null, canTag: false, quickSteps: [], pending: false, pendingOperation: null, error: false },
      now: NOW, total: items.length, ...over,
    },
  };
}

function render(m: MessageListModel): HTMLElement {
  document.body.innerHTML = messageListView(texts, m).html;
  return document.body;
}

describe('message list view', () => {
  test('an empty category tab says so and offers to show everything, not "Aucun message."', () => {
    const root = render(model([], { groupCategories: true, categoryTabs: { active: 'social', unread: { all: 0, primary: 0, social: 0, promotions: 0, newsletters: 0, transactions: 0, updates: 0 } } }));
    const empty = root.querySelector('[data-role="message-list-empty"]')!;
    expect(empty.querySelector('p')!.textContent).toBe('Aucun message dans cette catégorie.');
    expect(empty.querySelector('button')!.textContent).toBe('Afficher tous les messages');
    expect(root.querySelector('[role="tab"][aria-selected="true"]')!.textContent).toContain('Réseaux sociaux');
  });

  test.each([
    [{ filter: 'screener' as const, screener: { pending: 0 } }, 'Aucun expéditeur à trier.'],
    [{ filter: 'unread' as const }, 'Aucun message ne correspond à ce filtre.'],
    [{ searching: true, hasActiveSearch: true }, 'Recherche en cours…'],
    [{ loading: true }, 'Chargement…'],
    [{ hasActiveSearch: true }, 'Aucun message ne correspond à cette recherche.'],
    [{}, 'Aucun message.'],
  ])('empty list %#: %s', (over, text) => {
    expect(render(model([], over)).querySelector('[data-role="message-list-empty"] p')!.textContent).toBe(text);
  });

  test('a list of outgoing rows labels the sender sort "Destinataire" and drops the separate recipient entry', () => {
    const root = render(model(rowsOf([{}, { to: [] }], true)));
    const fields = [...root.querySelectorAll('[data-action="messageList.sort"]')].map((b) => [b.getAttribute('data-field'), b.textContent]);
    expect(fields.slice(0, 3)).toEqual([['date', 'Date'], ['sender', 'Destinataire'], ['subject', 'Objet']]);
    expect(fields.some(([f]) => f === 'recipient')).toBe(false);
    expect([...root.querySelectorAll('[data-role="sender"]')].map((s) => s.textContent)).toEqual(['À : a@x.fr', '(aucun destinataire)']);
  });

  test('the screener filter shows its pending count; the grid and rows carry their roles and states', () => {
    const rows = rowsOf([{ seen: false, flagged: true, flagDue: '2026-03-29' }, {}]);
    const root = render(model(rows, { screener: { pending: 3 }, selectedId: 'm1', selection: { ...model([]).options.selection, checkedIds: ['m0'] } }));
    expect([...root.querySelectorAll('[data-filter="screener"]')].map((b) => b.textContent)).toEqual(['Sas : 3 à trier']);
    const grid = root.querySelector('[role="grid"]')!;
    expect([grid.getAttribute('aria-label'), grid.getAttribute('aria-multiselectable'), grid.getAttribute('aria-rowcount')]).toEqual(['Messages', 'true', '2']);
    const [first, second] = [...root.querySelectorAll('[data-component="message-row"]')];
    expect(first!.className).toBe('ql-row is-unread is-flagged is-checked');
    expect(second!.className).toBe('ql-row is-selected');
    const due = first!.querySelector('[data-role="due-chip"]')!;
    expect(due.getAttribute('data-due-status')).toBe('overdue');
    expect(due.getAttribute('aria-label')).toBe('En retard — échéance : dimanche 29 mars 2026');
    expect(root.querySelector('[data-component="message-list"]')!.getAttribute('data-has-checked')).toBe('true');
    expect(root.querySelector('[data-component="message-list-bulk"] [data-role="bulk-count"]')!.textContent).toBe('Sélection : 1');
  });

  test('mail-derived text is escaped everywhere it appears', () => {
    const hostile = '<img src=x onerror=alert(1)>"\'&';
    const root = render(model(rowsOf([{ subject: hostile, from: `"${hostile}" <a@x.fr>`, snippet: hostile, tags: ['<b>'] }])));
    expect(root.querySelector('img')).toBeNull();
    expect(root.querySelector('[data-role="subject"]')!.textContent).toBe(hostile);
    expect(root.querySelector('[data-role="snippet"]')!.textContent).toBe(hostile);
  });

  test('only the rendered slice is in the document; spacers stand for the rest, sections included', () => {
    const rows = rowsOf(Array.from({ length: 1000 }, (_, i) => ({ date: new Date(NOW - i * 3_600_000).toISOString() })));
    const root = render(model(rows, { dateSections: true, viewport: { start: 100, end: 130 } }));
    const rendered = root.querySelectorAll('[data-component="message-row"], [data-role="list-section"]');
    expect(rendered).toHaveLength(30);
    const grid = root.querySelector('[role="grid"]')!;
    const entries = Number(grid.getAttribute('aria-rowcount'));
    expect(entries).toBeGreaterThan(1000);
    expect(rendered[0]!.getAttribute('aria-rowindex')).toBe('101');
    const spacers = [...root.querySelectorAll('[data-role="list-spacer"]')].map((s) => JSON.parse(s.getAttribute('data-inline-style')!));
    const total = spacers.reduce((n, s) => n + Number(s['--list-spacer-rows']) + Number(s['--list-spacer-heads']), 0);
    expect(total + 30).toBe(entries);
    expect(Number(spacers[0]['--list-spacer-heads'])).toBeGreaterThan(0);
  });

  test('the back-to-top button starts hidden, and a redraw leaves it as the page set it', () => {
    const m = model(rowsOf([{}, {}]));
    const root = document.createElement('div');
    const draw = (): void => {
      const next = document.createElement('div');
      next.innerHTML = messageListView(texts, m).html;
      morphChildren(root, next);
    };
    draw();
    const top = (): HTMLElement => root.querySelector<HTMLElement>('[data-role="message-list-top"]')!;
    expect(top().hidden).toBe(true);
    top().hidden = false;
    draw();
    expect(top().hidden).toBe(false);
  });

  test('the list has exactly one tab stop: the selected row when drawn, else the grid', () => {
    const rows = rowsOf(Array.from({ length: 50 }, (_, i) => ({ date: new Date(NOW - i * 3_600_000).toISOString() })));
    const stops = (over: Partial<MessageListModel['options']>): string[] =>
      [...render(model(rows, over)).querySelectorAll('[role="grid"], [role="grid"] [tabindex="0"]')].filter((e) => e.getAttribute('tabindex') === '0').map((e) => e.getAttribute('data-message-id') ?? 'grid');
    expect(stops({})).toEqual(['grid']);
    expect(stops({ selectedId: rows[3]!.id })).toEqual([rows[3]!.id]);
    // Selected but scrolled out of the drawn slice.
    expect(stops({ selectedId: rows[40]!.id, viewport: { start: 0, end: 20 } })).toEqual(['grid']);
  });
});

describe('avatar', () => {
  test.each([
    ['Dr Claire Marchand <c@x.fr>', 'CM'], ['"Pr. Jean-Luc Dupont" <j@x.fr>', 'JD'], ['Mme Dr <d@x.fr>', 'D'],
    ['jean.pierre_martin@x.fr', 'JM'], ['M. <m@x.fr>', 'M'], ['123 <n@x.fr>', ''], ['Élodie Øster <e@x.fr>', 'ÉØ'],
  ])('%s → %s', (from, expected) => expect(initials(from)).toBe(expected));

  test('the tone hash wraps to 32 bits at every step', () => {
    const address = `${'z'.repeat(40)}@exemple.fr`;
    let h = 0n;
    for (const ch of address) h = (h * 31n + BigInt(ch.codePointAt(0)!)) % 2n ** 32n;
    expect(toneOf(`Nom <${address.toUpperCase()}>`)).toBe(Number(h % 8n));
  });
});
