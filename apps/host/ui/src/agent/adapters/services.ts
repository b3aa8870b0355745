// The agent-backed services that are offered only with an agent: each operation is one agent
// call. Without an agent a service is absent (undefined), except the assistant transport, whose
// completion then fails with FennrickTransportNotImplementedError.
import type { AgentCall } from '../call';
import { readLocalAppPairing } from '../normalise';
import { agentScheduledTaskStore, agentTemplateStore, type RecordStore, type ScheduledTaskStore, type TemplateStore } from './compose-stores';

type Rec = Record<string, unknown>;

function isRecord(v: unknown): v is Rec {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function asList(v: unknown): unknown[] {
  return Array.isArray(v) ? v : [];
}

/** The vacation responder of one account: {ok true, responder, unsupported} or {ok false, reason}. */
export interface VacationResponderService {
  get(accountId: string): Promise<unknown>;
  set(accountId: string, responder: unknown): Promise<unknown>;
}

export interface GrantProposalService {
  list(): Promise<unknown[]>;
  decline(addonId: string, permission: string): Promise<void>;
}

export interface MigrationConfig {
  campaignId: string;
  sourceAccountId: string;
  targetAccountId: string;
}

export interface MigrationService {
  start(config: MigrationConfig): Promise<void>;
  runNow(campaignId: string): Promise<void>;
  status(campaignId: string): Promise<unknown>;
  stop(campaignId: string): Promise<void>;
  configList(): Promise<MigrationConfig[]>;
  configSave(config: MigrationConfig): Promise<void>;
  configRemove(campaignId: string): Promise<void>;
}

/** The rules of one account (the account is fixed when the service is made); `remove` takes a rule id. */
export type AccountRulesService = RecordStore;

export interface NetFetchOptions {
  method?: string;
  headers?: Record<string, string>;
  body?: unknown;
}

export interface NetFetchAnswer {
  status: number;
  ok: boolean;
  json: unknown;
}

export interface LocalAppService {
  /** False only when the agent says the local application is unreachable; a failed call counts as reachable. */
  responds(): Promise<boolean>;
  /** The pairing on the loopback address with a token, else null (failures included). */
  pairing(): Promise<{ baseUrl: string; token: string } | null>;
}

export class FennrickTransportNotImplementedError extends Error {
  override readonly name = 'FennrickTransportNotImplementedError';
  constructor() {
    super("Aucun adaptateur Fennrick n'est branché sur cette plateforme — un adaptateur réseau réel doit fournir un FennrickTransport.");
  }
}

/** The assistant's transport; both operations need the assistant's secret reference from the settings. */
export interface AssistantTransport {
  complete(configSecretRef: string | null | undefined, request: unknown): Promise<unknown>;
  deposit(configSecretRef: string | null | undefined, body: unknown): Promise<void>;
}

export interface AgentServices {
  vacationResponder: VacationResponderService;
  grantProposals: GrantProposalService;
  migration: MigrationService;
  /** Removes cached bodies older than `keepDays`; answers {messages, freedBytes}. */
  cleanOfflineCache(keepDays: number): Promise<{ messages: number; freedBytes: number }>;
  accountRules(accountId: string): AccountRulesService;
  netFetchJson(url: string, options?: NetFetchOptions, manifest?: unknown): Promise<NetFetchAnswer>;
  localApp: LocalAppService;
  templates: TemplateStore;
  scheduledTasks: ScheduledTaskStore;
}

const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

function configsOf(answer: unknown): MigrationConfig[] {
  const out: MigrationConfig[] = [];
  for (const c of asList(answer)) {
    if (!isRecord(c)) continue;
    const { campaignId, sourceAccountId, targetAccountId } = c;
    if (typeof campaignId === 'string' && typeof sourceAccountId === 'string' && typeof targetAccountId === 'string') {
      out.push({ campaignId, sourceAccountId, targetAccountId });
    }
  }
  return out;
}

/** The services, or undefined without an agent (they are then not offered). */
export function createAgentServices(call: AgentCall | undefined): AgentServices | undefined {
  if (!call) return undefined;
  const none = async (method: string, params: Rec): Promise<void> => void (await call(method, params));
  return {
    vacationResponder: {
      get: (accountId) => call('getVacationResponder', { accountId }),
      set: (accountId, responder) => call('setVacationResponder', { accountId, responder }),
    },
    grantProposals: {
      list: async () => asList(await call('addonGrantProposals', {})),
      decline: (addonId, permission) => none('addonGrantProposalDecline', { addonId, permission }),
    },
    migration: {
      start: (c) => none('tolvarenStart', { campaignId: c.campaignId, sourceAccountId: c.sourceAccountId, targetAccountId: c.targetAccountId }),
      runNow: (campaignId) => none('tolvarenRunNow', { campaignId }),
      status: (campaignId) => call('tolvarenStatus', { campaignId }),
      stop: (campaignId) => none('tolvarenStop', { campaignId }),
      configList: async () => configsOf(await call('tolvarenConfigList', {})),
      configSave: (c) => none('tolvarenConfigSave', { campaignId: c.campaignId, sourceAccountId: c.sourceAccountId, targetAccountId: c.targetAccountId }),
      configRemove: (campaignId) => none('tolvarenConfigRemove', { campaignId }),
    },
    async cleanOfflineCache(keepDays) {
      const answer = await call('cleanOfflineCache', { keepDays });
      return isRecord(answer) ? { messages: num(answer['messages']), freedBytes: num(answer['freedBytes']) } : { messages: 0, freedBytes: 0 };
    },
    accountRules: (accountId) => ({
      list: async () => asList(await call('listRules', { accountId })),
      save: (rule) => none('saveRule', { accountId, rule }),
      remove: (ruleId) => none('removeRule', { accountId, ruleId }),
    }),
    async netFetchJson(url, options = {}, manifest) {
      const params: Rec = { url };
      if (options.method !== undefined) params['method'] = options.method;
      if (options.headers !== undefined) params['headers'] = options.headers;
      if (options.body !== undefined) params['body'] = options.body;
      if (manifest !== undefined) params['manifest'] = manifest;
      const answer = await call('netFetchJson', params);
      const a = isRecord(answer) ? answer : {};
      return { status: num(a['status']), ok: a['ok'] === true, json: a['json'] ?? null };
    },
    localApp: {
      responds: () => call('dovrettoResponds', {}).then((answer) => answer !== false, () => true),
      pairing: () => call('dovrettoPairing', {}).then(readLocalAppPairing, () => null),
    },
    templates: agentTemplateStore(call),
    scheduledTasks: agentScheduledTaskStore(call),
  };
}

/** The assistant transport: through the agent when there is one, else one that always refuses. */
export function createAssistantTransport(call: AgentCall | undefined): AssistantTransport {
  const ref = (r: string | null | undefined): string => {
    if (!call || typeof r !== 'string' || r === '') throw new FennrickTransportNotImplementedError();
    return r;
  };
  return {
    async complete(configSecretRef, request) {
      const answer = await call!('fennrickComplete', { configSecretRef: ref(configSecretRef), request });
      return isRecord(answer) ? answer['output'] : undefined;
    },
    async deposit(configSecretRef, body) {
      await call!('fennrickDeposit', { configSecretRef: ref(configSecretRef), body });
    },
  };
}
