// Migration campaigns as the section shows them: the view record of each campaign from its
// configuration and status, its health, and when the statuses are read again. Plain functions.
import type { MigrationConfig } from '../../agent/adapters/services';

export const VOLETS = ['mail', 'calendar', 'contacts'] as const;
export type Volet = (typeof VOLETS)[number];
export type Health = 'ok' | 'partial' | 'error' | 'never-run';
export const CYCLING_POLL_MS = 5_000;
export const AFTER_NEXT_PASS_MS = 30_000;

export interface VoletRow {
  volet: Volet;
  status: string;
  copied: number;
  updated: number;
  failed: number;
  notCopied: number;
  errorName?: string;
  copiedTotal: number;
}

export interface CampaignView {
  campaignId: string;
  sourceAccountId: string;
  targetAccountId: string;
  running: boolean;
  health: Health;
  lastCycleAt?: string;
  lastErrorName: string | null;
  resumeErrorName?: string;
  intervalMinutes?: number;
  nextCycleAt?: string;
  cycling: boolean;
  rows: VoletRow[];
  calendarOrContactsSkipped: boolean;
}

export interface LastAction {
  kind: 'started' | 'synced' | 'stopped' | 'error';
  campaignId?: string;
  errorName?: string;
}

export function campaignId(sourceAccountId: string, targetAccountId: string): string {
  return `tolvaren:${sourceAccountId}->${targetAccountId}`;
}

/** The name of a thrown error, else "Error". */
export function errorName(error: unknown): string {
  const name = typeof error === 'object' && error !== null ? (error as { name?: unknown }).name : undefined;
  return typeof name === 'string' && name !== '' ? name : 'Error';
}

const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const rec = (v: unknown): Record<string, unknown> => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {});

/** A status read failure gives a stopped campaign carrying the error's name. */
export function failedStatus(error: unknown): Record<string, unknown> {
  return { running: false, lastErrorName: errorName(error), history: [] };
}

export function campaignView(config: MigrationConfig, status: unknown, extra: { resumeErrorName?: string; cyclingHere: boolean }): CampaignView {
  const s = rec(status);
  const history = Array.isArray(s['history']) ? s['history'].map(rec) : [];
  const last = history[history.length - 1];
  const lastVolets = Array.isArray(last?.['volets']) ? (last!['volets'] as unknown[]).map(rec) : [];
  const rows: VoletRow[] = VOLETS.map((volet) => {
    const part = lastVolets.find((v) => v['volet'] === volet);
    const total = history.reduce((sum, pass) => {
      const parts = Array.isArray(pass['volets']) ? (pass['volets'] as unknown[]).map(rec) : [];
      return sum + num(parts.find((v) => v['volet'] === volet)?.['copied']);
    }, 0);
    const row: VoletRow = {
      volet,
      status: typeof part?.['status'] === 'string' ? (part['status'] as string) : 'skipped',
      copied: num(part?.['copied']),
      updated: num(part?.['updated']),
      failed: num(part?.['failed']),
      notCopied: num(part?.['notCopied']),
      copiedTotal: total,
    };
    if (typeof part?.['errorName'] === 'string') row.errorName = part['errorName'] as string;
    return row;
  });
  const lastErrorName = typeof s['lastErrorName'] === 'string' && s['lastErrorName'] !== '' ? (s['lastErrorName'] as string) : null;
  const health: Health = lastErrorName !== null || (last && rows.some((r) => r.status === 'error'))
    ? 'error'
    : last && rows.some((r) => r.status === 'partial' || r.failed > 0)
      ? 'partial'
      : last
        ? 'ok'
        : 'never-run';
  const running = s['running'] === true;
  const view: CampaignView = {
    ...config,
    running,
    health,
    lastErrorName,
    cycling: extra.cyclingHere || s['cycling'] === true,
    rows,
    calendarOrContactsSkipped: last !== undefined && rows.some((r) => r.volet !== 'mail' && r.status === 'skipped'),
  };
  if (typeof last?.['finishedAt'] === 'string') view.lastCycleAt = last['finishedAt'] as string;
  if (extra.resumeErrorName) view.resumeErrorName = extra.resumeErrorName;
  if (running && typeof s['intervalMinutes'] === 'number') view.intervalMinutes = s['intervalMinutes'] as number;
  if (running && typeof s['nextCycleAt'] === 'string') view.nextCycleAt = s['nextCycleAt'] as string;
  return view;
}

/** When to read the statuses again: 5 s while a pass runs, 30 s after a next pass; null for none. */
export function pollDelay(views: readonly CampaignView[], now: number): number | null {
  let delay: number | null = null;
  const take = (ms: number) => (delay = delay === null ? ms : Math.min(delay, ms));
  for (const v of views) {
    if (v.cycling) take(CYCLING_POLL_MS);
    const next = v.nextCycleAt ? Date.parse(v.nextCycleAt) : Number.NaN;
    if (!Number.isNaN(next)) take(Math.max(0, next - now) + AFTER_NEXT_PASS_MS);
  }
  return delay;
}
