// The tasks controller: task lists and their tasks from the agent, the filters, search and sorts,
// the editor, completion (repeating tasks move on) and deletion. No document.
import type { AgentCall } from '../agent/call';
import type { CollectionEditor } from '../calendar/agenda-model';
import { deviceZone } from '../calendar/event-form';
import { pageIdentifier } from '../calendar/itip';
import { collectionActions, commitItem, listCollections, readCollections } from '../calendar/collections';
import { emptyCalDavSection, type CalDavSection } from '../calendar/dav-collections';
import type { CalendarInfo } from '../calendar/store';
import type { ActionTable, Controller, ElementRef } from '../core/contract';
import { createModelStore } from '../core/store';
import { categoryList, emptyTaskValues, readTaskForm, taskPatch, taskTimes, valuesFromTask, type TaskFormValues } from './task-form';
import { sortTasks, TASK_FILTERS, TASK_SORTS, type TaskFilter, type TaskSort } from './task-list';
import { completionPatch, createTask, isOverdue, modifyTask, parseTasks, type TaskRecord } from './task-record';

export const LOCAL_TASKS_ID = 'quillane.local.tasks';
export const LOCAL_TASKS_NAME = 'Quillane';
const METHODS = { list: 'taskListList', save: 'taskListSave' } as const;

export type TaskNoticeKind = 'saved' | 'deleted' | 'failed' | 'error';
export type TaskBlock = 'readOnly' | 'remote';

export interface TaskEditor {
  taskId: string | null;
  values: TaskFormValues;
  invalid: boolean;
  blocked: TaskBlock | null;
  pending: boolean;
}

export interface TasksModel {
  lists: CalendarInfo[];
  tasks: TaskRecord[];
  filter: TaskFilter;
  sort: TaskSort;
  query: string;
  nowIso: string;
  editor: TaskEditor | null;
  listEditor: CollectionEditor | null;
  confirm: 'deleteTask' | null;
  notice: { kind: TaskNoticeKind } | null;
  pending: boolean;
  defaultListId: string | null;
  caldav: CalDavSection;
  available: boolean;
  /** Whether the lists have been read once. */
  loaded: boolean;
}

/** Where a task list's items are written: the agent's store, or a CalDAV server through an account. */
export interface TaskDav {
  calendarUrl: string;
  credentialsSecretRef: string;
}

export interface TasksDeps {
  call: AgentCall;
  /** The settings group `tasks` as read, and patches of it. */
  readGroup: () => Readonly<Record<string, unknown>> | undefined;
  writeGroup: (patch: Readonly<Record<string, unknown>>) => Promise<void>;
  /** The CalDAV account of a list, or null. */
  accountFor?: (list: CalendarInfo) => TaskDav | null;
  /** Reads the stored CalDAV accounts (before the lists are read). */
  loadAccounts?: () => void;
  locale: () => string;
  now?: () => number;
  zone?: () => string;
}

export interface TasksController extends Controller<TasksModel> {
  /** Opens a new task on the default list with the given values. */
  startTask(values: Partial<TaskFormValues>): Promise<void>;
  /** The overdue open tasks of visible lists. */
  overdueCount(): number;
  patch(change: Partial<TasksModel>): void;
  reload(): Promise<void>;
}

export function localTaskList(): CalendarInfo {
  return { id: LOCAL_TASKS_ID, displayName: LOCAL_TASKS_NAME, color: null, caldavUrl: null, readOnly: false, visible: true };
}

function readTaskRecords(answer: unknown, calendarId: string): TaskRecord[] {
  return (Array.isArray(answer) ? answer : []).flatMap((r): TaskRecord[] => {
    if (typeof r !== 'object' || r === null) return [];
    const o = r as Record<string, unknown>;
    if (typeof o['icalendar'] !== 'string') return [];
    const text = (k: string): string | null => (typeof o[k] === 'string' && o[k] !== '' ? (o[k] as string) : null);
    try {
      return parseTasks(o['icalendar'], { calendarId, caldavHref: text('caldavHref'), caldavEtag: text('caldavEtag') }).slice(0, 1);
    } catch {
      return [];
    }
  });
}

async function tasksOf(call: AgentCall, lists: readonly CalendarInfo[]): Promise<TaskRecord[]> {
  const all: TaskRecord[] = [];
  for (const l of lists) all.push(...readTaskRecords(await call('taskList', { calendarId: l.id }), l.id));
  return all;
}

/** Every task of every list, for the reminders: the lists as they are, none created. */
export async function listAllTasks(call: AgentCall): Promise<TaskRecord[]> {
  return tasksOf(call, await listCollections(call, METHODS));
}

export function createTasksController(deps: TasksDeps): TasksController {
  const { call } = deps;
  const now = deps.now ?? Date.now;
  const zone = deps.zone ?? deviceZone;
  const accountFor = deps.accountFor ?? (() => null);
  const store = createModelStore<TasksModel>({
    lists: [], tasks: [], filter: 'open', sort: 'due', query: '', nowIso: new Date(now()).toISOString(), editor: null, listEditor: null,
    confirm: null, notice: null, pending: false, defaultListId: null, caldav: emptyCalDavSection(), available: true, loaded: false,
  });
  const get = store.get;
  const set = (change: Partial<TasksModel>): void => store.set({ ...get(), ...change });

  const reload = async (): Promise<void> => {
    try {
      const lists = await readCollections(call, METHODS, localTaskList);
      const all = await tasksOf(call, lists);
      set({ lists, tasks: sortTasks(all, get().sort, deps.locale()), nowIso: new Date(now()).toISOString(), loaded: true, available: true });
    } catch {
      set({ notice: { kind: 'error' }, loaded: true });
    }
  };

  const listOf = (id: string): CalendarInfo | null => get().lists.find((l) => l.id === id) ?? null;
  const blockOf = (list: CalendarInfo | null): TaskBlock | null => {
    if (!list || list.readOnly) return 'readOnly';
    return list.caldavUrl !== null && !accountFor(list) ? 'remote' : null;
  };
  const writable = (): CalendarInfo[] => get().lists.filter((l) => !l.readOnly);
  const defaultList = (): CalendarInfo | null => {
    const id = get().defaultListId;
    return writable().find((l) => l.id === id) ?? writable()[0] ?? null;
  };

  const write = async (list: CalendarInfo, task: TaskRecord, previous: TaskRecord | null): Promise<void> => {
    const dav = accountFor(list);
    if (dav) {
      await call('taskCalDavPut', { calendarUrl: dav.calendarUrl, calendarId: list.id, icalendar: task.icalendar, href: previous?.caldavHref ?? null, etag: previous?.caldavEtag ?? null, credentialsSecretRef: dav.credentialsSecretRef });
    } else await call('taskSave', { calendarId: list.id, icalendar: task.icalendar });
  };

  const openEditor = (taskId: string | null, values: TaskFormValues): void => {
    set({ editor: { taskId, values, invalid: false, blocked: null, pending: false }, confirm: null, notice: null });
  };
  const newTask = async (values: Partial<TaskFormValues> = {}): Promise<void> => {
    if (get().lists.length === 0) await reload();
    const list = defaultList();
    if (!list) return;
    openEditor(null, { ...emptyTaskValues(list.id), ...values, calendarId: list.id });
  };

  const field = (el: ElementRef, name: string): string => {
    const v = el.getFormFieldValue(name);
    return typeof v === 'string' ? v : '';
  };

  const save = async (el: ElementRef): Promise<void> => {
    const editor = get().editor;
    if (!editor || editor.pending) return;
    const existing = editor.taskId ? get().tasks.find((t) => t.id === editor.taskId) ?? null : null;
    const values = readTaskForm((n) => el.getFormFieldValue(n), editor.values, existing !== null);
    const list = listOf(existing?.calendarId ?? values.calendarId);
    const blocked = blockOf(list);
    if (blocked || !list) {
      set({ editor: { ...editor, values, blocked } });
      return;
    }
    let task: TaskRecord;
    try {
      if (existing) task = modifyTask(existing, taskPatch(existing, values, zone()), now());
      else {
        const times = taskTimes(values, zone());
        task = createTask({
          calendarId: list.id, uid: `${pageIdentifier('task')}@quillane`, summary: values.summary, description: values.description, start: times.start, due: times.due,
          priority: values.priority, percentComplete: values.percentComplete, categories: categoryList(values.categories), parentUid: values.parentUid || null,
          rrule: times.rrule ?? null, reminders: times.reminders ?? [], now: now(),
        });
      }
    } catch {
      set({ editor: { ...editor, values, invalid: true, blocked: null } });
      return;
    }
    set({ editor: { ...editor, values, invalid: false, blocked: null, pending: true }, pending: true });
    await commitItem<TaskNoticeKind, TasksModel>(set, reload, () => write(list, task, existing), { editor: { ...editor, values, pending: false } }, 'saved');
  };

  const toggleComplete = async (id: string): Promise<void> => {
    const task = get().tasks.find((t) => t.id === id);
    if (!task || get().pending) return;
    const list = listOf(task.calendarId);
    if (blockOf(list) || !list) {
      set({ notice: { kind: 'failed' } });
      return;
    }
    set({ pending: true });
    try {
      await write(list, modifyTask(task, completionPatch(task), now()), task);
    } catch {
      set({ pending: false, notice: { kind: 'failed' } });
      return;
    }
    set({ pending: false });
    await reload();
    set({ notice: { kind: 'saved' } });
  };

  const remove = async (): Promise<void> => {
    const editor = get().editor;
    const task = editor?.taskId ? get().tasks.find((t) => t.id === editor.taskId) : undefined;
    if (!task || get().pending) return;
    const list = listOf(task.calendarId);
    const dav = list ? accountFor(list) : null;
    if (list && list.caldavUrl !== null && !dav) {
      set({ confirm: null, editor: { ...editor!, blocked: 'remote' } });
      return;
    }
    set({ pending: true, confirm: null });
    await commitItem<TaskNoticeKind, TasksModel>(set, reload, async () => {
      if (dav && task.caldavHref) await call('taskCalDavDelete', { calendarUrl: dav.calendarUrl, calendarId: task.calendarId, href: task.caldavHref, credentialsSecretRef: dav.credentialsSecretRef });
      else await call('taskDelete', { calendarId: task.calendarId, id: task.id });
    }, {}, 'deleted');
  };

  const actions: ActionTable = {
    ...collectionActions({
      call, methods: METHODS, prefix: 'tasks', form: 'tasksList',
      lists: () => get().lists, editor: () => get().listEditor, setEditor: (listEditor) => set({ listEditor }),
      busy: () => get().pending, failed: () => set({ notice: { kind: 'error' } }), reload,
    }),
    'tasks.filter': async (el) => {
      const f = el.getAttribute('data-filter') as TaskFilter;
      if (!TASK_FILTERS.includes(f)) return;
      set({ filter: f, query: '' });
      await deps.writeGroup({ filter: f }).catch(() => undefined);
    },
    tasksSearch: (el) => set({ query: field(el, 'query') }),
    'tasks.search.clear': () => set({ query: '' }),
    tasksSort: async (el) => {
      const s = field(el, 'sort') as TaskSort;
      if (!TASK_SORTS.includes(s)) return;
      set({ sort: s, tasks: sortTasks(get().tasks, s, deps.locale()) });
      await deps.writeGroup({ sort: s }).catch(() => undefined);
    },
    tasksDefaultList: async (el) => {
      const id = field(el, 'calendarId');
      if (!writable().some((l) => l.id === id)) return;
      set({ defaultListId: id });
      await deps.writeGroup({ defaultListId: id }).catch(() => undefined);
    },
    'tasks.newTask': () => newTask(),
    'tasks.editTask': (el) => {
      const task = get().tasks.find((t) => t.id === el.getAttribute('data-task-id'));
      if (task) openEditor(task.id, valuesFromTask(task, zone()));
    },
    'tasks.cancelTask': () => set({ editor: null, confirm: null }),
    tasksTask: save,
    'tasks.toggleComplete': (el) => toggleComplete(el.getAttribute('data-task-id') ?? ''),
    'tasks.deleteTask': () => {
      if (get().editor?.taskId) set({ confirm: 'deleteTask' });
    },
    'tasks.cancelDeleteTask': () => set({ confirm: null }),
    'tasks.confirmDeleteTask': remove,
  };

  return {
    getModel: get,
    subscribe: store.subscribe,
    actions,
    async load() {
      const group = deps.readGroup() ?? {};
      const sort = TASK_SORTS.includes(group['sort'] as TaskSort) ? (group['sort'] as TaskSort) : get().sort;
      const filter = TASK_FILTERS.includes(group['filter'] as TaskFilter) ? (group['filter'] as TaskFilter) : get().filter;
      const defaultListId = typeof group['defaultListId'] === 'string' && group['defaultListId'] ? group['defaultListId'] : null;
      set({ sort, filter, defaultListId });
      deps.loadAccounts?.();
      await reload();
    },
    async startTask(values) {
      await reload();
      await newTask(values);
    },
    overdueCount() {
      const visible = new Set(get().lists.filter((l) => l.visible).map((l) => l.id));
      const at = now();
      return get().tasks.filter((t) => visible.has(t.calendarId) && isOverdue(t, at)).length;
    },
    patch: set,
    reload,
  };
}
