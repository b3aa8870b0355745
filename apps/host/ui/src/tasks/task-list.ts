// What the task list shows: the filters with their counts, the search, the three sorts and one
// level of subtasks. Pure.
import { normaliseSearchText } from '../calendar/queries';
import { toInstant } from '../calendar/zones';
import { dueInstant, isOpenTask, type TaskRecord } from './task-record';

export type TaskFilter = 'open' | 'current' | 'all';
export type TaskSort = 'due' | 'priority' | 'title';
export const TASK_FILTERS: readonly TaskFilter[] = ['open', 'current', 'all'];
export const TASK_SORTS: readonly TaskSort[] = ['due', 'priority', 'title'];

export function passesFilter(t: TaskRecord, filter: TaskFilter, now: number): boolean {
  if (filter === 'all') return true;
  if (!isOpenTask(t)) return false;
  return filter === 'open' || !t.start || toInstant(t.start).instant <= now;
}

export function filterCounts(tasks: readonly TaskRecord[], now: number): Record<TaskFilter, number> {
  const counts: Record<TaskFilter, number> = { open: 0, current: 0, all: 0 };
  for (const t of tasks) for (const f of TASK_FILTERS) if (passesFilter(t, f, now)) counts[f] += 1;
  return counts;
}

/** The tasks whose summary, description and categories hold every word of the query. */
export function searchTasks(tasks: readonly TaskRecord[], query: string): TaskRecord[] {
  const words = normaliseSearchText(query).split(/\s+/).filter(Boolean);
  if (words.length === 0) return [...tasks];
  return tasks.filter((t) => {
    const text = normaliseSearchText([t.summary, t.description ?? '', ...t.categories].join(' '));
    return words.every((w) => text.includes(w));
  });
}

const rank = (p: number): number => (p === 0 ? 10 : p);

export function sortTasks(tasks: readonly TaskRecord[], sort: TaskSort, locale: string): TaskRecord[] {
  const collator = new Intl.Collator(locale, { sensitivity: 'base', numeric: true });
  const due = new Map(tasks.map((t) => [t, dueInstant(t)]));
  const byDue = (a: TaskRecord, b: TaskRecord): number => {
    const da = due.get(a) ?? null;
    const db = due.get(b) ?? null;
    if (da !== db) {
      if (da === null) return 1;
      if (db === null) return -1;
      return da - db;
    }
    return rank(a.priority) - rank(b.priority) || a.summary.localeCompare(b.summary, locale);
  };
  const order = sort === 'priority'
    ? (a: TaskRecord, b: TaskRecord) => rank(a.priority) - rank(b.priority) || byDue(a, b)
    : sort === 'title'
      ? (a: TaskRecord, b: TaskRecord) => collator.compare(a.summary, b.summary) || byDue(a, b)
      : byDue;
  return [...tasks].sort((a, b) => Number(!isOpenTask(a)) - Number(!isOpenTask(b)) || order(a, b));
}

export interface TaskRow {
  task: TaskRecord;
  children: TaskRecord[];
}

/**
 * Rows of the shown tasks, in their order: a task whose parent is shown at the top level goes
 * under it; one level only, so a task whose parent is itself a subtask is not drawn.
 */
export function taskRows(shown: readonly TaskRecord[]): TaskRow[] {
  const uids = new Set(shown.map((t) => t.uid));
  const top = shown.filter((t) => !t.parentUid || !uids.has(t.parentUid) || t.parentUid === t.uid);
  const topUids = new Set(top.map((t) => t.uid));
  return top.map((task) => ({ task, children: shown.filter((c) => c !== task && c.parentUid === task.uid && topUids.has(task.uid) && !topUids.has(c.uid)) }));
}
