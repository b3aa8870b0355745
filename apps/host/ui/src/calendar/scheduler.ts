// The reminder timer: lists events and tasks (re-listing only when their revision changed),
// computes what fell due since the last notified instant and hands it to the callbacks.
import type { CalendarEvent } from './events';
import { dueEventReminders, dueTaskReminders } from './queries';
import type { DueReminder, DueTaskReminder, ReminderTask } from './queries';

export const REMINDER_TICK_MS = 30000;

export interface ReminderSources {
  listEvents: () => Promise<CalendarEvent[]>;
  eventsRevision?: () => Promise<string | null>;
  listTasks: () => Promise<ReminderTask[]>;
  tasksRevision?: () => Promise<string | null>;
  // The stored "remindersNotifiedUntil" instant (ISO 8601) and its setter.
  notifiedUntil: () => Promise<string | null>;
  setNotifiedUntil: (iso: string) => Promise<void>;
  onEvents: (due: DueReminder[]) => void;
  onTasks: (due: DueTaskReminder[]) => void;
  now?: () => number;
}

// Agent revisions come as {revision} or a text; anything else means "no revision".
export function readRevision(answer: unknown): string | null {
  const v = typeof answer === 'string' ? answer : (answer as { revision?: unknown } | null)?.revision;
  return typeof v === 'string' && v !== '' ? v : null;
}

function cachedLister<T>(list: () => Promise<T[]>, revision?: () => Promise<string | null>): () => Promise<T[]> {
  let last: { revision: string; items: T[] } | null = null;
  return async () => {
    const rev = revision ? await revision().catch(() => null) : null;
    if (rev !== null && last && last.revision === rev) return last.items;
    const items = await list();
    last = rev !== null ? { revision: rev, items } : null;
    return items;
  };
}

export class ReminderScheduler {
  private lastNotified: number | null = null;
  private readonly events: () => Promise<CalendarEvent[]>;
  private readonly tasks: () => Promise<ReminderTask[]>;

  constructor(private readonly s: ReminderSources) {
    this.events = cachedLister(s.listEvents, s.eventsRevision);
    this.tasks = cachedLister(s.listTasks, s.tasksRevision);
  }

  async runDue(): Promise<void> {
    const now = (this.s.now ?? Date.now)();
    const storedText = await this.s.notifiedUntil();
    const stored = storedText ? Date.parse(storedText) : NaN;
    const candidates = [this.lastNotified, Number.isNaN(stored) ? null : stored].filter((x): x is number => x !== null);
    const after = Math.min(now, candidates.length ? Math.max(...candidates) : now);
    if (this.lastNotified === null) this.lastNotified = after;
    const [events, tasks] = await Promise.all([this.events(), this.tasks()]);
    const dueEvents = dueEventReminders(events, { now, after });
    const dueTasks = dueTaskReminders(tasks, { now, after });
    if (!dueEvents.length && !dueTasks.length) return;
    this.lastNotified = now;
    if (dueEvents.length) this.s.onEvents(dueEvents);
    if (dueTasks.length) this.s.onTasks(dueTasks);
    await this.s.setNotifiedUntil(new Date(now).toISOString());
  }

  // Runs at once, then every tick; a failed run only skips that tick. Returns the stop function.
  start(tickMs = REMINDER_TICK_MS): () => void {
    const run = () => void this.runDue().catch(() => undefined);
    run();
    const timer = setInterval(run, tickMs);
    return () => clearInterval(timer);
  }
}
