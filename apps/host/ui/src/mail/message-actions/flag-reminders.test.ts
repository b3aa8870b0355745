import { describe, expect, it } from 'vitest';
import type { MessageSummary } from '../../agent/mail-types';
import { reminderPass, remindersOf, startFlagReminders, startPoint, type FlagReminder } from './flag-reminders';
import { flagReminderNotice } from '../../desktop/flag-reminders';
import { createAppLocaleStore } from '../../i18n';

const NOW = Date.parse('2026-12-19T10:00:00Z');
const msg = (id: string, reminder: unknown, extra: Partial<MessageSummary> = {}): MessageSummary =>
  ({ id, subject: `Objet ${id}`, from: '', to: [], date: '', flagged: true, flagReminderTime: reminder, ...extra });

describe('flag reminders', () => {
  it('reads the reminders of flagged messages with a strict instant', () => {
    const found = remindersOf('acc', [
      msg('a', '2026-12-19T09:30:00Z', { flagDue: '2026-12-19' }),
      msg('b', '2026-12-19T09:30+01:00'),
      msg('c', '2026-12-19 09:30'),
      msg('d', '2026-12-19T09:30:00Z', { flagged: false }),
    ]);
    expect(found.map((r) => [r.messageId, r.due])).toEqual([['a', '2026-12-19'], ['b', null]]);
  });

  it('announces what fell due since the last pass, never more than an hour back; all passed ones stay pending', () => {
    const r = (id: string, minutesAgo: number): FlagReminder => ({ accountId: 'acc', messageId: id, folder: null, subject: id, at: NOW - minutesAgo * 60_000, due: null });
    const byAccount = new Map([['acc', [r('old', 90), r('recent', 20), r('since', 5), r('later', -10)]]]);
    const pass = reminderPass(byAccount, { acc: NOW - 10 * 60_000 }, NOW - 24 * 3_600_000, NOW);
    expect(pass.due.map((x) => x.messageId)).toEqual(['since']);
    expect(pass.pending.map((x) => x.messageId)).toEqual(['old', 'recent', 'since']);
    // A first pass starts from the older single value, an hour back at most.
    expect(reminderPass(byAccount, {}, NOW - 24 * 3_600_000, NOW).due.map((x) => x.messageId)).toEqual(['recent', 'since']);
    expect(startPoint('2026-12-19T09:00:00Z', NOW)).toBe(NOW - 3_600_000);
    expect(startPoint('2027-01-01T00:00:00Z', NOW)).toBe(NOW);
  });

  it('stores the pass time for the accounts searched and leaves out an account whose search failed', async () => {
    const written: unknown[] = [];
    const due: unknown[] = [];
    let group: Record<string, unknown> = { flagRemindersNotifiedUntil: '2026-12-19T09:30:00Z', flagRemindersNotifiedUntilByAccount: { b: '2026-12-19T09:00:00.000Z' } };
    const stop = startFlagReminders({
      accounts: () => ['a', 'b'],
      searchFlagged: async (a) => {
        if (a === 'b') throw new Error('hors ligne');
        return [msg('m1', '2026-12-19T09:59:00Z')];
      },
      readGroup: () => group,
      writeGroup: async (patch) => void written.push((group = { ...group, ...patch })),
      onDue: (list) => due.push(list.map((x) => x.messageId)),
      now: () => NOW,
      every: () => () => undefined,
    });
    await new Promise((r) => setTimeout(r, 0));
    stop();
    expect(due).toEqual([['m1']]);
    expect(written).toEqual([{ flagRemindersNotifiedUntil: '2026-12-19T09:30:00Z', flagRemindersNotifiedUntilByAccount: { b: '2026-12-19T09:00:00.000Z', a: '2026-12-19T10:00:00.000Z' } }]);
  });

  it.each<[string, { subject: string }[], boolean, string]>([
    ['names a single reminder', [{ subject: 'Garde du 3' }], true, 'Garde du 3'],
    ['counts a single one when previews are off', [{ subject: 'Garde du 3' }], false, 'Rappels échus : 1'],
    ['counts several', [{ subject: 'a' }, { subject: 'b' }], true, 'Rappels échus : 2'],
  ])('the desktop notice %s', (_, due, previews, body) => {
    const locale = createAppLocaleStore();
    const texts = { locale: 'fr', t: (k: string, p?: Readonly<Record<string, string | number>>) => locale.t(k, p), plural: (k: string, n: number) => locale.plural(k, n) };
    expect(flagReminderNotice(texts, due, previews)).toEqual({ tag: 'quillane-flag-reminder', title: 'Rappels de suivi', body });
  });
});
