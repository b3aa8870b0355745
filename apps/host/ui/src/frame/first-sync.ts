// An account's first synchronisation as status-bar entries: an activity while it runs, an item
// with a resume action while it retries or has stopped. Plain functions, no document.
import { FAILURE_KINDS } from './account-health';
import type { Texts } from './texts-type';

export interface FirstSyncStatus {
  state: 'running' | 'retrying' | 'stopped' | 'done';
  foldersDone: number;
  foldersTotal: number;
  messagesReceived: number;
  nextRetryAt: string;
  since: string;
  reason: string;
}

const STATES = new Set(['running', 'retrying', 'stopped', 'done']);

/** Reads a status; null when its state is not one of the four. */
export function readFirstSync(value: unknown): FirstSyncStatus | null {
  if (typeof value !== 'object' || value === null) return null;
  const v = value as Record<string, unknown>;
  if (typeof v['state'] !== 'string' || !STATES.has(v['state'])) return null;
  const num = (k: string): number => (typeof v[k] === 'number' && Number.isFinite(v[k]) ? (v[k] as number) : 0);
  const str = (k: string): string => (typeof v[k] === 'string' ? (v[k] as string) : '');
  return {
    state: v['state'] as FirstSyncStatus['state'],
    foldersDone: num('foldersDone'),
    foldersTotal: num('foldersTotal'),
    messagesReceived: num('messagesReceived'),
    nextRetryAt: str('nextRetryAt'),
    since: str('since'),
    reason: FAILURE_KINDS.includes(str('reason')) ? str('reason') : 'unknown',
  };
}

function hhmm(iso: string): string {
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return '--:--';
  return `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
}

/** The text of a status for `account`; empty when done. */
export function firstSyncText(texts: Texts, account: string, s: FirstSyncStatus): string {
  const reason = texts.t(`app.firstSync.reason.${s.reason}`);
  switch (s.state) {
    case 'running':
      return texts.t('app.firstSync.running', { account, done: s.foldersDone, total: s.foldersTotal }) +
        (s.messagesReceived > 0 ? texts.t('app.firstSync.messages', { count: s.messagesReceived }) : '');
    case 'retrying':
      return texts.t('app.firstSync.retrying', { account, reason, time: hhmm(s.nextRetryAt) });
    case 'stopped':
      return texts.t('app.firstSync.stopped', { account, reason, time: hhmm(s.since) });
    case 'done':
      return '';
  }
}
