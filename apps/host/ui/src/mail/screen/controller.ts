// The mail screen's list commands: operations on a row and on the checked rows (flags, tags,
// moves, archive, junk, delete), their undo, the delete confirmations, mark all read, check mail,
// work offline and the context menu. It reads the listing from the mailbox controller, hands the
// list its decorations and reloads after each operation. It never touches the document.
import type { AgentCall } from '../../agent/call';
import type { FolderRecord, MailTransport, MessageFlags } from '../../agent/mail-types';
import type { ActionTable, ElementRef } from '../../core/contract';
import { createModelStore } from '../../core/store';
import type { SettingsRecord } from '../../settings/record';
import { archiveRoot, archiveTarget, createArchiveFolders, readArchiveLayout } from '../actions/archive';
import { failureReport, joinOutcomes, moveInBulk, setFlagsInBulk, type BulkOutcome, type Target } from '../actions/bulk';
import { folderRights, junkOperation, moveTargets, pathOf, readRecentMoves, specialNameKeys, withRecentMove, type RecentMove } from '../actions/folders';
import { UNDO_OFFER_MS, batchCount, batchHasContent, emptyBatch, idsUnder, runUndo, type UndoBatch, type UndoKind } from '../actions/undo';
import { emptyJunkModel, readJunkModel, trainJunkModel, unifiedId, type MessageListItem } from '../list';
import type { ListController, ListSettingsPort } from '../list-controller';
import type { ContextMenuModel, DeleteConfirmation, UndoOffer } from '../list-view/model';
import type { MailboxController } from '../mailbox-controller';
import { BUILT_IN_LABELS, readCustomTags } from '../tags';
import type { Listed } from './loading';
import type { ReadingPanePart } from './slots';

export interface ScreenControllerDeps {
  mailbox: MailboxController;
  list: ListController;
  transportOf(accountId: string): MailTransport;
  /** For the failure reports (`clientFailure`). */
  call?: AgentCall | undefined;
  settings?: ListSettingsPort | null;
  reading(): ReadingPanePart | null;
  /** Switches every account to offline work or back; absent, the command is not offered. */
  setWorkOffline?: ((offline: boolean) => Promise<void>) | null;
  /** Told after check mail (the quotas are read again). */
  onChecked?: () => void;
  after?: (ms: number, fn: () => void) => () => void;
  sleep?: (ms: number) => Promise<void>;
}

export interface ScreenModel {
  undo: UndoOffer | null;
  contextMenu: ContextMenuModel | null;
}

export interface ScreenController {
  getModel(): ScreenModel;
  subscribe(listener: (model: ScreenModel) => void): () => void;
  actions: ActionTable;
  /** Reads the folders of the shown accounts. */
  load(): Promise<void>;
  /** The settings read or saved last (archive layout, auto-advance, recent moves, offline work). */
  applySettings(settings: SettingsRecord): void;
  /** Settles once every operation started so far has ended (tests). */
  idle(): Promise<void>;
  /**
   * Opens the folder (when another) and selects the message with this id, list id or Message-ID;
   * false when it is not listed (in another folder: once listed there).
   */
  reveal(folder: string | null, id: string): Promise<boolean>;
  /** The listed row of a row id, message id or Message-ID, or null. */
  rowOf(id: string): { id: string } | null;
  /** Moves a row's members (the checked rows' when it is checked) to a folder of their account, undoable. */
  moveRow(rowId: string, path: string): Promise<void>;
  /** Offers the undo of a batch made elsewhere (the reading pane's copy). */
  offerUndo(batch: UndoBatch): void;
  /** Told when a row was opened: remembers it as last opened and prefetches the next rows' bodies. */
  opened(rowId: string, messageId: string): void;
  /** Reopens the message opened last (without marking it read) when it is listed; once per page run. */
  reopenLast(): void;
  stop(): void;
}

type Member = Listed & { listId: string };
type Confirm = { kind: 'row' | 'checked' | 'checkedTrash' | 'folder'; rowIds: string[]; view: DeleteConfirmation };

const attr = (el: ElementRef, name: string): string => el.getAttribute(name) ?? '';

export function createScreenController(deps: ScreenControllerDeps): ScreenController {
  const { mailbox, list } = deps;
  const after = deps.after ?? ((ms: number, fn: () => void) => {
    const t = setTimeout(fn, ms);
    return () => clearTimeout(t);
  });
  const store = createModelStore<ScreenModel>({ undo: null, contextMenu: null });
  const publish = (patch: Partial<ScreenModel>): void => store.set({ ...store.get(), ...patch });

  const folders = new Map<string, FolderRecord[]>();
  const initial: SettingsRecord = {};
  let settings: SettingsRecord = initial;
  let moving = new Set<string>();
  let confirm: Confirm | null = null;
  let bulk = { pending: false, operation: null as string | null, error: false };
  let checking = { pending: false, outcome: null as 'failed' | 'offline' | null };
  let offline = { active: false, pending: false, error: false };
  let markAll = { pending: false, error: false };
  let emptying = { pending: false, error: false };
  let undoBatch: UndoBatch | null = null;
  let closeOffer: (() => void) | null = null;
  // Operations running, so that tests and the benchmark can wait for them.
  const running = new Set<Promise<unknown>>();
  const track = <T>(p: Promise<T>): Promise<T> => {
    running.add(p);
    void p.finally(() => running.delete(p)).catch(() => undefined);
    return p;
  };
  // Bulk moves run one after the other.
  let moveQueue: Promise<unknown> = Promise.resolve();
  // Settings writes of the commands, one after the other.
  let writes: Promise<unknown> = Promise.resolve();
  const write = (change: (stored: SettingsRecord) => SettingsRecord): Promise<void> => {
    const port = deps.settings;
    if (!port) return Promise.resolve();
    const next = writes.then(() => port.updateSettings(change)).then((saved) => void (settings = saved));
    writes = next.catch(() => undefined);
    return next;
  };

  // ---- The listing as members ----
  let indexed: { inbox: unknown; map: Map<string, Member> } | null = null;
  const index = (): Map<string, Member> => {
    const inbox = mailbox.getModel().inbox;
    if (inbox.phase !== 'mail') return new Map();
    if (indexed?.inbox === inbox) return indexed.map;
    const map = new Map<string, Member>();
    for (const m of inbox.messages) {
      const listId = inbox.unified ? unifiedId(m.accountId, m.id) : m.id;
      map.set(listId, { ...m, listId });
    }
    indexed = { inbox, map };
    return map;
  };
  const shown = (): readonly string[] => mailbox.listedAccounts();
  const single = (): string | null => (shown().length === 1 ? shown()[0]! : null);
  const unifiedShown = (): boolean => {
    const inbox = mailbox.getModel().inbox;
    return inbox.phase === 'mail' && inbox.unified;
  };
  const membersOf = (rows: readonly MessageListItem[]): Member[] => {
    const map = index();
    return rows.flatMap((r) => r.messageIds.flatMap((id) => (map.has(id) ? [map.get(id)!] : [])));
  };
  // A row by its id, or the row that holds a message of that id (the reading pane names its message).
  const rowOf = (id: string): MessageListItem | null => {
    const rows = list.rows();
    return rows.find((r) => r.id === id) ?? rows.find((r) => r.messageIds.includes(id)) ?? null;
  };
  const folderOfMember = (m: Member): string => (typeof m.folder === 'string' && m.folder !== '' ? m.folder : mailbox.folderOf(m.accountId));
  const foldersOf = (accountId: string): FolderRecord[] => folders.get(accountId) ?? [];
  const trashOf = (accountId: string): string | null => pathOf(foldersOf(accountId), 'trash');
  const forGood = (m: Member): boolean => {
    const trash = trashOf(m.accountId);
    return trash === null || folderOfMember(m) === trash;
  };
  const targetOf = (m: Member): Target => ({ accountId: m.accountId, messageId: m.id });

  // ---- Decorations handed to the list ----
  const decorate = (): void => {
    const account = single();
    const unified = unifiedShown();
    const open = account ? mailbox.folderOf(account) : 'INBOX';
    const own = account ? foldersOf(account) : [];
    const rights = folderRights(own.find((f) => f.path === open));
    const canMove = rights.canDelete;
    const targets = account && canMove ? moveTargets(own, open) : [];
    const map = index();
    const listed = [...map.values()].filter((m) => !moving.has(m.listId));
    const accounts = shown();
    const junk = !canMove ? null : account ? junkOperation(own, open) : accounts.some((a) => pathOf(foldersOf(a), 'junk')) ? 'junk' : null;
    const inAll = (use: string): boolean => listed.length > 0 && listed.every((m) => {
      const p = pathOf(foldersOf(m.accountId), use);
      return p !== null && folderOfMember(m) === p;
    });
    const emptyUse = !canMove ? null : inAll('trash') ? 'trash' : inAll('junk') ? 'junk' : null;
    const anyUnread = listed.some((m) => m.seen !== true);
    const nameKeys = specialNameKeys(own);
    list.decorate({
      moving,
      selection: {
        moveTargets: targets.map((f) => {
          const key = nameKeys.get(f.path);
          return key ? { path: f.path, name: f.name, nameKey: key } : { path: f.path, name: f.name };
        }),
        recentMoveFolders: account ? readRecentMoves((settings['folders'] as Record<string, unknown> | undefined)?.['recentMoves']).filter((r) => r.accountId === account && targets.some((f) => f.path === r.path)).map((r) => r.path) : [],
        canArchive: canMove && (unified || (account !== null && archiveRoot(own) !== null)),
        junk,
        canTag: rights.canSetFlags,
        quickSteps: [],
        pending: bulk.pending,
        pendingOperation: bulk.operation,
        error: bulk.error,
      },
      deleteConfirmation: confirm?.view ?? null,
      draggable: account !== null && canMove && targets.length > 0,
      canSetFlags: rights.canSetFlags,
      emptyFolder: emptyUse ? { use: emptyUse, pending: emptying.pending, error: emptying.error } : null,
      checkMail: { pending: checking.pending, outcome: checking.outcome },
      workOffline: deps.setWorkOffline ? { ...offline } : null,
      markAllRead: rights.canMarkSeen && (anyUnread || markAll.error) ? { ...markAll } : null,
    });
  };

  // ---- Failures ----
  const report = (outcome: BulkOutcome): void => {
    if (!outcome.failed) return;
    bulk = { ...bulk, error: true };
    if (deps.call) void deps.call('clientFailure', failureReport(outcome)).catch(() => undefined);
  };

  // ---- Undo offer ----
  const offer = (batch: UndoBatch): void => {
    closeOffer?.();
    closeOffer = null;
    if (!batchHasContent(batch)) return;
    undoBatch = batch;
    publish({ undo: { kind: batch.kind, count: batchCount(batch), error: null, running: false } });
    closeOffer = after(UNDO_OFFER_MS, () => dismissUndo());
  };
  const dismissUndo = (): void => {
    closeOffer?.();
    closeOffer = null;
    undoBatch = null;
    publish({ undo: null });
  };
  const undo = async (): Promise<void> => {
    const batch = undoBatch;
    if (!batch || store.get().undo?.running) return;
    closeOffer?.();
    closeOffer = null;
    publish({ undo: { ...store.get().undo!, running: true } });
    const port = {
      listMessages: (a: string, f: string, o?: { messageId?: string }) => deps.transportOf(a).listMessages(a, f, o),
      moveMessage: (a: string, id: string, to: string) => deps.transportOf(a).moveMessage(a, id, to),
      setMessageFlags: (a: string, id: string, flags: MessageFlags) => deps.transportOf(a).setMessageFlags(a, id, flags),
      deleteMessage: (a: string, id: string) => deps.transportOf(a).deleteMessage(a, id),
    };
    const result = await runUndo(batch, { port, ...(deps.sleep ? { sleep: deps.sleep } : {}), restorePins: (pins) => restorePins(pins) });
    await mailbox.reload();
    if (!result.movesFailed && !result.statesFailed) return dismissUndo();
    publish({ undo: { kind: batch.kind, count: batchCount(batch), error: result.movesFailed ? 'move' : 'quickStep', running: false } });
    closeOffer = after(UNDO_OFFER_MS, () => dismissUndo());
  };
  const restorePins = (pins: readonly { id: string; pinned: boolean }[]): Promise<void> =>
    write((stored) => {
      const sorting = (stored['sorting'] ?? {}) as Record<string, unknown>;
      const current = new Set(Array.isArray(sorting['pinnedMessages']) ? (sorting['pinnedMessages'] as string[]) : []);
      for (const p of pins) {
        if (p.pinned) current.add(p.id);
        else current.delete(p.id);
      }
      return { sorting: { ...sorting, pinnedMessages: [...current] } };
    });

  // ---- Advancing ----
  type Direction = 'next' | 'previous';
  const advanceFrom = (rowId: string, asked: string): string | null => {
    const open = deps.reading()?.current();
    if (!open || open.rowId !== rowId) return null;
    const setting = (settings['keyboard'] as Record<string, unknown> | undefined)?.['autoAdvance'];
    if (asked === 'next' || asked === 'previous') return list.neighbour(rowId, asked);
    if (setting === 'off') return null;
    const first: Direction = setting === 'previous' ? 'previous' : 'next';
    return list.neighbour(rowId, first) ?? list.neighbour(rowId, first === 'next' ? 'previous' : 'next');
  };
  const advanceTo = (target: string | null, advancing: boolean): void => {
    if (!advancing) return;
    if (target && !deps.reading()?.current() && list.select(target)) return;
  };

  // ---- Moves ----
  interface Transfer {
    member: Member;
    to: string;
  }
  const junkTraining = (moved: readonly Member[], isJunk: boolean): Promise<void> =>
    write((stored) => {
      const junk = (stored['junk'] ?? {}) as Record<string, unknown>;
      let trained = junk['model'] !== undefined ? readJunkModel(junk['model']) : emptyJunkModel();
      for (const m of moved) trained = trainJunkModel(trained, { from: m.from, subject: m.subject, body: typeof m.snippet === 'string' ? m.snippet : '' }, isJunk);
      return { junk: { ...junk, model: trained } };
    }).catch(() => undefined);

  /**
   * Moves members away: hidden at once, the destination's ids under each Message-ID noted first
   * (so an undo never takes back a message that was there before), sent per account and
   * destination, then the undo offer, the reload with the touched ids and the advance.
   */
  const transfer = (kind: UndoKind, items: readonly Transfer[], options: { rowId?: string; advance?: string; checked?: boolean } = {}): Promise<void> => {
    if (!items.length) return Promise.resolve();
    const advancing = options.rowId !== undefined ? advanceFrom(options.rowId, options.advance ?? '') : null;
    const wasOpen = options.rowId !== undefined && deps.reading()?.current()?.rowId === options.rowId;
    moving = new Set([...moving, ...items.map((i) => i.member.listId)]);
    bulk = { ...bulk, error: false };
    if (options.checked) list.clearChecked();
    if (wasOpen) {
      deps.reading()?.close();
      list.unselect();
    }
    decorate();
    const run = moveQueue.then(async () => {
      const present = await Promise.all(items.map(async ({ member, to }) => {
        if (typeof member.messageId !== 'string' || member.messageId === '') return [];
        try {
          return await idsUnder(deps.transportOf(member.accountId), member.accountId, to, member.messageId);
        } catch {
          return [];
        }
      }));
      const groups = new Map<string, { accountId: string; to: string; items: number[] }>();
      items.forEach(({ member, to }, i) => {
        const key = `${member.accountId}\u0000${to}`;
        const g = groups.get(key) ?? { accountId: member.accountId, to, items: [] };
        g.items.push(i);
        groups.set(key, g);
      });
      const results = await Promise.all([...groups.values()].map(async (g) => ({ g, result: await moveInBulk(deps.transportOf(g.accountId), g.items.map((i) => targetOf(items[i]!.member)), g.to) })));
      const refused = new Set(results.flatMap((r) => r.result.refused.map((t) => `${t.accountId}\u0000${t.messageId}`)));
      const batch = emptyBatch(kind);
      const moved: Member[] = [];
      items.forEach(({ member, to }, i) => {
        if (refused.has(`${member.accountId}\u0000${member.id}`)) return;
        moved.push(member);
        if (typeof member.messageId === 'string' && member.messageId !== '') batch.moves.push({ accountId: member.accountId, messageId: member.messageId, from: folderOfMember(member), to, present: present[i]! });
      });
      report(joinOutcomes(results.map((r) => r.result)));
      if (kind === 'junk' || kind === 'notJunk') void junkTraining(moved, kind === 'junk');
      moving = new Set([...moving].filter((id) => !items.some((i) => i.member.listId === id)));
      await mailbox.reload({ touched: items.map((i) => i.member.id) });
      decorate();
      offer(batch);
      advanceTo(advancing, wasOpen);
    });
    moveQueue = run.catch(() => undefined);
    return track(run);
  };

  const rememberMove = (accountId: string, path: string): void => {
    void write((stored) => {
      const group = (stored['folders'] ?? {}) as Record<string, unknown>;
      const next: RecentMove[] = withRecentMove(readRecentMoves(group['recentMoves']), { accountId, path });
      return { folders: { ...group, recentMoves: next } };
    }).then(decorate, () => undefined);
  };

  // Where archiving sends each member; missing folders are created first (the root on failure).
  const ensureFolders = createArchiveFolders({
    listFolders: async (accountId) => {
      const list = (await deps.transportOf(accountId).listFolders?.(accountId)) ?? [];
      folders.set(accountId, list);
      return list;
    },
    createFolder: async (accountId, name, under) => {
      const t = deps.transportOf(accountId);
      if (!t.createFolder) throw new Error('création de dossier indisponible');
      await t.createFolder(accountId, name, under);
    },
  });
  const archiveItems = async (members: readonly Member[]): Promise<Transfer[]> => {
    const layout = readArchiveLayout(settings['folders']);
    const out: Transfer[] = [];
    for (const member of members) {
      const own = foldersOf(member.accountId);
      const root = archiveRoot(own);
      if (!root) continue;
      const target = archiveTarget({ root, layout, source: folderOfMember(member), inbox: pathOf(own, 'inbox') ?? 'INBOX', date: member.date });
      if (!target) continue;
      const made = await ensureFolders(member.accountId, target.chain, root.folder.delimiter);
      out.push({ member, to: made ? target.path : root.folder.path });
    }
    return out;
  };
  const junkItems = (members: readonly Member[], op: 'junk' | 'notJunk'): Transfer[] =>
    members.flatMap((member) => {
      const own = foldersOf(member.accountId);
      const junk = pathOf(own, 'junk');
      if (!junk) return [];
      const inJunk = folderOfMember(member) === junk;
      if (op === 'junk' && !inJunk) return [{ member, to: junk }];
      if (op === 'notJunk' && inJunk) return [{ member, to: pathOf(own, 'inbox') ?? 'INBOX' }];
      return [];
    });
  const trashItems = (members: readonly Member[]): Transfer[] => members.flatMap((member) => (forGood(member) ? [] : [{ member, to: trashOf(member.accountId)! }]));

  // ---- Flags ----
  const setFlags = async (members: readonly Member[], flags: MessageFlags, operation: string): Promise<void> => {
    bulk = { pending: true, operation, error: false };
    decorate();
    const byAccount = new Map<string, Target[]>();
    for (const m of members) byAccount.set(m.accountId, [...(byAccount.get(m.accountId) ?? []), targetOf(m)]);
    const outcomes = await Promise.all([...byAccount].map(([accountId, targets]) => setFlagsInBulk(deps.transportOf(accountId), targets, flags)));
    bulk = { ...bulk, pending: false, operation: null };
    report(joinOutcomes(outcomes));
    await mailbox.reload({ touched: members.map((m) => m.id) });
    decorate();
  };

  const knownTags = (): string[] => [...BUILT_IN_LABELS, ...readCustomTags((settings['tags'] as Record<string, unknown> | undefined)?.['custom']).map((t) => t.keyword)];
  const setTags = async (changes: readonly { member: Member; tags: Record<string, boolean> }[]): Promise<void> => {
    bulk = { pending: true, operation: 'tag', error: false };
    decorate();
    const reasons: string[] = [];
    let failed = 0;
    await Promise.all(changes.map(async ({ member, tags }) => {
      try {
        await deps.transportOf(member.accountId).setMessageFlags(member.accountId, member.id, { tags });
      } catch (error) {
        failed++;
        reasons.push(String(error instanceof Error ? error.message : error));
      }
    }));
    bulk = { ...bulk, pending: false, operation: null };
    report({ total: changes.length, failed, reasons });
    await mailbox.reload({ touched: changes.map((c) => c.member.id) });
    decorate();
  };
  const hasTag = (m: { tags?: readonly string[] | undefined }, tag: string): boolean => (m.tags ?? []).some((t) => t.toLowerCase() === tag.toLowerCase());

  // ---- Deleting ----
  const askDelete = (kind: Confirm['kind'], rowIds: string[], count: number, rows: number, trash: boolean): void => {
    confirm = { kind, rowIds, view: { count, rows, trash } };
    decorate();
  };
  const cancelDelete = (): void => {
    if (!confirm) return;
    confirm = null;
    decorate();
  };
  const deleteForGood = async (members: readonly Member[]): Promise<void> => {
    const reasons: string[] = [];
    let failed = 0;
    for (const m of members) {
      try {
        await deps.transportOf(m.accountId).deleteMessage(m.accountId, m.id);
      } catch (error) {
        failed++;
        reasons.push(error instanceof Error ? error.message : String(error));
      }
    }
    report({ total: members.length, failed, reasons });
  };
  const confirmDelete = async (): Promise<void> => {
    const c = confirm;
    if (!c) return;
    confirm = null;
    if (c.kind === 'folder') {
      emptying = { pending: true, error: false };
      decorate();
      const members = [...index().values()];
      const before = bulk.error;
      await deleteForGood(members);
      emptying = { pending: false, error: bulk.error && !before };
      await mailbox.reload();
      decorate();
      return;
    }
    const members = membersOf(c.rowIds.flatMap((id) => (rowOf(id) ? [rowOf(id)!] : [])));
    if (c.kind === 'checkedTrash') return transfer('trash', trashItems(members), { checked: true });
    const gone = members.filter(forGood);
    const wasOpen = c.kind === 'row' && deps.reading()?.current()?.rowId === c.rowIds[0];
    const next = c.kind === 'row' ? advanceFrom(c.rowIds[0]!, '') : null;
    if (c.kind === 'checked') list.clearChecked();
    moving = new Set([...moving, ...gone.map((m) => m.listId)]);
    decorate();
    await deleteForGood(gone);
    moving = new Set([...moving].filter((id) => !gone.some((m) => m.listId === id)));
    const rest = trashItems(members);
    if (rest.length) await transfer('trash', rest);
    else await mailbox.reload({ touched: gone.map((m) => m.id) });
    decorate();
    if (wasOpen && next) {
      deps.reading()?.close();
      advanceTo(next, true);
    }
  };

  // ---- Row and bulk operations ----
  const rowOperation = async (operation: string, id: string, advance = ''): Promise<void> => {
    const row = rowOf(id);
    if (!row) return;
    const rowId = row.id;
    const members = membersOf([row]);
    switch (operation) {
      case 'toggleRead':
        return setFlags(members, { seen: row.unread === true }, 'read');
      case 'toggleFlag':
        return setFlags(members, { flagged: row.flagged !== true }, 'flag');
      case 'archive':
        return transfer('archive', await archiveItems(members), { rowId, advance });
      case 'junk':
      case 'notJunk':
        return transfer(operation, junkItems(members, operation), { rowId, advance });
      case 'delete':
        if (members.some(forGood)) return askDelete('row', [rowId], members.filter(forGood).length, 1, false);
        return transfer('trash', trashItems(members), { rowId, advance });
    }
  };

  const bulkOperation = async (operation: string, ask: boolean): Promise<void> => {
    const rows = list.checkedRows();
    const members = membersOf(rows);
    if (!members.length || bulk.pending) return;
    switch (operation) {
      case 'read':
      case 'unread':
        return setFlags(members, { seen: operation === 'read' }, operation);
      case 'flag':
      case 'unflag':
        return setFlags(members, { flagged: operation === 'flag' }, operation);
      case 'archive':
        return transfer('archive', await archiveItems(members), { checked: true });
      case 'junk':
      case 'notJunk':
        return transfer(operation, junkItems(members, operation), { checked: true });
      case 'delete': {
        const gone = members.filter(forGood);
        if (gone.length) return askDelete('checked', rows.map((r) => r.id), gone.length, rows.length, false);
        if (ask) return askDelete('checkedTrash', rows.map((r) => r.id), members.length, rows.length, true);
        return transfer('trash', trashItems(members), { checked: true });
      }
    }
  };

  // ---- Mark all read, check mail, work offline ----
  const markAllRead = async (): Promise<void> => {
    if (markAll.pending) return;
    markAll = { pending: true, error: false };
    decorate();
    const rows = list.rows();
    const listed = [...index().values()].filter((m) => !moving.has(m.listId));
    const shownMembers = membersOf(rows);
    const f = list.filters();
    const account = single();
    // The folder as a whole only when every listed message is shown: no filter, tab or screening hides one.
    const whole = account !== null && !unifiedShown() && f.filter === 'all' && f.tagFilter === null && f.categoryTab === 'all' && f.focusTab === 'all' && shownMembers.length === listed.length;
    try {
      if (whole) await deps.transportOf(account).markFolderRead(account, mailbox.folderOf(account));
      else {
        let failed = false;
        for (const m of shownMembers.filter((x) => x.seen !== true)) {
          try {
            await deps.transportOf(m.accountId).setMessageFlags(m.accountId, m.id, { seen: true });
          } catch {
            failed = true;
          }
        }
        if (failed) throw new Error('marquage incomplet');
      }
      markAll = { pending: false, error: false };
    } catch {
      markAll = { pending: false, error: true };
    }
    await mailbox.reload();
    decorate();
  };

  const checkMail = async (): Promise<void> => {
    if (checking.pending || offline.active) return;
    checking = { pending: true, outcome: null };
    decorate();
    const accounts = shown();
    const account = single();
    const syncs: Promise<unknown>[] = [];
    if (account) {
      const folder = mailbox.folderOf(account);
      const flagged = pathOf(foldersOf(account), 'flagged');
      const t = deps.transportOf(account);
      if (flagged === folder && t.syncOpenedFolder) {
        syncs.push(t.syncOpenedFolder(account, folder).then(() => {
          if (mailbox.folderOf(account) === folder) mailbox.requestRefresh();
        }));
      }
    }
    const answers = await Promise.allSettled([...syncs, ...accounts.map(async (a) => {
      const t = deps.transportOf(a);
      return t.checkMail ? t.checkMail(a) : { online: true };
    })]);
    const failed = answers.some((r) => r.status === 'rejected');
    const isOffline = answers.slice(syncs.length).some((r) => r.status === 'fulfilled' && typeof r.value === 'object' && r.value !== null && (r.value as Record<string, unknown>)['online'] === false);
    checking = { pending: false, outcome: failed ? 'failed' : isOffline ? 'offline' : null };
    decorate();
    mailbox.requestRefresh();
    deps.onChecked?.();
  };

  const toggleOffline = async (): Promise<void> => {
    if (!deps.setWorkOffline || offline.pending) return;
    const wanted = !offline.active;
    offline = { ...offline, pending: true, error: false };
    decorate();
    try {
      await deps.setWorkOffline(wanted);
      offline = { active: wanted, pending: false, error: false };
      void write((stored) => ({ network: { ...((stored['network'] ?? {}) as Record<string, unknown>), workOffline: wanted } })).catch(() => undefined);
      if (!wanted) mailbox.requestRefresh();
    } catch {
      offline = { ...offline, pending: false, error: true };
    }
    decorate();
  };

  // A row dropped on a folder (all the checked rows when it is checked): its members not already there, undoable.
  const moveRow = (rowId: string, dest: string): Promise<void> => {
    const row = rowOf(rowId);
    if (!row) return Promise.resolve();
    const checked = list.checkedRows();
    const rows = checked.some((r) => r.id === row.id) ? checked : [row];
    const items = membersOf(rows).filter((m) => folderOfMember(m) !== dest).map((member) => ({ member, to: dest }));
    return transfer('move', items, rows.length > 1 || rows[0] !== row ? { checked: true } : { rowId: row.id });
  };

  const reveal = async (folder: string | null, id: string): Promise<boolean> => {
    const account = single();
    if (folder !== null && account && mailbox.folderOf(account) !== folder) await mailbox.openFolder(account, folder);
    const found = [...index().values()].find((m) => m.listId === id || m.id === id || m.messageId === id);
    const row = found ? rowOf(found.listId) : null;
    return row ? list.select(row.id) : false;
  };

  // ---- Actions ----
  const rowAction = (operation: string) => (el: ElementRef): Promise<void> => track(rowOperation(operation, attr(el, 'data-message-id'), attr(el, 'data-advance')));
  const actions: ActionTable = {
    'message.toggleRead': rowAction('toggleRead'),
    'message.toggleFlag': rowAction('toggleFlag'),
    'message.archive': rowAction('archive'),
    'message.junk': rowAction('junk'),
    'message.notJunk': rowAction('notJunk'),
    'message.delete': rowAction('delete'),
    'message.confirmDelete': () => track(confirmDelete()),
    'message.cancelDelete': cancelDelete,
    'messageList.bulk': (el) => track(bulkOperation(attr(el, 'data-operation'), attr(el, 'data-ask') === 'true')),
    'messageList.bulkMove': (el) => {
      const field = el.getFormFieldValue('destFolder');
      const dest = typeof field === 'string' ? field : '';
      const account = single();
      const rows = list.checkedRows();
      if (!account || !moveTargets(foldersOf(account), mailbox.folderOf(account)).some((f) => f.path === dest)) return;
      const items = membersOf(rows).filter((m) => folderOfMember(m) !== dest).map((member) => ({ member, to: dest }));
      rememberMove(account, dest);
      return transfer('move', items, { checked: true });
    },
    'messageList.bulkTag': (el) => {
      const tag = attr(el, 'data-tag');
      if (!knownTags().some((k) => k.toLowerCase() === tag.toLowerCase())) return;
      const rows = list.checkedRows();
      const on = !rows.every((r) => hasTag(r, tag));
      const changes = membersOf(rows).filter((m) => hasTag(m, tag) !== on).map((member) => ({ member, tags: { [tag]: on } }));
      return track(setTags(changes));
    },
    'messageList.bulkClearTags': () => {
      const known = knownTags().map((k) => k.toLowerCase());
      const changes = membersOf(list.checkedRows()).flatMap((member) => {
        const carried = (member.tags ?? []).filter((t) => known.includes(t.toLowerCase()));
        return carried.length ? [{ member, tags: Object.fromEntries(carried.map((t) => [t, false])) }] : [];
      });
      return track(setTags(changes));
    },
    'messageList.undo': () => track(undo()),
    'messageList.undo.dismiss': dismissUndo,
    'messageList.markAllRead': () => track(markAllRead()),
    'messageList.checkMail': () => track(checkMail()),
    'messageList.workOffline': () => track(toggleOffline()),
    'messageList.emptyFolder': () => {
      const count = index().size;
      if (count) askDelete('folder', [], count, count, false);
    },
    'messageList.contextMenu': (el, event) => {
      const id = attr(el, 'data-message-id');
      if (!rowOf(id)) return;
      publish({ contextMenu: { rowId: id, x: event.clientX ?? 0, y: event.clientY ?? 0 } });
    },
    'messageList.closeContextMenu': () => publish({ contextMenu: null }),
  };

  // ---- Prefetching bodies and the last opened message ----
  const asked = new Set<string>();
  const prefetch = (members: readonly Member[]): void => {
    const byAccount = new Map<string, string[]>();
    for (const m of members) {
      const key = `${m.accountId}\u0000${m.id}`;
      if (asked.has(key) || typeof m.snippet === 'string' && m.snippet !== '') continue;
      asked.add(key);
      byAccount.set(m.accountId, [...(byAccount.get(m.accountId) ?? []), m.id]);
    }
    for (const [accountId, ids] of byAccount) {
      const t = deps.transportOf(accountId);
      if (!t.prefetchBodies) continue;
      void t.prefetchBodies(accountId, ids).then(
        (fetched) => {
          if (typeof fetched === 'number' && fetched > 0) mailbox.requestRefresh();
        },
        () => {
          for (const id of ids) asked.delete(`${accountId}\u0000${id}`);
        },
      );
    }
  };
  const newest = (row: MessageListItem): Member | undefined => index().get(row.messageIds[row.messageIds.length - 1]!);
  const PREFETCH_ROWS = 30;
  const prefetchFirst = (): void => {
    const members = list.rows().slice(0, PREFETCH_ROWS).flatMap((r) => {
      const m = newest(r);
      return m ? [m] : [];
    });
    prefetch(members);
  };
  let lastWrite: (() => void) | null = null;
  // The row whose message the reading pane was asked to open last.
  let openRow: string | null = null;
  const LAST_OPENED_MS = 1_500;
  const opened = (rowId: string, messageId: string): void => {
    openRow = rowId;
    lastWrite?.();
    lastWrite = after(LAST_OPENED_MS, () => {
      lastWrite = null;
      void write((stored) => ({ views: { ...((stored['views'] ?? {}) as Record<string, unknown>), messageId } })).catch(() => undefined);
    });
    const next = [list.neighbour(rowId, 'next'), list.neighbour(list.neighbour(rowId, 'next') ?? '', 'next')].flatMap((id) => {
      const row = id ? rowOf(id) : null;
      const m = row ? newest(row) : undefined;
      return m ? [m] : [];
    });
    prefetch(next);
  };
  let reopened = false;
  // The settings come from the frame's one read, which may end after the first load.
  let settingsCame: () => void = () => undefined;
  const settingsArrived = new Promise<void>((resolve) => (settingsCame = resolve));
  const reopenLast = (): void => {
    if (reopened) return;
    reopened = true;
    void settingsArrived.then(reopenNow);
  };
  const reopenNow = (): void => {
    const id = (settings['views'] as Record<string, unknown> | undefined)?.['messageId'];
    const row = typeof id === 'string' && id !== '' ? rowOf(id) : null;
    if (!row || deps.reading()?.current()) return;
    list.select(row.id, true);
    openRow = row.id;
    deps.reading()?.open(row.id, row.messageIds[row.messageIds.length - 1]!, false);
  };

  const loadFolders = async (): Promise<void> => {
    await Promise.all(shown().map(async (accountId) => {
      const t = deps.transportOf(accountId);
      if (!t.listFolders || folders.has(accountId)) return;
      try {
        folders.set(accountId, await t.listFolders(accountId));
      } catch {
        // Without its folders an account offers no archive, junk or trash.
      }
    }));
    decorate();
  };
  // After the list has taken the new listing (its own listener runs after this one): the message
  // open in the reading pane must still be listed, else the pane closes.
  let stopped = false;
  // What is listed: a message opened outside the list stays open while it does not change.
  let listedKey = '';
  const stopMailbox = mailbox.subscribe(() => {
    queueMicrotask(() => {
      if (stopped) return;
      decorate();
      const inbox = mailbox.getModel().inbox;
      const before = listedKey;
      listedKey = inbox.phase === 'mail' ? JSON.stringify([mailbox.getModel().shown, inbox.unified, inbox.role ?? null, inbox.folder ?? null]) : '';
      // The pane cannot tell a message gone from the listing (it resolves through it): the row opened last can.
      const shown = deps.reading()?.current();
      const open = shown?.rowId ?? openRow;
      const kept = shown?.outside === true && listedKey === before;
      if (open && !kept && !rowOf(open) && !moving.has(open)) {
        openRow = null;
        deps.reading()?.close();
        list.unselect();
      }
      void loadFolders();
      prefetchFirst();
    });
  });

  return {
    getModel: store.get,
    subscribe: store.subscribe,
    actions,
    load: loadFolders,
    moveRow,
    offerUndo: offer,
    reveal,
    rowOf: (id) => {
      const found = [...index().values()].find((m) => m.listId === id || m.id === id || m.messageId === id);
      return found ? rowOf(found.listId) : null;
    },
    opened,
    reopenLast,
    applySettings: (next) => {
      const first = settings === initial;
      settingsCame();
      settings = next;
      const network = next['network'] as Record<string, unknown> | undefined;
      if (first && !offline.pending) offline = { ...offline, active: network?.['workOffline'] === true };
      decorate();
    },
    idle: async () => {
      while (running.size) await Promise.allSettled([...running]);
    },
    stop() {
      stopped = true;
      stopMailbox();
      closeOffer?.();
    },
  };
}
