// The migration section of the settings: campaigns restarted at load, started, run, stopped and
// polled through the agent, with one timer for the next read. Exists only with the agent.
import { connectOnce } from '../../agent/adapters/account-connection';
import type { MigrationConfig } from '../../agent/adapters/services';
import { PLACEHOLDER_ACCOUNT_ID } from '../../settings/accounts';
import type { SectionFactory } from '../../settings/panel/registry';
import { campaignId, campaignView, errorName, failedStatus, pollDelay, type CampaignView, type LastAction } from './model';
import { migrationSectionView } from './view';

export interface MigrationState {
  campaigns: CampaignView[];
  choices: { id: string; label: string }[];
  lastAction: LastAction | null;
}

export const migrationSection: SectionFactory = (api) => {
  const { client } = api.deps;
  const migration = client.services?.migration;
  const now = api.deps.now ?? (() => new Date());
  const after = api.deps.after ?? ((ms: number, fn: () => void) => {
    const t = setTimeout(fn, ms);
    return () => clearTimeout(t);
  });
  const state: MigrationState = { campaigns: [], choices: [], lastAction: null };
  let configs: MigrationConfig[] = [];
  const resumeErrors = new Map<string, string>();
  const cyclingHere = new Set<string>();
  let cancelPoll: () => void = () => undefined;
  let stopped = false;

  const readChoices = (): void => {
    try {
      state.choices = client.settings
        .listAccounts()
        .filter((e) => e.account.id !== PLACEHOLDER_ACCOUNT_ID)
        .map((e) => ({ id: e.account.id, label: String(e.account['displayName'] ?? '') || e.account.id }));
    } catch {
      // The old list stays.
    }
  };

  const readStatuses = async (): Promise<void> => {
    if (!migration) return;
    readChoices();
    try {
      configs = await migration.configList();
    } catch {
      // The known configurations stay.
    }
    const views: CampaignView[] = [];
    for (const c of configs) {
      let status: unknown;
      try {
        status = await migration.status(c.campaignId);
      } catch (e) {
        status = failedStatus(e);
      }
      views.push(campaignView(c, status, { ...(resumeErrors.has(c.campaignId) ? { resumeErrorName: resumeErrors.get(c.campaignId)! } : {}), cyclingHere: cyclingHere.has(c.campaignId) }));
    }
    state.campaigns = views;
    schedule();
    api.redraw();
  };

  // One timer: the smallest wait the campaigns ask for; none without such campaigns.
  const schedule = (): void => {
    cancelPoll();
    cancelPoll = () => undefined;
    if (stopped) return;
    const delay = pollDelay(state.campaigns, now().getTime());
    if (delay !== null) cancelPoll = after(delay, () => void readStatuses());
  };

  const connect = async (accountId: string): Promise<void> => {
    const call = client.agent();
    const entry = client.settings.listAccounts().find((e) => e.account.id === accountId);
    if (call && entry) await connectOnce(client.connections, call, entry.account as never);
  };

  const run = async (work: () => Promise<LastAction | null>): Promise<void> => {
    try {
      const outcome = await work();
      if (outcome) state.lastAction = outcome;
    } catch (e) {
      state.lastAction = { kind: 'error', errorName: errorName(e) };
    }
    await readStatuses();
  };

  return {
    id: 'migration',
    visible: () => migration !== undefined,
    view: (ctx) => migrationSectionView(ctx.texts, state),
    async load() {
      if (!migration) return;
      try {
        configs = await migration.configList();
      } catch {
        configs = [];
      }
      for (const c of configs) {
        let running = false;
        try {
          running = (((await migration.status(c.campaignId)) as { running?: unknown } | null)?.running) === true;
        } catch {
          running = false;
        }
        if (running) continue;
        try {
          await connect(c.sourceAccountId);
          await connect(c.targetAccountId);
          await migration.start(c);
          resumeErrors.delete(c.campaignId);
        } catch (e) {
          resumeErrors.set(c.campaignId, errorName(e));
        }
      }
      await readStatuses();
    },
    actions: {
      'tolvaren.start': (form) =>
        run(async () => {
          const source = String(form.getFormFieldValue('source') ?? '');
          const target = String(form.getFormFieldValue('target') ?? '');
          if (!source || !target) return null;
          if (source === target) return { kind: 'error', errorName: 'SameAccount' };
          const config = { campaignId: campaignId(source, target), sourceAccountId: source, targetAccountId: target };
          await connect(source);
          await connect(target);
          await migration!.start(config);
          try {
            await migration!.configSave(config);
          } catch (e) {
            // A campaign that cannot be remembered does not stay running.
            await migration!.stop(config.campaignId).catch(() => undefined);
            throw e;
          }
          resumeErrors.delete(config.campaignId);
          return { kind: 'started', campaignId: config.campaignId };
        }),
      'tolvaren.resume': (el) =>
        run(async () => {
          const config = configs.find((c) => c.campaignId === el.getAttribute('data-campaign-id'));
          if (!config) return null;
          await connect(config.sourceAccountId);
          await connect(config.targetAccountId);
          await migration!.start(config);
          resumeErrors.delete(config.campaignId);
          return { kind: 'started', campaignId: config.campaignId };
        }),
      'tolvaren.runNow': (el) =>
        run(async () => {
          const id = el.getAttribute('data-campaign-id') ?? '';
          cyclingHere.add(id);
          api.redraw();
          try {
            await migration!.runNow(id);
          } finally {
            cyclingHere.delete(id);
          }
          return { kind: 'synced', campaignId: id };
        }),
      'tolvaren.stop': (el) =>
        run(async () => {
          const id = el.getAttribute('data-campaign-id') ?? '';
          await migration!.stop(id);
          await migration!.configRemove(id);
          return { kind: 'stopped', campaignId: id };
        }),
      'tolvaren.refresh': () => run(async () => null),
    },
    stop() {
      stopped = true;
      cancelPoll();
    },
  };
};
