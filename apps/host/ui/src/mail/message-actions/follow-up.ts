// Follow-up flags of the open message (accounts that keep them: Exchange and EWS): completion, the
// due presets from the work week with a reminder at the set time of day, and the custom date form.
// The open message and its row's flagged members get the change.
import type { ActionTable } from '../../core/contract';
import type { MessageFlags } from '../../agent/mail-types';
import { DUE_PRESETS, dayText, dueReminder, presetDay, type DuePreset } from './flag-due';
import { createOpenState, openKey } from './open-state';

export interface FollowUpMember {
  accountId: string;
  id: string;
  flagged?: boolean | undefined;
  flagComplete?: boolean | undefined;
  flagDue?: string | undefined;
  flagStart?: string | undefined;
  /** The reminder instant (ISO, UTC). */
  flagReminderTime?: string | undefined;
}

export interface FollowUpSubject {
  accountId: string;
  messageId: string;
  members: readonly FollowUpMember[];
}

export interface FollowUpSettings {
  workDays: readonly number[];
  weekStart: number;
  /** Minutes after midnight of the due-day reminder, or null for none. */
  reminderMinutes: number | null;
}

export interface FollowUpDeps {
  setMessageFlags(accountId: string, messageId: string, flags: MessageFlags): Promise<void>;
  settings(): FollowUpSettings;
  now(): Date;
  refresh(): void;
}

export interface FollowUpState {
  key: string | null;
  pending: boolean;
  error: string | null;
}

/** What the pane shows: the earliest due date of the flagged members (with its start) and the earliest reminder. */
export interface FollowUpShown {
  due: string | null;
  start: string | null;
  reminder: string | null;
  /** None is flagged and some is complete: the command clears completion. */
  complete: boolean;
}

const day = (v: string | undefined): string | null => (typeof v === 'string' && /^\d{4}-\d{2}-\d{2}/.test(v) ? v.slice(0, 10) : null);

export function followUpShown(members: readonly FollowUpMember[]): FollowUpShown {
  const flagged = members.filter((m) => m.flagged === true);
  const byDue = flagged.filter((m) => day(m.flagDue) !== null).sort((a, b) => day(a.flagDue)!.localeCompare(day(b.flagDue)!))[0];
  const reminders = flagged.map((m) => m.flagReminderTime).filter((r): r is string => typeof r === 'string' && !Number.isNaN(Date.parse(r))).sort((a, b) => Date.parse(a) - Date.parse(b));
  return {
    due: byDue ? day(byDue.flagDue) : null,
    start: byDue ? day(byDue.flagStart) : null,
    reminder: reminders[0] ?? null,
    complete: flagged.length === 0 && members.some((m) => m.flagComplete === true),
  };
}

/** A local date-time "YYYY-MM-DDTHH:MM" as the exchanged UTC instant cut to the minute; null when unreadable. */
export function reminderInstant(local: string): string | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/.exec(local);
  if (!m) return null;
  const at = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), Number(m[4]), Number(m[5]));
  return Number.isNaN(at.getTime()) ? null : `${at.toISOString().slice(0, 16)}:00Z`;
}

/** An instant as the local date-time a form field shows. */
export function localDateTime(instant: string): string {
  const d = new Date(instant);
  const p = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}`;
}

const DATE = /^\d{4}-\d{2}-\d{2}$/;

/**
 * The flags of the custom date form, or null when the due date is missing. The reminder and the
 * start stay as they are when unchanged; an empty reminder removes it; an empty start starts on
 * the due date; a start after the due date moves the due date to it.
 */
export function customFlags(fields: { due: string; start: string; reminder: string }, shown: FollowUpShown): MessageFlags | null {
  if (!DATE.test(fields.due)) return null;
  let due = fields.due;
  const flags: MessageFlags = { flagged: true };
  if (fields.start !== (shown.start ?? '')) {
    if (fields.start === '') flags['flagStart'] = due;
    else if (DATE.test(fields.start)) {
      flags['flagStart'] = fields.start;
      if (fields.start > due) due = fields.start;
    }
  }
  flags['flagDue'] = due;
  const current = shown.reminder ? localDateTime(shown.reminder) : '';
  if (fields.reminder !== current) {
    if (fields.reminder === '') flags['flagReminder'] = null;
    else {
      const at = reminderInstant(fields.reminder);
      if (at) flags['flagReminder'] = at;
    }
  }
  return flags;
}

export function createFollowUp(deps: FollowUpDeps) {
  const s = createOpenState<FollowUpState>({ key: null, pending: false, error: null });
  let subject: FollowUpSubject | null = null;

  // The open message and every flagged member, once each.
  const targets = (open: FollowUpSubject): FollowUpMember[] => {
    const own = open.members.find((m) => m.id === open.messageId && m.accountId === open.accountId) ?? { accountId: open.accountId, id: open.messageId };
    return [own, ...open.members.filter((m) => m.flagged === true && m !== own)];
  };
  const write = (changes: (open: FollowUpSubject) => Array<[FollowUpMember, MessageFlags]>): void => {
    const open = subject;
    if (!open || s.get().pending) return;
    s.set({ pending: true, error: null });
    s.run(async (still) => {
      let failed = false;
      for (const [m, flags] of changes(open)) await deps.setMessageFlags(m.accountId, m.id, flags).catch(() => (failed = true));
      deps.refresh();
      if (still()) s.set({ pending: false, error: failed ? 'readingPane.followUp.error' : null });
    });
  };

  /** The day a preset gives now. */
  const presetText = (preset: DuePreset): string => {
    const { workDays, weekStart } = deps.settings();
    return dayText(presetDay(preset, deps.now(), workDays, weekStart));
  };

  const actions: ActionTable = {
    'message.toggleFlagComplete': () =>
      write((open) => {
        const shown = followUpShown(open.members);
        if (shown.complete) return open.members.filter((m) => m.flagComplete === true).map((m) => [m, { flagComplete: false, flagged: false }]);
        return targets(open).map((m) => [m, { flagComplete: true }]);
      }),
    'message.setFlagDue': (el) => {
      const preset = el.getAttribute('data-preset') as DuePreset;
      if (!DUE_PRESETS.includes(preset)) return;
      write((open) => {
        const { workDays, weekStart, reminderMinutes } = deps.settings();
        const now = deps.now();
        const due = presetDay(preset, now, workDays, weekStart);
        const reminder = reminderMinutes === null ? null : dueReminder(due, reminderMinutes, now);
        const flags: MessageFlags = { flagged: true, flagDue: dayText(due), ...(reminder ? { flagReminder: reminder } : {}) };
        return targets(open).map((m) => [m, flags]);
      });
    },
    'message.setFlagDueDate': (el) => {
      const field = (name: string): string => {
        const v = el.getFormFieldValue(name);
        return typeof v === 'string' ? v.trim() : '';
      };
      const open = subject;
      if (!open) return;
      const flags = customFlags({ due: field('flagDueDate'), start: field('flagStartDate'), reminder: field('flagReminder') }, followUpShown(open.members));
      if (!flags) return s.set({ error: 'readingPane.flagDue.customMissing' });
      write((o) => targets(o).map((m) => [m, flags]));
    },
  };

  return {
    actions,
    getModel: s.get,
    subscribe: s.subscribe,
    follow(next: FollowUpSubject | null): void {
      subject = next;
      s.follow(openKey(next), () => ({ key: openKey(next), pending: false, error: null }));
    },
    presetText,
    settled: s.settled,
  };
}
