// Operations on many messages at once: flags and moves sent per account (one batch call each when
// the transport offers it, else one message at a time), the failures counted with their reasons,
// and the report the agent gets of them.
import type { MailTransport, MessageFlags } from '../../agent/mail-types';
import { errorText } from '../../core/errors';

/** A message as the agent knows it. */
export interface Target {
  accountId: string;
  messageId: string;
}

export interface BulkOutcome {
  total: number;
  failed: number;
  reasons: string[];
}

export const NO_REASON = 'refus sans raison donnée';
export const MAX_REASONS = 5;
export const MAX_REASON_LENGTH = 200;

export type BulkPort = Pick<MailTransport, 'setMessageFlags' | 'moveMessage' | 'setMessagesFlags' | 'moveMessages'>;

const refused = (label: string, failed: number, total: number): string => `${label} : ${failed}/${total} refusé(s) par le serveur`;

/** The ids of a batch answer's `failed` list (only those sent). */
function failedOf(answer: unknown, sent: readonly string[]): string[] {
  const list = typeof answer === 'object' && answer !== null ? (answer as Record<string, unknown>)['failed'] : undefined;
  if (!Array.isArray(list)) return [];
  const asked = new Set(sent);
  return list.filter((id): id is string => typeof id === 'string' && asked.has(id));
}

function byAccount(targets: readonly Target[]): Map<string, string[]> {
  const groups = new Map<string, string[]>();
  for (const t of targets) {
    const list = groups.get(t.accountId);
    if (list) list.push(t.messageId);
    else groups.set(t.accountId, [t.messageId]);
  }
  return groups;
}

// One batch call for an account's ids, or (without the batch method) one call per id in sequence.
async function perAccount(
  accountId: string,
  ids: readonly string[],
  label: string,
  batch: ((accountId: string, ids: string[]) => Promise<unknown>) | null,
  single: (accountId: string, id: string) => Promise<unknown>,
): Promise<{ failedIds: string[]; reasons: string[] }> {
  if (batch) {
    try {
      const failedIds = failedOf(await batch(accountId, [...ids]), ids);
      return { failedIds, reasons: failedIds.length ? [refused(label, failedIds.length, ids.length)] : [] };
    } catch (error) {
      return { failedIds: [...ids], reasons: [refused(label, ids.length, ids.length), errorText(error)] };
    }
  }
  const failedIds: string[] = [];
  const reasons: string[] = [];
  for (const id of ids) {
    try {
      await single(accountId, id);
    } catch (error) {
      failedIds.push(id);
      reasons.push(errorText(error));
    }
  }
  return { failedIds, reasons };
}

export interface BulkResult extends BulkOutcome {
  /** The targets that were refused. */
  refused: Target[];
}

async function run(
  targets: readonly Target[],
  label: string,
  batch: ((accountId: string, ids: string[]) => Promise<unknown>) | null,
  single: (accountId: string, id: string) => Promise<unknown>,
): Promise<BulkResult> {
  const results = await Promise.all([...byAccount(targets)].map(async ([accountId, ids]) => ({ accountId, ...(await perAccount(accountId, ids, label, batch, single)) })));
  const refusedTargets = results.flatMap((r) => r.failedIds.map((messageId) => ({ accountId: r.accountId, messageId })));
  return { total: targets.length, failed: refusedTargets.length, reasons: results.flatMap((r) => r.reasons), refused: refusedTargets };
}

/** Sets the same flags on every target: `setMessagesFlags` once per account, else `setMessageFlags` per message. */
export function setFlagsInBulk(port: BulkPort, targets: readonly Target[], flags: MessageFlags): Promise<BulkResult> {
  const batch = port.setMessagesFlags ? (a: string, ids: string[]) => port.setMessagesFlags!(a, ids, flags) : null;
  return run(targets, 'lu/drapeau en lot', batch, (a, id) => port.setMessageFlags(a, id, flags));
}

/** Moves every target to `destFolder` of its account: `moveMessages` once per account, else `moveMessage` per message. */
export function moveInBulk(port: BulkPort, targets: readonly Target[], destFolder: string): Promise<BulkResult> {
  const batch = port.moveMessages ? (a: string, ids: string[]) => port.moveMessages!(a, ids, destFolder) : null;
  return run(targets, 'déplacement en lot', batch, (a, id) => port.moveMessage(a, id, destFolder));
}

/** Joins outcomes of several steps into one. */
export function joinOutcomes(outcomes: readonly BulkOutcome[]): BulkOutcome {
  return outcomes.reduce((a, b) => ({ total: a.total + b.total, failed: a.failed + b.failed, reasons: [...a.reasons, ...b.reasons] }), { total: 0, failed: 0, reasons: [] as string[] });
}

/** The `clientFailure` parameters of an outcome: at most 5 reasons of 200 characters, never none. */
export function failureReport(outcome: BulkOutcome): { total: number; reasons: string[] } {
  const reasons = outcome.reasons.filter((r) => r !== '').slice(0, MAX_REASONS).map((r) => r.slice(0, MAX_REASON_LENGTH));
  return { total: outcome.total, reasons: reasons.length ? reasons : [NO_REASON] };
}
