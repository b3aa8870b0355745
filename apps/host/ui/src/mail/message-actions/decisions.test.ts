import { describe, expect, it } from 'vitest';
import type { SettingsRecord } from '../../settings/record';
import { createDecisions, type DecisionSubject } from './decisions';

const el = (attributes: Record<string, string> = {}) => ({ getAttribute: (n: string) => attributes[n] ?? null, getFormFieldValue: () => undefined }) as never;

function setup(subject: Partial<DecisionSubject> = {}, options: { stored?: SettingsRecord; failFlags?: boolean; threads?: boolean } = {}) {
  let stored: SettingsRecord = options.stored ?? {};
  const flags: unknown[][] = [];
  const d = createDecisions({
    updateSettings: async (change) => {
      stored = { ...stored, ...(typeof change === 'function' ? change(stored) : change) } as SettingsRecord;
      return stored;
    },
    setMessageFlags: async (a, m, f) => {
      if (options.failFlags) throw new Error('hors ligne');
      flags.push([a, m, f]);
    },
    groupThreads: () => options.threads === true,
    refresh: () => undefined,
  });
  d.follow({
    accountId: 'acc', messageId: 'm2', rowId: 'row', from: 'Labo <Resultats@Labo.fr>', tags: ['$label1', 'projet'],
    members: [
      { accountId: 'acc', id: 'm1', seen: false, messageId: '<a@x>' },
      { accountId: 'acc', id: 'm2', seen: true, messageId: '<b@x>', inReplyTo: '<a@x>', references: ['<root@x>', '<a@x>'] },
    ],
    row: { muted: false, vip: false, pinned: false },
    ...subject,
  });
  const act = async (name: string, attributes?: Record<string, string>) => {
    d.actions[name]!(el(attributes), {} as never);
    await d.settled();
  };
  return { d, act, flags, stored: () => stored };
}

describe('tags', () => {
  it('flips one tag and removes only the known ones, keeping the written tags', async () => {
    const s = setup();
    await s.act('message.toggleTag', { 'data-tag': '$label2' });
    await s.act('message.toggleTag', { 'data-tag': '$LABEL1' });
    expect(s.d.tags()).toEqual(['projet', '$label2']);
    await s.act('message.clearTags', { 'data-known-tags': '$label1 $label2' });
    expect(s.flags.map((f) => f[2])).toEqual([{ tags: { $label2: true } }, { tags: { $LABEL1: false } }, { tags: { $label2: false } }]);
    expect(s.d.tags()).toEqual(['projet']);
  });

  it('keeps the tags and says so when the server refuses', async () => {
    const s = setup({}, { failFlags: true });
    await s.act('message.toggleTag', { 'data-tag': '$label3' });
    expect(s.d.getModel()).toMatchObject({ pending: null, error: 'readingPane.tags.error' });
    expect(s.d.tags()).toEqual(['$label1', 'projet']);
  });
});

describe('personal decisions', () => {
  it('mutes every id of the conversation, then marks its unread members read; unmuting takes the ids back', async () => {
    const s = setup({}, { stored: { conversations: { muted: ['<autre@x>', '<a@x>'], cleanupDestination: 'trash' } } });
    await s.act('message.toggleMute');
    expect(s.stored()['conversations']).toEqual({ muted: ['<autre@x>', '<a@x>', '<b@x>', '<root@x>'], cleanupDestination: 'trash' });
    expect(s.flags).toEqual([['acc', 'm1', { seen: true }]]);
    const back = setup({ row: { muted: true, vip: false, pinned: false } }, { stored: s.stored() });
    await back.act('message.toggleMute');
    expect(back.stored()['conversations']).toMatchObject({ muted: ['<autre@x>'] });
    expect(back.flags).toEqual([]);
  });

  it.each<[string, Partial<DecisionSubject>, SettingsRecord, unknown, string | null]>([
    ['adds the sender to the VIPs by its address', {}, { sorting: { vipSenders: ['x@y.fr'] } }, { vipSenders: ['x@y.fr', 'resultats@labo.fr'] }, null],
    ['refuses a sender without an address', { from: 'Labo' }, {}, undefined, 'Expéditeur sans adresse : aucun VIP à mémoriser.'],
  ])('VIP %s', async (_, subject, stored, sorting, error) => {
    const s = setup(subject, { stored });
    await s.act('message.toggleVip');
    expect(s.stored()['sorting']).toEqual(sorting);
    expect(s.d.getModel().error).toBe(error);
  });

  it.each<[string, boolean, string[]]>([
    ['pins the open message alone', false, ['<b@x>']],
    ['pins the open message first, with conversations grouped', true, ['<b@x>']],
  ])('%s', async (_, threads, pinned) => {
    const s = setup({}, { threads });
    await s.act('message.togglePin');
    expect(s.stored()['sorting']).toEqual({ pinnedMessages: pinned });
  });

  it('unpins every id of the conversation when conversations are grouped', async () => {
    const s = setup({ row: { muted: false, vip: false, pinned: true } }, { threads: true, stored: { sorting: { pinnedMessages: ['<a@x>', '<z@x>'] } } });
    await s.act('message.togglePin');
    expect(s.stored()['sorting']).toEqual({ pinnedMessages: ['<z@x>'] });
  });

  it('drops the outcome once another message is open', async () => {
    const s = setup({ from: 'Labo' });
    s.d.actions['message.toggleVip']!(el(), {} as never);
    s.d.follow(null);
    await s.d.settled();
    expect(s.d.getModel().error).toBeNull();
  });
});
