// Undo batches: what an operation moved, copied or changed, kept by Message-ID (the agent's ids
// change when a message moves), and the undo that finds each message again and puts it back.
import type { MailTransport, MessageSummary } from '../../agent/mail-types';

export type UndoKind = 'trash' | 'archive' | 'junk' | 'notJunk' | 'move' | 'copy' | 'quickStep';

/** A move or a copy, with the ids the destination already held under that Message-ID beforehand. */
export interface UndoTransfer {
  accountId: string;
  messageId: string;
  from: string;
  to: string;
  present: readonly string[];
}

/** The state a message had before an operation changed it, in the folder it is in once undone. */
export interface UndoState {
  accountId: string;
  messageId: string;
  folder: string;
  seen?: boolean;
  flagged?: boolean;
  tags?: readonly string[];
}

export interface UndoBatch {
  kind: UndoKind;
  moves: UndoTransfer[];
  copies: UndoTransfer[];
  states: UndoState[];
  /** Pin states to restore by list id, or none. */
  pins: { id: string; pinned: boolean }[];
}

export const UNDO_ATTEMPTS = 5;
export const UNDO_RETRY_MS = 1_000;
export const UNDO_OFFER_MS = 10_000;

export function emptyBatch(kind: UndoKind): UndoBatch {
  return { kind, moves: [], copies: [], states: [], pins: [] };
}

export function batchHasContent(batch: UndoBatch): boolean {
  return batch.moves.length + batch.copies.length + batch.states.length + batch.pins.length > 0;
}

/** The count the offer shows: the moves, the copies, or the distinct messages a quick step touched. */
export function batchCount(batch: UndoBatch): number {
  if (batch.kind === 'quickStep') return new Set([...batch.moves, ...batch.copies, ...batch.states].map((x) => `${x.accountId}\u0000${x.messageId}`)).size;
  return batch.kind === 'copy' ? batch.copies.length : batch.moves.length;
}

export type UndoPort = Pick<MailTransport, 'listMessages' | 'moveMessage' | 'setMessageFlags' | 'deleteMessage'>;

export interface UndoDeps {
  port: UndoPort;
  sleep?: (ms: number) => Promise<void>;
  /** Writes the pin states back (one settings write). */
  restorePins?: (pins: readonly { id: string; pinned: boolean }[]) => Promise<void>;
}

/** The ids an account's folder holds under a Message-ID (for a move or copy about to run). */
export async function idsUnder(port: Pick<MailTransport, 'listMessages'>, accountId: string, folder: string, messageId: string): Promise<string[]> {
  const found = await port.listMessages(accountId, folder, { messageId });
  return found.filter((m) => m.messageId === undefined || m.messageId === messageId).map((m) => m.id);
}

async function attempt(step: () => Promise<boolean>, sleep: (ms: number) => Promise<void>): Promise<boolean> {
  for (let i = 0; i < UNDO_ATTEMPTS; i++) {
    if (i > 0) await sleep(UNDO_RETRY_MS);
    try {
      if (await step()) return true;
    } catch {
      // Tried again after the pause.
    }
  }
  return false;
}

export interface UndoResult {
  movesFailed: boolean;
  statesFailed: boolean;
}

/**
 * Undoes a batch: moves back (the first match in the destination that was not there before and is
 * not moved back yet), restores read, flag and tag states, the pins, and removes the copies made
 * while the original is still in its folder. Each lookup and its change is tried 5 times, 1 s apart.
 */
export async function runUndo(batch: UndoBatch, deps: UndoDeps): Promise<UndoResult> {
  const sleep = deps.sleep ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));
  const { port } = deps;
  const lookup = async (accountId: string, folder: string, messageId: string): Promise<MessageSummary[]> =>
    (await port.listMessages(accountId, folder, { messageId })).filter((m) => m.messageId === undefined || m.messageId === messageId);
  let movesFailed = false;
  let statesFailed = false;
  const movedBack = new Set<string>();
  for (const move of batch.moves) {
    const ok = await attempt(async () => {
      const match = (await lookup(move.accountId, move.to, move.messageId)).find((m) => !move.present.includes(m.id) && !movedBack.has(`${move.accountId}\u0000${move.to}\u0000${m.id}`));
      if (!match) return false;
      await port.moveMessage(move.accountId, match.id, move.from);
      movedBack.add(`${move.accountId}\u0000${move.to}\u0000${match.id}`);
      return true;
    }, sleep);
    if (!ok) movesFailed = true;
  }
  for (const state of batch.states) {
    const ok = await attempt(async () => {
      const match = (await lookup(state.accountId, state.folder, state.messageId))[0];
      if (!match) return false;
      const flags: { seen?: boolean; flagged?: boolean; tags?: Record<string, boolean> } = {};
      if (state.seen !== undefined) flags.seen = state.seen;
      if (state.flagged !== undefined) flags.flagged = state.flagged;
      if (state.tags) {
        const was = new Set(state.tags.map((t) => t.toLowerCase()));
        const now = new Set((match.tags ?? []).map((t) => t.toLowerCase()));
        const tags: Record<string, boolean> = {};
        for (const t of state.tags) if (!now.has(t.toLowerCase())) tags[t] = true;
        for (const t of match.tags ?? []) if (!was.has(t.toLowerCase())) tags[t] = false;
        if (Object.keys(tags).length) flags.tags = tags;
      }
      await port.setMessageFlags(state.accountId, match.id, flags);
      return true;
    }, sleep);
    if (!ok) statesFailed = true;
  }
  if (batch.pins.length && deps.restorePins) {
    try {
      await deps.restorePins(batch.pins);
    } catch {
      statesFailed = true;
    }
  }
  for (const copy of batch.copies) {
    const ok = await attempt(async () => {
      if (!(await lookup(copy.accountId, copy.from, copy.messageId)).length) return true;
      for (const m of await lookup(copy.accountId, copy.to, copy.messageId)) if (!copy.present.includes(m.id)) await port.deleteMessage(copy.accountId, m.id);
      return true;
    }, sleep);
    if (!ok) movesFailed = true;
  }
  return { movesFailed, statesFailed };
}
