// Moving and copying the open message's row to another folder of its account. A move goes
// through the screen's own row move (hidden at once, undoable) and is remembered among the recent
// moves; a copy copies every member, noting first which messages with the same Message-ID the
// destination already held, so that its undo removes only the copies it made.
import type { ActionTable } from '../../core/contract';
import type { FolderRecord, MailTransport } from '../../agent/mail-types';
import { folderRights, moveTargets, specialNameKeys, type RecentMove } from '../actions/folders';
import { emptyBatch, idsUnder, type UndoBatch } from '../actions/undo';
import { createOpenState, openKey } from './open-state';

export interface OpenRow {
  accountId: string;
  messageId: string;
  rowId: string;
  /** The folder the open message lies in. */
  folder: string;
}

export interface RowMember {
  accountId: string;
  id: string;
  /** The Message-ID header. */
  messageId?: string | undefined;
  folder: string;
}

export interface MoveCopyDeps {
  folders(accountId: string): Promise<readonly FolderRecord[]>;
  rememberMove(move: RecentMove): Promise<unknown>;
  moveRow(rowId: string, path: string): Promise<void>;
  members(rowId: string): readonly RowMember[];
  /** Null when the account's transport cannot copy. */
  transport(accountId: string): (Pick<MailTransport, 'listMessages'> & { copyMessage: NonNullable<MailTransport['copyMessage']> }) | null;
  offerUndo(batch: UndoBatch): void;
  refresh(): void;
}

export interface MoveTarget {
  path: string;
  /** The path's segments joined for reading ("Projets › 2026"). */
  label: string;
  /** A special folder's name in the page's language, shown in place of the label. */
  labelKey?: string;
}

export interface MoveCopyState {
  open: OpenRow | null;
  /** The folders offered, null until read. */
  targets: readonly MoveTarget[] | null;
  canMove: boolean;
  canCopy: boolean;
  pending: 'move' | 'copy' | null;
  error: 'readingPane.moveTo.error' | 'readingPane.copyTo.error' | null;
  /** The destination once a copy is done. */
  copied: MoveTarget | null;
  /** The folder chosen in the form, kept across redraws. */
  chosen: string | null;
}

export interface MoveCopyController {
  actions: ActionTable;
  getModel(): MoveCopyState;
  subscribe(listener: () => void): () => void;
  follow(open: OpenRow | null): void;
  /** The folder chosen in the form (before either button is pressed). */
  choose(path: string): void;
  settled(): Promise<void>;
}

const fresh = (open: OpenRow | null): MoveCopyState => ({ open, targets: null, canMove: false, canCopy: false, pending: null, error: null, copied: null, chosen: null });

function label(folder: FolderRecord): string {
  if (!folder.delimiter || !folder.path.includes(folder.delimiter)) return folder.name || folder.path;
  return folder.path.split(folder.delimiter).filter((p) => p !== '').join(' › ');
}

/** The folders a message of `from` may go to, labelled. */
export function offeredTargets(folders: readonly FolderRecord[], from: string): MoveTarget[] {
  const keys = specialNameKeys(folders);
  return moveTargets(folders, from).map((f) => {
    const key = keys.get(f.path);
    return key ? { path: f.path, label: label(f), labelKey: key } : { path: f.path, label: label(f) };
  });
}

/** The recent moves of an account that are offered now, newest first. */
export function recentTargets(recent: readonly RecentMove[], accountId: string, targets: readonly MoveTarget[]): MoveTarget[] {
  return recent.flatMap((r) => {
    const t = r.accountId === accountId ? targets.find((x) => x.path === r.path) : undefined;
    return t ? [t] : [];
  });
}

export function createMoveCopyController(deps: MoveCopyDeps): MoveCopyController {
  const s = createOpenState(fresh(null));

  const load = (open: OpenRow): void =>
    s.run(async (still) => {
      const folders = await deps.folders(open.accountId);
      if (!still()) return;
      const own = folders.find((f) => f.path === open.folder);
      const targets = offeredTargets(folders, open.folder);
      s.set({ targets, canMove: folderRights(own).canDelete && targets.length > 0, canCopy: targets.length > 0 && deps.transport(open.accountId) !== null });
    });

  const destination = (field: unknown): MoveTarget | null => {
    const path = typeof field === 'string' ? field : '';
    return s.get().targets?.find((t) => t.path === path) ?? null;
  };

  const copy = (open: OpenRow, to: MoveTarget): void =>
    s.run(async (still) => {
      const port = deps.transport(open.accountId)!;
      const batch = emptyBatch('copy');
      let failed = false;
      for (const m of deps.members(open.rowId)) {
        const present = m.messageId ? await idsUnder(port, m.accountId, to.path, m.messageId).catch(() => []) : [];
        try {
          await port.copyMessage(m.accountId, m.id, to.path);
          if (m.messageId) batch.copies.push({ accountId: m.accountId, messageId: m.messageId, from: m.folder, to: to.path, present });
        } catch {
          failed = true;
        }
      }
      // What was copied can be taken back even when another member failed.
      deps.offerUndo(batch);
      deps.refresh();
      if (still()) s.set({ pending: null, error: failed ? 'readingPane.copyTo.error' : null, copied: failed ? null : to });
    });

  const actions: ActionTable = {
    'message.moveTo': (el) => {
      const { open, pending, canMove } = s.get();
      const to = destination(el.getFormFieldValue('destFolder'));
      if (!open || pending || !canMove || !to) return;
      s.set({ pending: 'move', error: null, copied: null, chosen: to.path });
      void deps.rememberMove({ accountId: open.accountId, path: to.path }).catch(() => undefined);
      s.run(async (still) => {
        try {
          await deps.moveRow(open.rowId, to.path);
          if (still()) s.set({ pending: null });
        } catch {
          if (still()) s.set({ pending: null, error: 'readingPane.moveTo.error' });
        }
      });
    },
    'message.copyTo': (el) => {
      const { open, pending, canCopy } = s.get();
      const to = destination(el.getFormFieldValue('destFolder'));
      if (!open || pending || !canCopy || !to) return;
      s.set({ pending: 'copy', error: null, copied: null, chosen: to.path });
      copy(open, to);
    },
  };

  return {
    actions,
    getModel: s.get,
    subscribe: s.subscribe,
    follow(open) {
      if (s.follow(open ? `${openKey(open)}\u0000${open.rowId}` : null, () => fresh(open)) && open) load(open);
    },
    choose(path) {
      if (s.get().targets?.some((t) => t.path === path)) s.set({ chosen: path });
    },
    settled: s.settled,
  };
}
