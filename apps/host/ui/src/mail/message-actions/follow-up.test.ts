import { describe, expect, it } from 'vitest';
import { createFollowUp, customFlags, followUpShown, type FollowUpMember } from './follow-up';

const el = (attributes: Record<string, string> = {}, fields: Record<string, string> = {}) =>
  ({ getAttribute: (n: string) => attributes[n] ?? null, getFormFieldValue: (n: string) => fields[n] }) as never;
const utcMinute = (d: Date) => `${d.toISOString().slice(0, 16)}:00Z`;

// Wednesday 16 December 2026, 10:00 local time.
const NOW = new Date(2026, 11, 16, 10, 0);

function setup(members: FollowUpMember[], reminderMinutes: number | null = 540) {
  const calls: unknown[][] = [];
  const f = createFollowUp({
    setMessageFlags: async (a, m, flags) => void calls.push([m, flags]),
    settings: () => ({ workDays: [1, 2, 3, 4, 5], weekStart: 1, reminderMinutes }),
    now: () => NOW,
    refresh: () => undefined,
  });
  f.follow({ accountId: 'acc', messageId: 'm2', members });
  const act = async (name: string, attributes?: Record<string, string>, fields?: Record<string, string>) => {
    f.actions[name]!(el(attributes, fields), {} as never);
    await f.settled();
  };
  return { f, calls, act };
}

const conversation: FollowUpMember[] = [
  { accountId: 'acc', id: 'm1', flagged: true, flagDue: '2026-12-20', flagStart: '2026-12-18', flagReminderTime: '2026-12-19T08:00:00Z' },
  { accountId: 'acc', id: 'm2' },
  { accountId: 'acc', id: 'm3', flagComplete: true },
];

describe('follow-up', () => {
  it.each<[string, string, string | null]>([
    // 09:00 today has passed: no reminder; the other days get one at 09:00 local time.
    ['today', '2026-12-16', null],
    ['tomorrow', '2026-12-17', utcMinute(new Date(2026, 11, 17, 9, 0))],
    ['thisWeek', '2026-12-18', utcMinute(new Date(2026, 11, 18, 9, 0))],
    ['nextWeek', '2026-12-25', utcMinute(new Date(2026, 11, 25, 9, 0))],
  ])('the preset %s gives the open message and the flagged members the due day %s', async (preset, due, reminder) => {
    const s = setup(conversation);
    await s.act('message.setFlagDue', { 'data-preset': preset });
    const flags = { flagged: true, flagDue: due, ...(reminder ? { flagReminder: reminder } : {}) };
    expect(s.calls).toEqual([['m2', flags], ['m1', flags]]);
  });

  it('sets no reminder when no time of day is set', async () => {
    const s = setup(conversation, null);
    await s.act('message.setFlagDue', { 'data-preset': 'tomorrow' });
    expect(s.calls[0]).toEqual(['m2', { flagged: true, flagDue: '2026-12-17' }]);
  });

  it('completes the open message and the flagged members, and clears completion when none is flagged', async () => {
    const s = setup(conversation);
    await s.act('message.toggleFlagComplete');
    expect(s.calls).toEqual([['m2', { flagComplete: true }], ['m1', { flagComplete: true }]]);
    const done = setup([{ accountId: 'acc', id: 'm1', flagComplete: true }, { accountId: 'acc', id: 'm2' }]);
    await done.act('message.toggleFlagComplete');
    expect(done.calls).toEqual([['m1', { flagComplete: false, flagged: false }]]);
  });

  it('shows the earliest due date of the flagged members with its start, and the earliest reminder', () => {
    expect(followUpShown([...conversation, { accountId: 'acc', id: 'm4', flagged: true, flagDue: '2026-12-30', flagReminderTime: '2026-12-17T07:00:00Z' }]))
      .toEqual({ due: '2026-12-20', start: '2026-12-18', reminder: '2026-12-17T07:00:00Z', complete: false });
  });

  const shown = { due: '2026-12-20', start: '2026-12-18', reminder: '2026-12-19T08:00:00Z', complete: false };
  const current = (() => {
    const d = new Date(shown.reminder);
    const p = (n: number) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}`;
  })();
  it.each<[string, { due: string; start: string; reminder: string }, Record<string, unknown> | null]>([
    ['keeps what is unchanged', { due: '2026-12-21', start: '2026-12-18', reminder: current }, { flagged: true, flagDue: '2026-12-21' }],
    ['removes an emptied reminder and starts an emptied start on the due day', { due: '2026-12-21', start: '', reminder: '' }, { flagged: true, flagStart: '2026-12-21', flagDue: '2026-12-21', flagReminder: null }],
    ['moves the due date to a later start', { due: '2026-12-21', start: '2026-12-24', reminder: '2026-12-22T14:30' }, { flagged: true, flagStart: '2026-12-24', flagDue: '2026-12-24', flagReminder: utcMinute(new Date(2026, 11, 22, 14, 30)) }],
    ['refuses a missing due date', { due: '', start: '', reminder: '' }, null],
  ])('the custom date %s', (_, fields, flags) => {
    expect(customFlags(fields, shown)).toEqual(flags);
  });
});
