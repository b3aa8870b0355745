// The tasks panel as the frame mounts it: the controller over the agent and the settings group
// `tasks`, its view, the background synchronisation, the task drawn from a message, and the
// document glue (the search field and the selects that apply on change).
import type { AgentCall } from '../agent/call';
import type { SecretStore } from '../agent/secrets';
import { createDavCollections, type ConnectOutcome } from '../calendar/dav-collections';
import { BACKGROUND_SYNC_EVERY_MS, STARTUP_BACKGROUND_SYNC_DELAY_MS } from '../calendar/agenda-panel';
import type { ActionTable } from '../core/contract';
import { parseWhen } from '../dates/when';
import type { PeriodicJob } from '../frame/periodic';
import type { Texts } from '../frame/texts-type';
import type { SafeHtml } from '../html';
import type { SettingsService } from '../settings/service';
import type { TaskFormValues } from './task-form';
import { createTasksController, type TasksController } from './tasks-controller';
import { tasksView } from './views/tasks-view';
import { attachPanelInputs } from '../view/panel-inputs';

export interface TasksPanelDeps {
  call: AgentCall;
  settings: SettingsService;
  readGroup: (group: string) => Readonly<Record<string, unknown>> | undefined;
  texts: () => Texts;
  secrets: SecretStore;
  /** Whether another area still holds a credentials reference (calendars, the address book). */
  heldElsewhere?: (ref: string) => boolean;
  now?: () => number;
}

export interface TasksPanel {
  controller: TasksController;
  actions: ActionTable;
  render(texts: Texts): SafeHtml;
  jobs: PeriodicJob[];
  start(): Promise<void>;
  /** Opens a new task drawn from a message; false when it is not one. */
  taskFromMessage(message: unknown): boolean;
  attach(container: Element): () => void;
  /** Connects the task lists of a CalDAV server with a stored credentials reference. */
  connectServer(serverUrl: string, credentialsSecretRef: string): Promise<ConnectOutcome>;
  holdsSecret(ref: string): boolean;
}

export interface MessageForTask {
  subject: string;
  from: string;
  date: string;
  priority?: 'high' | 'normal' | 'low' | null;
  categories: string[];
}

function isMessageForTask(v: unknown): v is MessageForTask {
  if (typeof v !== 'object' || v === null) return false;
  const m = v as Record<string, unknown>;
  return ['subject', 'from', 'date'].every((k) => typeof m[k] === 'string') && Array.isArray(m['categories']) && (m['categories'] as unknown[]).every((c) => typeof c === 'string');
}

/** The values a message proposes to a new task: the subject read as a date phrase gives the due. */
export function taskValuesFromMessage(m: MessageForTask, locale: string, t: Texts['t']): Partial<TaskFormValues> {
  const parsed = new Date(m.date);
  const valid = !Number.isNaN(parsed.getTime());
  const received = valid ? new Intl.DateTimeFormat(locale, { dateStyle: 'long', timeStyle: 'short' }).format(parsed) : m.date;
  const when = parseWhen(m.subject, locale, valid ? parsed : new Date());
  return {
    summary: m.subject.trim(),
    description: t('tasks.fromMessage.description', { from: m.from, date: received }),
    ...(when.startDay ? { dueDay: when.startDay, dueTime: when.startTime ?? '' } : {}),
    priority: m.priority === 'high' ? 1 : m.priority === 'low' ? 9 : 0,
    categories: m.categories.join(', '),
  };
}

export function createTasksPanel(deps: TasksPanelDeps): TasksPanel {
  const writeGroup = async (patch: Readonly<Record<string, unknown>>): Promise<void> => {
    await deps.settings.updateSettings({ tasks: { ...patch } });
  };
  // The controller and the CalDAV lists reach each other through these.
  let dav: ReturnType<typeof createDavCollections> | null = null;
  const controller: TasksController = createTasksController({
    call: deps.call,
    readGroup: () => deps.readGroup('tasks'),
    writeGroup,
    accountFor: (list) => dav?.accountFor(list) ?? null,
    loadAccounts: () => dav?.load(),
    locale: () => deps.texts().locale,
    ...(deps.now ? { now: deps.now } : {}),
  });
  dav = createDavCollections({
    call: deps.call, secrets: deps.secrets, methods: { discover: 'taskCalDavDiscover', sync: 'taskCalDavSync' }, idPrefix: 'tasklist',
    actionPrefix: 'tasks', form: 'tasksCaldavServer',
    collections: () => controller.getModel().lists,
    saveCollection: async (list) => {
      await deps.call('taskListSave', { list });
    },
    section: () => controller.getModel().caldav,
    setSection: (caldav) => controller.patch({ caldav }),
    reload: () => controller.reload(),
    readAccounts: () => deps.readGroup('tasks')?.['caldav'],
    writeAccounts: (caldav) => writeGroup({ caldav }),
    ...(deps.heldElsewhere ? { heldElsewhere: deps.heldElsewhere } : {}),
    ...(deps.now ? { now: deps.now } : {}),
  });
  const lists = dav;
  let loaded: Promise<void> | null = null;
  const start = (): Promise<void> => (loaded ??= controller.load().catch(() => undefined));
  const jobs: PeriodicJob[] = [
    { name: 'tasks-sync', firstMs: STARTUP_BACKGROUND_SYNC_DELAY_MS, everyMs: BACKGROUND_SYNC_EVERY_MS, run: async () => {
      await start();
      // Typed values live in the open forms' fields until submitted: no redraw under them.
      const typing = (): boolean => {
        const m = controller.getModel();
        return Boolean(m.editor || m.listEditor || m.caldav.form);
      };
      if (typing()) return;
      await lists.backgroundSync().catch(() => undefined);
      if (!typing()) await controller.reload();
    } },
  ];
  const attach = (container: Element): (() => void) =>
    attachPanelInputs(container, 'tasks', (el) => {
      if (el.form?.getAttribute('data-form') === 'tasksSearch') el.form.requestSubmit();
    });

  return {
    controller,
    actions: { ...controller.actions, ...lists.actions },
    render: (texts) => tasksView(texts, controller.getModel()),
    connectServer: (serverUrl, ref) => lists.connectServer(serverUrl, ref),
    holdsSecret: (ref) => lists.holdsSecret(ref),
    jobs,
    start,
    taskFromMessage(message) {
      if (!isMessageForTask(message)) return false;
      const texts = deps.texts();
      void controller.startTask(taskValuesFromMessage(message, texts.locale, texts.t)).catch(() => undefined);
      return true;
    },
    attach,
  };
}
