// The mailbox quota meter: the record as read from `mailboxQuota`, its level and its texts. Pure.
export type Quota =
  | { kind: 'storage'; used: number; limit: number }
  | { kind: 'messages'; used: number; limit: number };

export interface QuotaMeter {
  readonly quota: Quota;
  readonly percent: number;
  readonly level: 'ok' | 'warning' | 'full';
}

const count = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : null);

/** The quota as read, or null when the answer gives no usable limit. */
export function readQuota(raw: unknown): Quota | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, Record<string, unknown> | undefined>;
  const s = r['storage'];
  if (s && typeof s === 'object') {
    const used = count(s['usedBytes']);
    const limit = count(s['limitBytes']);
    if (used !== null && limit !== null && limit > 0) return { kind: 'storage', used, limit };
  }
  const m = r['messages'];
  if (m && typeof m === 'object') {
    const used = count(m['used']);
    const limit = count(m['limit']);
    if (used !== null && limit !== null && limit > 0) return { kind: 'messages', used, limit };
  }
  return null;
}

/** The meter: the percentage (capped at 100) and the level, full from 95 %, warning from 80 %. */
export function quotaMeter(quota: Quota): QuotaMeter {
  const ratio = quota.used / quota.limit;
  const level = ratio >= 0.95 ? 'full' : ratio >= 0.8 ? 'warning' : 'ok';
  return { quota, percent: Math.min(100, Math.round(ratio * 100)), level };
}

const UNITS_FR = ['o', 'Ko', 'Mo', 'Go', 'To'];
const UNITS_EN = ['B', 'KB', 'MB', 'GB', 'TB'];

/** A byte count in steps of 1024 up to terabytes, one decimal below 10 in units above bytes. */
export function formatBytes(bytes: number, locale = 'fr'): string {
  const UNITS = locale.startsWith('fr') ? UNITS_FR : UNITS_EN;
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  const digits = unit > 0 && value < 10 ? 1 : 0;
  const text = new Intl.NumberFormat(locale, { minimumFractionDigits: digits, maximumFractionDigits: digits }).format(unit === 0 ? Math.round(value) : value);
  return `${text} ${UNITS[unit]}`;
}
