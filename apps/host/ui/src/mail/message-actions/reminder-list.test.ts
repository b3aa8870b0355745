// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { createAppLocaleStore } from '../../i18n';
import type { MessageFlags } from '../../agent/mail-types';
import { repeatReminder } from './flag-due';
import type { FlagReminder } from './flag-reminders';
import { createReminderList } from './reminder-list';
import { reminderListView } from './reminder-list-view';

const locale = createAppLocaleStore();
const texts = { locale: 'fr', t: locale.t, plural: locale.plural };
const NOW = new Date('2026-12-19T10:00:20Z');
const reminder = (messageId: string, due: string | null): FlagReminder => ({ accountId: 'ews', messageId, folder: 'INBOX', subject: `Sujet ${messageId}`, at: Date.parse('2026-12-19T09:00:00Z'), due });
const el = (attrs: Record<string, string>) => ({ getAttribute: (n: string) => attrs[n] ?? null }) as never;

function setUp(fail = new Set<string>(), found = true) {
  const calls: Array<[string, MessageFlags]> = [];
  const opened: string[] = [];
  const list = createReminderList({
    setMessageFlags: async (_a, m, flags) => {
      calls.push([m, flags]);
      if (fail.has(m)) throw new Error('refus');
    },
    reveal: async (r) => (opened.push(`${r.folder}/${r.messageId}`), found),
    now: () => NOW,
  });
  list.show([reminder('a', '2026-12-18'), reminder('b', null)]);
  const run = async (action: string, attrs: Record<string, string> = {}) => {
    list.actions[action]!(el(attrs), {} as never);
    await list.settled();
  };
  const render = () => {
    document.body.innerHTML = reminderListView(texts, list.getModel(), NOW).html;
    return document.body;
  };
  return { list, calls, opened, run, render };
}

describe('the pending flag reminders', () => {
  it('shows each with its reminder and due day, repeats only with a due day, and "Ignorer tout" for more than one', () => {
    const root = setUp().render();
    const items = [...root.querySelectorAll('[data-role="flag-reminder"]')];
    expect(root.querySelector('h2')!.textContent).toBe('Rappels de suivi');
    expect(items[0]!.textContent).toContain('Sujet a');
    expect(items[0]!.textContent).toContain('Rappel : 19 décembre 2026');
    expect(items[0]!.querySelector('[data-role="flag-reminder-due"]')!.textContent).toMatch(/^En retard — échéance : /);
    expect([...items[0]!.querySelectorAll('[data-action="flagReminder.snooze"]')].map((b) => [b.getAttribute('data-minutes'), b.textContent]).slice(0, 4))
      .toEqual([['5', 'Dans 5 minutes'], ['15', 'Dans 15 minutes'], ['30', 'Dans 30 minutes'], ['60', 'Dans 1 heure']]);
    expect(items[1]!.querySelector('[data-role="flag-reminder-snooze"]')).toBeNull();
    expect(root.querySelector('[data-action="flagReminder.dismissAll"]')!.textContent).toBe('Ignorer tout');
  });

  it.each<[string, string, Record<string, string>, Array<[string, MessageFlags]>, string[]]>([
    ['a repeat writes the later reminder', 'flagReminder.snooze', { 'data-account-id': 'ews', 'data-message-id': 'a', 'data-minutes': '60' }, [['a', { flagReminder: repeatReminder(60, NOW) }]], ['b']],
    ['a repeat of a reminder without a due day, or for other minutes, does nothing', 'flagReminder.snooze', { 'data-account-id': 'ews', 'data-message-id': 'b', 'data-minutes': '60' }, [], ['a', 'b']],
    ['ignoring removes the reminder on the server', 'flagReminder.dismiss', { 'data-account-id': 'ews', 'data-message-id': 'b' }, [['b', { flagReminder: null }]], ['a']],
    ['ignoring all removes each', 'flagReminder.dismissAll', {}, [['a', { flagReminder: null }], ['b', { flagReminder: null }]], []],
  ])('%s', async (_, action, attrs, calls, left) => {
    const s = setUp();
    await s.run(action, attrs);
    expect(s.calls).toEqual(calls);
    expect(s.list.getModel().pending.map((r) => r.messageId)).toEqual(left);
    // The loop's next pass, still holding what was changed here, does not bring it back.
    s.list.show([reminder('a', '2026-12-18'), reminder('b', null)]);
    expect(s.list.getModel().pending.map((r) => r.messageId)).toEqual(left);
  });

  it('keeps a reminder the server refused, with the error, and says when the message is not found', async () => {
    const s = setUp(new Set(['a']), false);
    await s.run('flagReminder.dismissAll');
    expect(s.list.getModel().pending.map((r) => r.messageId)).toEqual(['a']);
    expect(s.render().querySelector('[data-role="flag-reminder-error"]')!.textContent).toBe('Le rappel n’a pas pu être modifié sur le serveur — réessayez.');
    await s.run('flagReminder.open', { 'data-account-id': 'ews', 'data-message-id': 'a' });
    expect(s.opened).toEqual(['INBOX/a']);
    expect(s.render().querySelector('[data-role="flag-reminder-error"]')!.textContent).toBe('Message introuvable : il a peut-être été déplacé ou supprimé.');
  });

  it('rounds a repeat up to the whole minute, in UTC', () => {
    expect(repeatReminder(5, NOW)).toBe('2026-12-19T10:06:00Z');
    expect(repeatReminder(5, new Date('2026-12-19T10:00:00Z'))).toBe('2026-12-19T10:05:00Z');
  });
});
