// The account registry that the settings service persists: entries in display order and the
// default sending account. Account validation belongs to the accounts area.
import { copyRecord } from './record';
import type { AccountRecord } from './store';

export const PLACEHOLDER_ACCOUNT_ID = 'demo';

const COLOURS = ['#3b6fd6', '#3d9a57', '#c37c1c', '#d64541', '#8b57c7', '#1f8f8f'] as const;

export interface AccountEntry {
  account: { id: string; type?: unknown; [field: string]: unknown };
  identity: Record<string, unknown> & { color: string };
  includeInUnifiedInbox: boolean;
  specialFolderOverrides: Record<string, string>;
}

export class DuplicateAccountError extends Error {
  override readonly name = 'DuplicateAccountError';
  constructor(id: string) {
    super(`Un compte avec l'identifiant "${id}" existe déjà.`);
  }
}

export class UnknownAccountError extends Error {
  override readonly name = 'UnknownAccountError';
  constructor(id: string) {
    super(`Compte inconnu : "${id}".`);
  }
}

export class AccountTypeChangeError extends Error {
  override readonly name = 'AccountTypeChangeError';
  constructor(id: string) {
    super(`Le compte "${id}" ne peut pas changer de type.`);
  }
}

export class InvalidAccountOrderError extends Error {
  override readonly name = 'InvalidAccountOrderError';
  constructor() {
    super('Le nouvel ordre doit contenir exactement les comptes déjà enregistrés, sans doublon ni omission.');
  }
}

export class NoSendAccountError extends Error {
  override readonly name = 'NoSendAccountError';
  constructor() {
    super("Aucun compte d'envoi disponible : ajoutez au moins un compte.");
  }
}

/** The registry's whole state, to put back when a change could not be written. */
export interface RegistrySnapshot {
  readonly entries: readonly AccountEntry[];
  readonly defaultSend: string | null;
}

export class AccountRegistry {
  private entries: AccountEntry[] = [];
  private defaultSend: string | null = null;

  snapshot(): RegistrySnapshot {
    return { entries: this.entries.map((e) => copyRecord(e)), defaultSend: this.defaultSend };
  }

  restore(snapshot: RegistrySnapshot): void {
    this.entries = snapshot.entries.map((e) => copyRecord(e));
    this.defaultSend = snapshot.defaultSend;
  }

  list(): AccountEntry[] {
    return this.entries.map((e) => copyRecord(e));
  }

  ids(): string[] {
    return this.entries.map((e) => e.account.id);
  }

  get(id: string): AccountEntry {
    const e = this.entries.find((x) => x.account.id === id);
    if (!e) throw new UnknownAccountError(id);
    return copyRecord(e);
  }

  has(id: string): boolean {
    return this.entries.some((x) => x.account.id === id);
  }

  add(account: AccountEntry['account'], identity: Record<string, unknown> = {}, options: Partial<AccountEntry> = {}): AccountEntry {
    if (this.has(account.id)) throw new DuplicateAccountError(account.id);
    const color = typeof identity['color'] === 'string' ? identity['color'] : COLOURS[this.entries.length % COLOURS.length]!;
    const entry: AccountEntry = {
      account: copyRecord(account),
      identity: { ...copyRecord(identity), color },
      includeInUnifiedInbox: options.includeInUnifiedInbox !== false,
      specialFolderOverrides: copyRecord(options.specialFolderOverrides ?? {}),
    };
    this.entries.push(entry);
    this.defaultSend ??= account.id;
    return copyRecord(entry);
  }

  replace(account: AccountEntry['account']): void {
    const e = this.entries.find((x) => x.account.id === account.id);
    if (!e) throw new UnknownAccountError(account.id);
    if (e.account.type !== account.type) throw new AccountTypeChangeError(account.id);
    e.account = copyRecord(account);
  }

  remove(id: string): void {
    if (!this.has(id)) throw new UnknownAccountError(id);
    this.entries = this.entries.filter((e) => e.account.id !== id);
    if (this.defaultSend === id) this.defaultSend = this.entries[0]?.account.id ?? null;
  }

  reorder(ids: readonly string[]): void {
    const current = new Set(this.ids());
    if (ids.length !== current.size || new Set(ids).size !== ids.length || ids.some((id) => !current.has(id))) {
      throw new InvalidAccountOrderError();
    }
    this.entries = ids.map((id) => this.entries.find((e) => e.account.id === id)!);
  }

  update(id: string, change: (entry: AccountEntry) => void): AccountEntry {
    const e = this.entries.find((x) => x.account.id === id);
    if (!e) throw new UnknownAccountError(id);
    change(e);
    return copyRecord(e);
  }

  defaultSendAccount(): string {
    if (this.defaultSend === null) throw new NoSendAccountError();
    return this.defaultSend;
  }

  setDefaultSendAccount(id: string): void {
    if (!this.has(id)) throw new UnknownAccountError(id);
    this.defaultSend = id;
  }

  /** Replaces every entry by the records, keeping the default sending account when it remains. */
  resetFrom(records: readonly AccountRecord[]): void {
    const keep = this.defaultSend;
    this.entries = [];
    this.defaultSend = null;
    for (const r of records) {
      if (this.has(r.account.id)) continue;
      this.add(r.account, r.identity, { includeInUnifiedInbox: r.includeInUnifiedInbox, specialFolderOverrides: r.specialFolderOverrides });
    }
    if (keep !== null && this.has(keep)) this.defaultSend = keep;
  }

  recordOf(id: string): AccountRecord {
    const order = this.entries.findIndex((e) => e.account.id === id);
    if (order < 0) throw new UnknownAccountError(id);
    const e = this.entries[order]!;
    return {
      account: copyRecord(e.account),
      identity: copyRecord(e.identity),
      includeInUnifiedInbox: e.includeInUnifiedInbox,
      specialFolderOverrides: copyRecord(e.specialFolderOverrides),
      order,
    };
  }
}
