// The settings service: the effective record (stored record, defaults, migrations, then the
// organisation policy), patches written one at a time, and the account registry's persistence.
import type { AgentCall } from '../agent/call';
import { AccountRegistry, PLACEHOLDER_ACCOUNT_ID, type AccountEntry } from './accounts';
import { mergeSettings } from './merge';
import { readStoredRecord } from './migrate';
import { applyPolicy } from './policy';
import { createWriteQueue } from './queue';
import { copyRecord, isGroup, type SettingsPatch, type SettingsRecord } from './record';
import {
  agentAccountRecordStore,
  agentSettingsStore,
  inMemoryAccountRecordStore,
  inMemorySettingsStore,
  readAccountRecords,
  type AccountRecord,
  type AccountRecordStore,
  type SettingsStore,
} from './store';

export interface OrganizationPolicyStatus {
  state: Record<string, unknown>;
  locked: string[];
  appLockRequired: boolean;
}

export interface SettingsServiceOptions {
  settings: SettingsStore;
  accounts: AccountRecordStore;
  /** The installed add-ons, for the policy's list of allowed ones. */
  installedAddons?: () => readonly string[];
  /**
   * An empty account list while accounts are known is read a second time after this pause
   * before every account is taken as gone (default 2000 ms).
   */
  emptyListRecheckMs?: number;
  sleep?: (ms: number) => Promise<void>;
}

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** A patch, or a function that builds it from the stored record when its turn in the queue comes. */
export type SettingsChange = SettingsPatch | ((stored: SettingsRecord) => SettingsPatch);

export class SettingsService {
  private readonly queue = createWriteQueue();
  private readonly registry = new AccountRegistry();
  private readonly listeners = new Set<(effective: SettingsRecord) => void>();
  private readonly accountListeners = new Set<() => void>();

  constructor(private readonly options: SettingsServiceOptions) {}

  /** The effective record. Fails when the store cannot be read. */
  async getSettings(): Promise<SettingsRecord> {
    const { record, changed } = readStoredRecord(await this.options.settings.load());
    if (changed) void this.saveMigrated().catch(() => undefined);
    return this.effective(record);
  }

  /**
   * Queues a patch behind earlier writes and answers the new effective record. A function is
   * given the stored record read in its turn, so a field holding an object (pane sizes, the
   * reading dock) can be changed without losing a write queued before it. Fails with
   * UnsupportedLocaleError for an unknown language, or with the store's failure.
   */
  updateSettings(change: SettingsChange): Promise<SettingsRecord> {
    return this.queue(async () => {
      const { record } = readStoredRecord(await this.options.settings.load());
      const patch = typeof change === 'function' ? change(record) : change;
      const { appLockRequired } = applyPolicy(record, this.installed());
      const merged = mergeSettings(record, appLockRequired ? keepAppLock(patch) : patch);
      await this.options.settings.save(merged);
      const effective = this.effective(merged);
      this.notify(effective);
      return effective;
    });
  }

  /**
   * Hears the new effective record after every saved patch (the frame re-applies the appearance
   * from it). A listener that throws does not stop the others. Answers the removal.
   */
  subscribe(listener: (effective: SettingsRecord) => void): () => void {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  }

  private notify(effective: SettingsRecord): void {
    for (const listener of [...this.listeners]) {
      try {
        listener(copyRecord(effective));
      } catch {
        // A consumer's failure stays with it.
      }
    }
  }

  async getOrganizationPolicyStatus(): Promise<OrganizationPolicyStatus> {
    const { record } = readStoredRecord(await this.options.settings.load());
    const { locked, appLockRequired } = applyPolicy(record, this.installed());
    const organization = record['organization'];
    return { state: isGroup(organization) ? organization : {}, locked, appLockRequired };
  }

  // Migration writes go through the queue and read again there, so they never undo a patch.
  private saveMigrated(): Promise<void> {
    return this.queue(async () => {
      const { record, changed } = readStoredRecord(await this.options.settings.load());
      if (changed) await this.options.settings.save(record);
    });
  }

  private effective(record: SettingsRecord): SettingsRecord {
    return applyPolicy(record, this.installed()).effective;
  }

  private installed(): readonly string[] {
    return this.options.installedAddons?.() ?? [];
  }

  // ---- Accounts ----

  /** Reads the account records into the registry. Fails when the store cannot be read. */
  async loadAccounts(): Promise<void> {
    this.resetRegistry(readAccountRecords(await this.options.accounts.list()));
  }

  /**
   * Reads the records again: accounts that disappeared are removed, the others replaced. An empty
   * answer while accounts are known is confirmed by a second read before it removes them all.
   */
  async reloadAccounts(): Promise<{ added: string[]; removed: string[] }> {
    const before = this.realIds();
    let records = readAccountRecords(await this.options.accounts.list());
    if (records.length === 0 && before.length > 0) {
      await (this.options.sleep ?? defaultSleep)(this.options.emptyListRecheckMs ?? 2000);
      records = readAccountRecords(await this.options.accounts.list());
    }
    this.resetRegistry(records);
    const after = this.realIds();
    return { added: after.filter((id) => !before.includes(id)), removed: before.filter((id) => !after.includes(id)) };
  }

  /** The registered accounts in display order, the placeholder left out. */
  listAccounts(): AccountEntry[] {
    return this.registry.list().filter((e) => e.account.id !== PLACEHOLDER_ACCOUNT_ID);
  }

  /** The registry itself, for the frame (which may file the placeholder there). */
  accountRegistry(): AccountRegistry {
    return this.registry;
  }

  /**
   * Hears every registry change of the page once its record is written (the mail view shows the
   * accounts as they now are). Reads of the records are not changes. Answers the removal.
   */
  onAccountsWritten(listener: () => void): () => void {
    this.accountListeners.add(listener);
    return () => void this.accountListeners.delete(listener);
  }

  // A registry change stands only once its record is written: a failed write puts the registry
  // back as it was, so that what the page shows is what the agent keeps.
  private async change<T>(apply: () => T, write: () => Promise<void>): Promise<T> {
    const before = this.registry.snapshot();
    const result = apply();
    try {
      await write();
    } catch (error) {
      this.registry.restore(before);
      throw error;
    }
    for (const listener of [...this.accountListeners]) {
      try {
        listener();
      } catch {
        // A consumer's failure stays with it.
      }
    }
    return result;
  }

  addAccount(account: AccountEntry['account'], identity?: Record<string, unknown>, options?: Partial<AccountEntry>): Promise<AccountEntry> {
    return this.change(() => this.registry.add(account, identity, options), () => this.persist(account.id));
  }

  replaceAccount(account: AccountEntry['account']): Promise<void> {
    return this.change(() => this.registry.replace(account), () => this.persist(account.id));
  }

  removeAccount(accountId: string): Promise<void> {
    return this.change(
      () => this.registry.remove(accountId),
      async () => {
        if (accountId !== PLACEHOLDER_ACCOUNT_ID) await this.queue(() => this.options.accounts.remove(accountId));
      },
    );
  }

  reorderAccounts(ids: readonly string[]): Promise<void> {
    return this.change(
      () => this.registry.reorder(ids),
      async () => {
        for (const id of this.registry.ids()) await this.persist(id);
      },
    );
  }

  updateAccountIdentity(accountId: string, identity: Record<string, unknown>): Promise<void> {
    return this.change(() => void this.registry.update(accountId, (e) => void Object.assign(e.identity, identity)), () => this.persist(accountId));
  }

  setIncludedInUnifiedInbox(accountId: string, included: boolean): Promise<void> {
    return this.change(() => void this.registry.update(accountId, (e) => void (e.includeInUnifiedInbox = included)), () => this.persist(accountId));
  }

  setSpecialFolderOverride(accountId: string, specialUse: string, path: string): Promise<void> {
    return this.change(() => void this.registry.update(accountId, (e) => void (e.specialFolderOverrides[specialUse] = path)), () => this.persist(accountId));
  }

  clearSpecialFolderOverride(accountId: string, specialUse: string): Promise<void> {
    return this.change(() => void this.registry.update(accountId, (e) => void delete e.specialFolderOverrides[specialUse]), () => this.persist(accountId));
  }

  private persist(accountId: string): Promise<void> {
    if (accountId === PLACEHOLDER_ACCOUNT_ID) return Promise.resolve();
    const record = this.registry.recordOf(accountId);
    return this.queue(() => this.options.accounts.save(record));
  }

  private realIds(): string[] {
    return this.registry.ids().filter((id) => id !== PLACEHOLDER_ACCOUNT_ID);
  }

  private resetRegistry(records: AccountRecord[]): void {
    const placeholder = this.registry.has(PLACEHOLDER_ACCOUNT_ID) ? this.registry.get(PLACEHOLDER_ACCOUNT_ID) : undefined;
    this.registry.resetFrom(records.filter((r) => r.account.id !== PLACEHOLDER_ACCOUNT_ID));
    if (placeholder && !this.registry.has(PLACEHOLDER_ACCOUNT_ID)) {
      this.registry.add(placeholder.account, placeholder.identity, placeholder);
    }
  }
}

// While a lock is required, a patch may not remove it.
function keepAppLock(patch: SettingsPatch): SettingsPatch {
  const security = patch['security'];
  if (!security || !('appLock' in security)) return patch;
  if (security['appLock'] !== undefined && security['appLock'] !== null) return patch;
  const { appLock: _dropped, ...rest } = security;
  return { ...patch, security: rest };
}

/** The service on the agent's stores, or on page memory (defaults) when there is no agent. */
export function createSettingsService(
  call: AgentCall | undefined,
  options: Omit<SettingsServiceOptions, 'settings' | 'accounts'> = {},
): SettingsService {
  return new SettingsService({
    ...options,
    settings: call ? agentSettingsStore(call) : inMemorySettingsStore(),
    accounts: call ? agentAccountRecordStore(call) : inMemoryAccountRecordStore(),
  });
}
