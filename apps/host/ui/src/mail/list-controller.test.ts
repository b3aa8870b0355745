import { describe, expect, test } from 'vitest';
import type { EventRef } from '../core/contract';
import { createListController, LIST_MORE, LIST_WINDOW } from './list-controller';
import { clearRowCaches, type ListedMessage } from './list';
import type { SettingsRecord } from '../settings/record';

const wrapEventLike = (mods: Partial<Pick<EventRef, 'shiftKey' | 'ctrlKey'>>): EventRef =>
  ({ target: null, shiftKey: mods.shiftKey ?? false, ctrlKey: mods.ctrlKey ?? false, metaKey: false, preventDefault: () => undefined });
const NOW = Date.parse('2026-03-30T10:00:00+02:00');
const messages = (n: number): ListedMessage[] =>
  Array.from({ length: n }, (_, i) => ({ id: `m${i}`, subject: `Sujet ${i}`, from: `e${i % 7}@x.fr`, to: ['moi@x.fr'], date: new Date(NOW - i * 60_000).toISOString(), seen: i % 3 !== 0 }));

function setup(stored: SettingsRecord = {}) {
  clearRowCaches();
  const writes: unknown[] = [];
  let record = stored;
  const c = createListController({
    settings: {
      getSettings: async () => record,
      updateSettings: async (change) => {
        const patch = typeof change === 'function' ? change(record) : change;
        writes.push(patch);
        record = { ...record, ...(patch as SettingsRecord) };
        return record;
      },
    },
    locale: () => 'fr',
    now: () => NOW,
  });
  const el = (attrs: Record<string, string>) => ({ getAttribute: (n: string) => attrs[n] ?? null, closest: () => null, getFormFieldValue: () => undefined, toggleAttribute: () => false });
  const click = (name: string, attrs: Record<string, string> = {}, mods: Partial<{ shiftKey: boolean; ctrlKey: boolean }> = {}) =>
    c.actions[name]!(el(attrs), wrapEventLike(mods));
  return { c, writes, click };
}

describe('list controller', () => {
  test('sort and toggles are saved together in "sorting"; a stored sort is read back, an unknown one falls back', async () => {
    const { c, writes, click } = setup({ sorting: { listSort: { field: 'nope', direction: 'up' }, groupByDate: false } });
    await c.load();
    expect(c.getModel().list.sort).toEqual({ field: 'date', direction: 'desc' });
    click('messageList.sort', { 'data-field': 'subject' });
    click('messageList.toggleDirection');
    click('messageList.toggleThreads');
    click('messageList.sort', { 'data-field': 'bogus' });
    await c.settled();
    expect(writes.at(-1)).toEqual({ sorting: { groupThreads: true, splitInbox: false, groupByDate: false, listSort: { field: 'subject', direction: 'asc' } } });
    expect(writes).toHaveLength(3);
  });

  test('Shift checks the range from the selected row; check-all covers rows beyond the window', () => {
    const { c, click } = setup();
    c.setListing({ messages: messages(LIST_WINDOW + 50), title: 'Cabinet', unified: false, inbox: true });
    click('message.select', { 'data-message-id': 'm2' });
    click('message.select', { 'data-message-id': 'm5' }, { shiftKey: true });
    expect(c.getModel().list.options.selection.checkedIds).toEqual(['m2', 'm3', 'm4', 'm5']);
    click('message.select', { 'data-message-id': 'm0', 'data-extend': 'range', 'data-extend-pivot': 'm1' });
    expect(c.getModel().list.options.selection.checkedIds).toEqual(['m0', 'm1']);
    click('messageList.toggleCheckAll');
    expect(c.getModel().list.options.selection.checkedIds).toHaveLength(LIST_WINDOW + 50);
    expect(c.getModel().list.items).toHaveLength(LIST_WINDOW);
    click('messageList.toggleCheckAll');
    expect(c.getModel().list.options.selection.checkedIds).toEqual([]);
  });

  test('the window shows 200 rows, 500 more on "show more", and reaches a selected row further down', () => {
    const { c, click } = setup();
    c.setListing({ messages: messages(1000), title: 'Cabinet', unified: false, inbox: true });
    expect([c.getModel().list.items.length, c.getModel().list.options.moreCount]).toEqual([200, 800]);
    click('messageList.showMore');
    expect(c.getModel().list.items).toHaveLength(200 + LIST_MORE);
    const end = c.move('m0', 'End', { offset: 0, height: 600, rowPx: 72, headPx: 32 });
    expect(end?.id).toBe('m999');
    expect(c.getModel().list.items).toHaveLength(1000);
    const v = c.getModel().list.options.viewport!;
    const index = c.getModel().list.items.length;
    expect(v.start).toBeLessThan(index);
    expect(v.end).toBeGreaterThanOrEqual(index);
  });

  test('a filter choice, a valid known tag only, and "all" clears the tag filter', async () => {
    const { c, click } = setup({ tags: { custom: [{ keyword: 'urgent', name: 'Urgent', color: 'red' }] } });
    await c.load();
    c.setListing({ messages: messages(10), title: 'Cabinet', unified: false, inbox: true });
    click('messageList.filterTag', { 'data-tag': 'a b' });
    click('messageList.filterTag', { 'data-tag': 'inconnu' });
    expect(c.getModel().list.options.tagFilter).toEqual({ active: null });
    click('messageList.filterTag', { 'data-tag': '$LABEL2' });
    expect(c.getModel().list.options.tagFilter).toEqual({ active: '$label2' });
    click('messageList.filter', { 'data-filter': 'unread' });
    expect(c.getModel().list.items.every((r) => r.unread)).toBe(true);
    click('messageList.filter', { 'data-filter': 'all' });
    expect(c.getModel().list.options.tagFilter).toEqual({ active: null });
  });

  test('a large listing keeps a small rendered slice that follows the viewport', () => {
    const { c } = setup();
    c.setListing({ messages: messages(20_000), title: 'Cabinet', unified: false, inbox: true });
    c.actions['messageList.showMore']!({ getAttribute: () => null, closest: () => null, getFormFieldValue: () => undefined, toggleAttribute: () => false }, wrapEventLike({}));
    const list = c.getModel().list;
    expect(list.options.total).toBe(20_000);
    c.setViewport({ offset: 72 * 150, height: 720, rowPx: 72, headPx: 32 });
    const v = c.getModel().list.options.viewport!;
    expect(v.end - v.start).toBeLessThan(80);
    expect(v.start).toBeGreaterThan(100);
  }, 60_000);
});
