import { describe, expect, it } from 'vitest';
import type { SettingsRecord } from '../../settings/record';
import type { UndoBatch } from '../actions/undo';
import { normalizeAddress } from '../list/address';
import { createSenderDecisions, type SenderSubject } from './sender';

const el = (attributes: Record<string, string> = {}) => ({ getAttribute: (n: string) => attributes[n] ?? null, getFormFieldValue: () => undefined }) as never;
const m = (id: string, from: string, extra: Record<string, unknown> = {}) => ({ accountId: 'acc', id, from, messageId: `<${id}@x>`, folder: 'INBOX', ...extra });

function setup(subject: Partial<SenderSubject> = {}, options: { stored?: SettingsRecord; applied?: boolean; flagFails?: boolean } = {}) {
  let stored: SettingsRecord = options.stored ?? {};
  const calls: unknown[][] = [];
  const undo: UndoBatch[] = [];
  const d = createSenderDecisions({
    updateSettings: async (change) => (stored = { ...stored, ...(typeof change === 'function' ? change(stored) : change) } as SettingsRecord),
    setMessageFlags: async (a, id, flags) => {
      if (options.flagFails) throw new Error('hors ligne');
      calls.push(['setMessageFlags', id, flags]);
    },
    setInboxFocusOverride: async (a, sender, focus) => (calls.push(['setInboxFocusOverride', sender, focus]), options.applied ?? true),
    listMessages: async () => [],
    moveMessages: async (a, ids, dest) => void calls.push(['moveMessages', ids, dest]),
    offerUndo: (b) => undo.push(b),
    refresh: () => undefined,
  }, normalizeAddress);
  const listed = [m('m1', 'Labo <labo@ex.fr>', { inboxFocus: 'other' }), m('m2', 'labo@ex.fr', { inboxFocus: 'other' }), m('m3', 'autre@ex.fr', { inboxFocus: 'other' }), m('m4', 'labo@ex.fr', { folder: 'Archive' })];
  d.follow({ accountId: 'acc', messageId: 'm1', sender: 'labo@ex.fr', folder: 'INBOX', members: [listed[0]!], listed, focus: 'other', trash: 'Trash', ...subject });
  const act = async (name: string, attributes?: Record<string, string>) => {
    d.actions[name]!(el(attributes), {} as never);
    await d.settled();
  };
  return { d, act, calls, undo, stored: () => stored };
}

describe('sender decisions', () => {
  it('records a screener decision with the category it implies, and refuses an unknown one', async () => {
    const s = setup({}, { stored: { sorting: { screener: true } } });
    await s.act('message.screenerDecide', { 'data-destination': 'feed' });
    expect(s.stored()['sorting']).toEqual({ screener: true, screenerDecisions: { 'labo@ex.fr': 'feed' }, senderCategories: { 'labo@ex.fr': 'newsletters' } });
    await s.act('message.screenerDecide', { 'data-destination': 'ailleurs' });
    expect(s.d.getModel().error).toBe('Destination inconnue : « ailleurs »');
  });

  it('moves the members on the open side to the other one', async () => {
    const s = setup();
    await s.act('message.toggleInboxFocus');
    expect(s.calls).toEqual([['setMessageFlags', 'm1', { inboxFocus: 'focused' }]]);
  });

  it.each<[string, boolean, unknown[][], string | null, string | null]>([
    ['applied: the sender listed on the old side follows', true, [['setInboxFocusOverride', 'labo@ex.fr', 'focused'], ['setMessageFlags', 'm1', { inboxFocus: 'focused' }], ['setMessageFlags', 'm2', { inboxFocus: 'focused' }]], 'focused', null],
    ['not kept by the agent', false, [['setInboxFocusOverride', 'labo@ex.fr', 'focused']], null, 'readingPane.inboxFocusRule.unavailable'],
  ])('always for the sender, %s', async (_, applied, calls, rule, error) => {
    const s = setup({}, { applied });
    await s.act('message.alwaysInboxFocus');
    expect(s.calls).toEqual(calls);
    expect(s.d.getModel()).toMatchObject({ focusRule: rule, error });
  });

  it('sweeps the sender of this folder to the trash after the question, with an undo offer', async () => {
    const s = setup();
    expect(s.d.sweepOffered()).toBe(true);
    await s.act('message.sweep');
    expect(s.d.getModel().sweep).toBe(2);
    expect(s.calls).toEqual([]);
    await s.act('message.confirmSweep');
    expect(s.calls).toEqual([['moveMessages', ['m1', 'm2'], 'Trash']]);
    expect(s.undo[0]!.moves.map((x) => [x.messageId, x.from, x.to])).toEqual([['<m1@x>', 'INBOX', 'Trash'], ['<m2@x>', 'INBOX', 'Trash']]);
    expect(s.d.getModel().sweep).toBeNull();
  });

  it('offers no sweep for a single message of the sender, nor without a trash', () => {
    expect(setup({ listed: [m('m1', 'labo@ex.fr'), m('m4', 'labo@ex.fr', { folder: 'Archive' })] }).d.sweepOffered()).toBe(false);
    expect(setup({ trash: null }).d.sweepOffered()).toBe(false);
  });
});
