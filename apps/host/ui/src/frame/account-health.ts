// The account health summary: per account a connection, a quota and a sync fact with their
// severities, and the overall state. Plain functions and a small store, no document.

export type Severity = 'ok' | 'unknown' | 'warning' | 'error';
const ORDER: readonly Severity[] = ['ok', 'unknown', 'warning', 'error'];

export function worstOf(severities: readonly Severity[]): Severity {
  return severities.reduce<Severity>((w, s) => (ORDER.indexOf(s) > ORDER.indexOf(w) ? s : w), 'ok');
}

export interface HealthFact {
  code: string;
  severity: Severity;
  params?: Readonly<Record<string, number>>;
}

export type ConnectionState = 'ok' | 'auth-error' | 'network-error' | 'unknown';

export interface Quota {
  usedBytes: number;
  limitBytes: number;
}

export interface AccountHealth {
  accountId: string;
  label: string;
  connection: HealthFact;
  quota: HealthFact;
  sync: HealthFact;
  worst: Severity;
}

export interface HealthSummary {
  accounts: AccountHealth[];
  worst: Severity;
  degraded: boolean;
  degradedReason: 'offline' | 'hub-unreachable' | null;
}

/** The connection state for a failed connection's kind. */
export function connectionFromFailure(kind: string): ConnectionState {
  if (kind === 'auth-failed') return 'auth-error';
  if (kind === 'host-unreachable' || kind === 'timeout' || kind === 'tls-certificate-untrusted') return 'network-error';
  return 'unknown';
}

/** The kinds a connection failure may name; a first synchronisation's reasons are these too. */
export const FAILURE_KINDS: readonly string[] = ['auth-failed', 'host-unreachable', 'timeout', 'tls-certificate-untrusted'];

/** The kind named by a connection failure (its `kind` or `code`, else the first kind its text names), else "unknown". */
export function failureKind(error: unknown): string {
  if (typeof error === 'object' && error !== null) {
    for (const member of ['kind', 'code']) {
      const v = (error as Record<string, unknown>)[member];
      if (typeof v === 'string' && FAILURE_KINDS.includes(v)) return v;
    }
  }
  const text = error instanceof Error ? error.message : String(error);
  return FAILURE_KINDS.find((k) => text.includes(k)) ?? 'unknown';
}

export function connectionFact(state: ConnectionState): HealthFact {
  const severity: Severity = state === 'ok' ? 'ok' : state === 'unknown' ? 'unknown' : 'error';
  return { code: `connection.${state}`, severity };
}

export function quotaFact(quota: Quota | null): HealthFact {
  if (!quota || !(quota.limitBytes > 0)) return { code: 'quota.unknown', severity: 'unknown' };
  const ratio = quota.usedBytes / quota.limitBytes;
  const params = { percent: Math.round(ratio * 100) };
  if (ratio >= 0.95) return { code: 'quota.full', severity: 'error', params };
  if (ratio >= 0.8) return { code: 'quota.high', severity: 'warning', params };
  return { code: 'quota.ok', severity: 'ok', params };
}

export const SYNC_LATE_MS = 15 * 60_000;

export function syncFact(lastSyncAt: number | null, now: number): HealthFact {
  if (lastSyncAt === null) return { code: 'sync.unknown', severity: 'unknown' };
  const elapsed = Math.max(0, now - lastSyncAt);
  const params = { minutes: Math.floor(elapsed / 60_000) };
  return elapsed > SYNC_LATE_MS ? { code: 'sync.late', severity: 'warning', params } : { code: 'sync.fresh', severity: 'ok', params };
}

/** The `storage` part of a `mailboxQuota` answer, or null when it has no usable numbers. */
export function readQuota(answer: unknown): Quota | null {
  const storage = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>)['storage'] : undefined;
  if (typeof storage !== 'object' || storage === null) return null;
  const s = storage as Record<string, unknown>;
  const used = s['usedBytes'];
  const limit = s['limitBytes'];
  if (typeof used !== 'number' || typeof limit !== 'number' || !Number.isFinite(used) || !Number.isFinite(limit)) return null;
  return { usedBytes: used, limitBytes: limit };
}

interface Record_ {
  connection: ConnectionState;
  quota: Quota | null;
  lastSyncAt: number | null;
}

export interface AccountHealthStore {
  noteConnection(accountId: string, state: ConnectionState): void;
  /** A sync seen now (a connection or an online report). */
  noteSync(accountId: string): void;
  /** A quota read, or null when the read failed. */
  noteQuota(accountId: string, quota: Quota | null): void;
  /** The summary over `accounts` (id and label, in display order); `online` is the browser's state. */
  summary(accounts: readonly { id: string; label: string }[], online: boolean): HealthSummary;
}

export function createAccountHealthStore(now: () => number = Date.now): AccountHealthStore {
  const records = new Map<string, Record_>();
  const get = (id: string): Record_ => {
    let r = records.get(id);
    if (!r) records.set(id, (r = { connection: 'unknown', quota: null, lastSyncAt: null }));
    return r;
  };
  return {
    noteConnection: (id, state) => void (get(id).connection = state),
    noteSync: (id) => void (get(id).lastSyncAt = now()),
    noteQuota: (id, quota) => void (get(id).quota = quota),
    summary(accounts, online) {
      const at = now();
      const list = accounts.map(({ id, label }): AccountHealth => {
        const r = records.get(id) ?? { connection: 'unknown', quota: null, lastSyncAt: null };
        const facts = { connection: connectionFact(r.connection), quota: quotaFact(r.quota), sync: syncFact(r.lastSyncAt, at) };
        return { accountId: id, label, ...facts, worst: worstOf([facts.connection.severity, facts.quota.severity, facts.sync.severity]) };
      });
      // The frame reports the hub as reachable whenever the browser is online.
      return { accounts: list, worst: worstOf(list.map((a) => a.worst)), degraded: !online, degradedReason: online ? null : 'offline' };
    },
  };
}
