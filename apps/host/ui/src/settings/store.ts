// Where the settings record and the account records live: the agent, or page memory without one.
import type { AgentCall } from '../agent/call';
import { copyRecord, defaultSettings, isGroup } from './record';

export interface SettingsStore {
  load(): Promise<unknown>;
  save(record: unknown): Promise<void>;
}

export function agentSettingsStore(call: AgentCall): SettingsStore {
  return {
    load: () => call('getSettings', {}),
    save: async (settings) => void (await call('saveSettings', { settings })),
  };
}

export function inMemorySettingsStore(initial: unknown = defaultSettings()): SettingsStore {
  let record = copyRecord(initial);
  return {
    load: async () => copyRecord(record),
    save: async (next) => void (record = copyRecord(next)),
  };
}

/** An account record as stored: the entry and its position. */
export interface AccountRecord {
  account: { id: string; [field: string]: unknown };
  identity: Record<string, unknown>;
  includeInUnifiedInbox: boolean;
  specialFolderOverrides: Record<string, string>;
  order: number;
  rules?: unknown;
  [field: string]: unknown;
}

export interface AccountRecordStore {
  list(): Promise<unknown>;
  save(record: AccountRecord): Promise<void>;
  remove(accountId: string): Promise<void>;
}

export function agentAccountRecordStore(call: AgentCall): AccountRecordStore {
  return {
    list: () => call('listAccountRecords', {}),
    save: async (record) => void (await call('saveAccountRecord', { record })),
    remove: async (accountId) => void (await call('removeAccountRecord', { accountId })),
  };
}

/** Page memory keyed by account id; a record saved without rules keeps the stored rules. */
export function inMemoryAccountRecordStore(): AccountRecordStore {
  const records = new Map<string, AccountRecord>();
  return {
    list: async () => [...records.values()].map((r) => copyRecord(r)),
    save: async (record) => {
      const before = records.get(record.account.id);
      const next = copyRecord(record);
      if (!('rules' in next) && before && 'rules' in before) next.rules = before.rules;
      records.set(record.account.id, next);
    },
    remove: async (accountId) => void records.delete(accountId),
  };
}

/** The records of an answer, in their order; malformed entries are dropped. */
export function readAccountRecords(answer: unknown): AccountRecord[] {
  if (!Array.isArray(answer)) return [];
  const out: AccountRecord[] = [];
  for (const r of answer) {
    if (!isGroup(r) || !isGroup(r['account']) || typeof r['account']['id'] !== 'string' || r['account']['id'] === '') continue;
    out.push({
      ...r,
      account: r['account'] as AccountRecord['account'],
      identity: isGroup(r['identity']) ? r['identity'] : {},
      includeInUnifiedInbox: r['includeInUnifiedInbox'] !== false,
      specialFolderOverrides: isGroup(r['specialFolderOverrides']) ? (r['specialFolderOverrides'] as Record<string, string>) : {},
      order: typeof r['order'] === 'number' && Number.isFinite(r['order']) ? r['order'] : out.length,
    });
  }
  // A stable sort: records with the same position keep the agent's order.
  return out.map((r, i) => [r, i] as const).sort((a, b) => a[0].order - b[0].order || a[1] - b[1]).map(([r]) => r);
}
