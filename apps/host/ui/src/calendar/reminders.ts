// The page's one reminder loop: every calendar's events and every list's tasks (each re-listed only
// when the agent's revision moved), the notified-until instant kept in the settings group
// `calendar`, and the callbacks that announce what fell due.
import type { AgentCall } from '../agent/call';
import type { DueReminder, DueTaskReminder, ReminderTask } from './queries';
import { readRevision, ReminderScheduler } from './scheduler';
import { createCalendarStore } from './store';

export interface PageRemindersDeps {
  call: AgentCall;
  /** Every task of every list (the tasks area reads them). */
  listTasks: () => Promise<ReminderTask[]>;
  /**
   * The settings group `calendar` (as the frame applied it last, else read), and patches of it. A
   * failed read skips the pass: the stored instant must be known before anything is decided.
   */
  readGroup: () => Promise<Readonly<Record<string, unknown>> | undefined>;
  writeGroup: (patch: Readonly<Record<string, unknown>>) => Promise<void>;
  onEvents: (due: DueReminder[]) => void;
  onTasks: (due: DueTaskReminder[]) => void;
  now?: () => number;
}

export function createPageReminders(deps: PageRemindersDeps): ReminderScheduler {
  const { call } = deps;
  const store = createCalendarStore(call);
  return new ReminderScheduler({
    listEvents: async () => (await Promise.all((await store.list()).map((c) => store.events(c.id)))).flat(),
    eventsRevision: async () => readRevision(await call('calendarRevision', {})),
    listTasks: deps.listTasks,
    tasksRevision: async () => readRevision(await call('taskRevision', {})),
    notifiedUntil: async () => {
      const v = (await deps.readGroup())?.['remindersNotifiedUntil'];
      return typeof v === 'string' && v !== '' ? v : null;
    },
    setNotifiedUntil: (iso) => deps.writeGroup({ remindersNotifiedUntil: iso }),
    onEvents: deps.onEvents,
    onTasks: deps.onTasks,
    ...(deps.now ? { now: deps.now } : {}),
  });
}

/**
 * Starts the loop once `ready` has settled (the settings read, so that the stored instant is
 * known on the first run); the answered stop holds before that too.
 */
export function startRemindersAfter(ready: Promise<unknown>, scheduler: ReminderScheduler, tickMs?: number): () => void {
  let stop: (() => void) | null = null;
  let stopped = false;
  void ready.catch(() => undefined).then(() => {
    if (!stopped) stop = scheduler.start(tickMs);
  });
  return () => {
    stopped = true;
    stop?.();
  };
}
