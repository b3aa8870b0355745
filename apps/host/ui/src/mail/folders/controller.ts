// The folder pane's controller: the folders of the shown account (listed, counted, expanded and
// selected), favourites and the favourite bar, drops of folders and messages, folder management
// (create, rename or move with the transfer progress, delete, subscriptions), imports, rules,
// compaction and the quota. It reaches the agent through the transport and the rest of the mail
// screen through a narrow navigation port; it never touches the document.
import { requireCapability, type MailTransport } from '../../agent/mail-types';
import type { ActionTable, Controller, ElementRef } from '../../core/contract';
import { errorText } from '../../core/errors';
import { createModelStore } from '../../core/store';
import type { SettingsRecord } from '../../settings/record';
import type { SettingsChange } from '../../settings/service';
import { fileNameFromText } from '../attachments/file-name';
import { bytesToLatin1, latin1ToBytes } from '../format/bytes';
import { readMbox, writeMbox } from '../format/mbox';
import {
  dropFavourites, noteRecentMove, readFolderPrefs, renameFavourites, reorderFavourites, toggleFavourite, toggleRole, toggleSmart,
  UNIFIED_ROLES, type FavouriteFolder, type FolderPrefs, type UnifiedRole,
} from './favourites';
import { depositBatches, IMPORT_MAX_BYTES, localFolderOf } from './import';
import { canEditFolder, checkFolderName, classifyTransferError, crossesArchive, parentChoices, pathUnder, type ParentChoice } from './manage';
import { quotaMeter, readQuota, type QuotaMeter } from './quota';
import { FolderRegistry, isUnder, readFolder, type Folder } from './registry';
import { ancestorPaths, buildTree, type TreeRow } from './tree';

export interface PaneAccount {
  readonly id: string;
  readonly name: string;
  readonly colour: string;
  readonly pop3: boolean;
  /** Paths set as the account's special folders. */
  readonly overrides: readonly string[];
}

/** What the pane asks of the rest of the mail screen. */
export interface FolderNavigation {
  /** Lists a folder of an account in the message list. */
  openFolder(accountId: string, path: string): void;
  /** Switches the shown mailbox: an account, or the unified view in a role. */
  selectAccount(accountId: string | null, unifiedRole?: string): void;
  /** Shows an account alone, opened at one of its folders (a favourite chosen in the unified view). */
  showAccountFolder?(accountId: string, path: string): void;
  /** Moves the messages of a listed row to a folder of their account; answers its account, or null. */
  rowAccount(rowId: string): string | null;
  moveRow(rowId: string, path: string): Promise<void>;
  /** Asks the list for a refresh (after rules or a purge). */
  refreshList(): void;
  /** Clears a running search and resets its form (a folder was chosen). */
  leaveSearch(): void;
  /** Runs a smart favourite's search in the unified view. */
  searchSmart(criteria: { flagged?: true; tag?: string }): void;
}

/** A file picked for an import; `path` is its place inside a picked directory. */
export interface PickedMailFile {
  readonly name: string;
  readonly size: number;
  readonly path?: string;
  bytes(): Promise<Uint8Array>;
}

export interface FolderPaneDeps {
  accounts(): readonly PaneAccount[];
  /** The ids of the accounts shown: one, or several for the unified view. */
  shown(): readonly string[];
  transport(accountId: string): MailTransport;
  /** Where the folder preferences are written; they are read through `applySettings`. */
  settings?: { updateSettings(change: SettingsChange): Promise<unknown> } | null;
  navigation: FolderNavigation;
  /** The folder last opened for an account, if any. */
  lastFolder?(accountId: string): string | null;
  /** Opens the file picker of an import; its files come back through `importFiles`. */
  pickFiles?(kind: 'import' | 'local'): void;
  /** Every quota answer read by the page: answers the unsubscribe. */
  onQuota?(listener: (accountId: string, quota: unknown) => void): () => void;
  /** "folder-transfer" events: answers the unsubscribe. */
  onTransfer?(listener: (accountId: string, progress: unknown) => void): () => void;
  knownTags?(): readonly string[];
  locale?(): string;
  /** Saves a file through the page's save-file service; without one, export is not offered. */
  saveFile?(file: { name: string; type: string; bytes: Uint8Array }): Promise<boolean>;
}

export type Status<T = Record<string, number>> = { phase: 'running'; done?: number; total?: number } | ({ phase: 'done' } & T) | { phase: 'failed'; error: string } | null;

export interface FolderEditor {
  mode: 'create' | 'rename';
  path: string | null;
  name: string;
  parentPath: string | null;
  parents: readonly ParentChoice[];
  error: 'invalid' | 'duplicate' | 'transferUnsupported' | 'transferSpecialFolder' | 'transferStopped' | 'transferFailed' | 'failed' | null;
  pending: boolean;
  transfer: { done: number; total: number; doneBytes?: number; totalBytes?: number } | null;
}

export interface ImportResult {
  done: number;
  failed: number;
  skipped: number;
  tooLarge: readonly string[];
}

export interface FolderPaneModel {
  accountId: string | null;
  unified: boolean;
  accounts: readonly (PaneAccount & { current: boolean })[];
  phase: 'idle' | 'loading' | 'ready' | 'error';
  error: string | null;
  rows: readonly TreeRow[];
  folders: readonly Folder[];
  selectedPath: string | null;
  favourites: {
    collapsed: boolean;
    /** `account`: the name of the favourite's account when it is not the account shown. */
    items: readonly { accountId: string; path: string; label: string; labelKey: string | null; unread: number; account: string | null }[];
    roles: readonly UnifiedRole[];
    smart: readonly string[];
    knownTags: readonly string[];
    selectedRole: string | null;
    pending: boolean;
    error: 'full' | 'failed' | null;
    notice: 'crossAccount' | null;
    isFavourite: boolean;
  };
  management: {
    available: boolean;
    canEditSelected: boolean;
    canImport: boolean;
    canImportLocal: boolean;
    canCompact: boolean;
    canExport: boolean;
    editor: FolderEditor | null;
    confirmDelete: { path: string; name: string } | null;
    subscriptions: { folders: readonly Folder[]; error: boolean; pending: boolean } | null;
    importStatus: Status<ImportResult>;
    rulesStatus: Status<{ rules: number; changed: number }>;
    exportStatus: Status<{ done: number; failed: number; saved: boolean }>;
    compactStatus: Status<{ purged: number; reclaimedBytes: number; failed: number }>;
    movablePaths: readonly string[];
  };
  quota: QuotaMeter | null;
}

export interface FolderPaneController extends Controller<FolderPaneModel> {
  /** Reads the folders of the shown account again (after a change of mailbox). */
  refresh(): Promise<void>;
  /** Reads the unread counts again; the tree is rebuilt only when one changed. */
  refreshCounts(): Promise<void>;
  applySettings(settings: SettingsRecord): void;
  importFiles(kind: 'import' | 'local', files: readonly PickedMailFile[]): Promise<void>;
  /** Drops: a folder on another folder (null: the top level), a row or a favourite. */
  dropFolder(path: string, target: string | null): Promise<void>;
  dropMessage(rowId: string, target: { accountId: string; path: string }): Promise<void>;
  reorderFavourite(dragged: FavouriteFolder, target: FavouriteFolder): Promise<void>;
  /** Whether a dragged folder may land on a target (itself, its descendants and placeholders refused). */
  canDropFolder(path: string, target: string | null): boolean;
  canDropMessage(target: string): boolean;
  stop(): void;
}

const NO_DROP = new Set(['all', 'flagged']);

export function createFolderPaneController(deps: FolderPaneDeps): FolderPaneController {
  let registry = new FolderRegistry('');
  let accountId: string | null = null;
  let unread: Record<string, number> = {};
  let prefs: FolderPrefs = readFolderPrefs(undefined);
  let expanded = new Set<string>();
  let selectedPath: string | null = null;
  let selectedRole: string | null = null;
  let loadKey = 0;
  let writes: Promise<unknown> = Promise.resolve();
  const stops: (() => void)[] = [];
  // The last quota read of each account: the page reads quotas on its own schedule.
  const quotas = new Map<string, QuotaMeter | null>();

  let model: FolderPaneModel = {
    accountId: null, unified: false, accounts: [], phase: 'idle', error: null, rows: [], folders: [], selectedPath: null,
    favourites: { collapsed: false, items: [], roles: ['inbox'], smart: [], knownTags: [], selectedRole: null, pending: false, error: null, notice: null, isFavourite: false },
    management: {
      available: false, canEditSelected: false, canImport: false, canImportLocal: false, canCompact: false, canExport: false, editor: null, confirmDelete: null, subscriptions: null,
      importStatus: null, rulesStatus: null, exportStatus: null, compactStatus: null, movablePaths: [],
    },
    quota: null,
  };
  const store = createModelStore(model);

  const transport = (): MailTransport | null => (accountId === null ? null : deps.transport(accountId));
  const account = (): PaneAccount | undefined => deps.accounts().find((a) => a.id === accountId);
  const overrides = (): readonly string[] => account()?.overrides ?? [];

  function publish(patch: Partial<FolderPaneModel> = {}, management: Partial<FolderPaneModel['management']> = {}, favourites: Partial<FolderPaneModel['favourites']> = {}): void {
    const folders = registry.list();
    const rows = accountId === null ? [] : buildTree({ folders, unread, selectedPath, expanded, expandAll: false, hideUnsubscribed: true, locale: deps.locale?.() ?? 'fr', openSelected: false });
    const shown = deps.shown();
    const t = transport();
    const single = shown.length === 1 && accountId !== null;
    const selected = selectedPath === null ? undefined : registry.get(selectedPath);
    const importable = !!selected && selected.specialUse !== 'all' && selected.specialUse !== 'flagged';
    // The unified view offers the favourites of every account it shows.
    const shownIds = deps.shown();
    const favs = prefs.favorites.filter((f) => (accountId === null ? shownIds.length > 1 && shownIds.includes(f.accountId) : f.accountId === accountId)).map((f) => {
      const folder = f.accountId === accountId ? registry.get(f.path) : undefined;
      const labelKey = folder?.specialUse ? `folders.special.${folder.specialUse}` : null;
      // A favourite of another account than the one shown names its account.
      const owner = f.accountId === accountId ? null : deps.accounts().find((a) => a.id === f.accountId)?.name ?? null;
      return { accountId: f.accountId, path: f.path, label: folder?.name ?? f.path.split(folder?.delimiter || '/').pop() ?? f.path, labelKey, unread: unread[f.path] ?? 0, account: owner };
    });
    model = {
      ...model,
      accountId,
      unified: shown.length > 1,
      accounts: deps.accounts().map((a) => ({ ...a, current: a.id === accountId && shown.length === 1 })),
      rows,
      folders,
      selectedPath,
      ...patch,
      favourites: {
        ...model.favourites,
        items: favs,
        roles: prefs.unifiedFavorites,
        smart: prefs.smartFavorites,
        knownTags: deps.knownTags?.() ?? [],
        selectedRole,
        isFavourite: selectedPath !== null && prefs.favorites.some((f) => f.accountId === accountId && f.path === selectedPath),
        ...favourites,
      },
      management: {
        ...model.management,
        available: single && !!t && typeof t.createFolder === 'function',
        canEditSelected: single && canEditFolder(selected, overrides()),
        canImport: single && importable && !!t && typeof t.depositMessages === 'function',
        canImportLocal: single && account()?.pop3 === true && !!t && typeof t.depositMessages === 'function' && typeof t.createFolder === 'function',
        canCompact: single && !!t && typeof t.compactFolders === 'function',
        canExport: single && !!selected && !!deps.saveFile && !!t && typeof t.getRawMessage === 'function',
        movablePaths: folders.filter((f) => canEditFolder(f, overrides())).map((f) => f.path),
        ...management,
      },
    };
    store.set(model);
  }

  async function refresh(): Promise<void> {
    const shown = deps.shown();
    const key = ++loadKey;
    const next = shown.length === 1 ? shown[0]! : null;
    if (next !== accountId) {
      accountId = next;
      registry = new FolderRegistry(next ?? '');
      unread = {};
      expanded = new Set();
      selectedPath = next === null ? null : deps.lastFolder?.(next) ?? 'INBOX';
      selectedRole = next === null ? 'inbox' : null;
      model = { ...model, quota: next === null ? null : quotas.get(next) ?? null, management: { ...model.management, editor: null, confirmDelete: null, subscriptions: null, importStatus: null, rulesStatus: null, exportStatus: null, compactStatus: null } };
    }
    const t = transport();
    if (accountId === null || !t) {
      publish({ phase: 'ready', error: null });
      return;
    }
    if (typeof t.listFolders !== 'function') {
      // A transport without folders (the in-page demo) shows its inbox alone.
      registry = new FolderRegistry(accountId, [readFolder(accountId, { path: 'INBOX', specialUse: 'inbox' })!]);
      publish({ phase: 'ready', error: null });
      return;
    }
    publish({ phase: registry.list().length === 0 ? 'loading' : model.phase });
    try {
      const listed = await t.listFolders(accountId);
      if (key !== loadKey) return;
      const first = registry.list().length === 0;
      registry = new FolderRegistry(accountId, listed.map((r) => readFolder(accountId!, r)).filter((f): f is Folder => f !== null));
      if (selectedPath !== null && !registry.get(selectedPath)) selectedPath = registry.bySpecialUse('inbox')?.path ?? null;
      // The folder shown when the account opens has its chain opened, as a selection does.
      const shownFolder = selectedPath === null ? undefined : registry.get(selectedPath);
      if (first && shownFolder) for (const a of ancestorPaths(shownFolder.path, shownFolder.delimiter)) expanded.add(a);
      publish({ phase: 'ready', error: null });
    } catch (error) {
      if (key !== loadKey) return;
      publish({ phase: 'error', error: errorText(error) });
      return;
    }
    await refreshCounts();
  }

  async function refreshCounts(): Promise<void> {
    const t = transport();
    if (accountId === null || !t) return;
    const key = loadKey;
    try {
      const counts = await t.folderUnreadCounts(accountId);
      if (key !== loadKey) return;
      const next: Record<string, number> = {};
      for (const [path, n] of Object.entries(counts ?? {})) if (typeof n === 'number' && n >= 0) next[path] = n;
      const changed = Object.keys(next).length !== Object.keys(unread).length || Object.entries(next).some(([p, n]) => unread[p] !== n);
      if (!changed) return;
      unread = next;
      publish();
    } catch {
      // Counts are background work: the tree keeps the ones it had.
    }
  }

  const applySettings = (record: SettingsRecord): void => {
    prefs = readFolderPrefs(record['folders']);
    publish();
  };

  /** Writes the folder preferences through the settings queue; in memory without settings. */
  function savePrefs(next: FolderPrefs): Promise<boolean> {
    prefs = next;
    publish({}, {}, { pending: !!deps.settings, error: null });
    const settings = deps.settings;
    if (!settings) return Promise.resolve(true);
    const group = { favorites: next.favorites, unifiedFavorites: next.unifiedFavorites, smartFavorites: next.smartFavorites, recentMoves: next.recentMoves };
    const run = writes.then(() => settings.updateSettings({ folders: group })).then(
      () => {
        publish({}, {}, { pending: false });
        return true;
      },
      () => {
        publish({}, {}, { pending: false, error: 'failed' });
        return false;
      },
    );
    writes = run;
    return run;
  }

  function select(path: string): void {
    const f = registry.get(path);
    if (!f || !f.selectable || accountId === null) return;
    selectedPath = path;
    selectedRole = null;
    for (const a of ancestorPaths(path, f.delimiter)) expanded.add(a);
    deps.navigation.leaveSearch();
    deps.navigation.openFolder(accountId, path);
    publish({}, { editor: null, confirmDelete: null, importStatus: null, rulesStatus: null, exportStatus: null, compactStatus: null }, { notice: null, error: null });
  }

  const attr = (el: ElementRef, name: string): string => el.getAttribute(name) ?? '';
  const field = (el: ElementRef, name: string): string => {
    const v = el.getFormFieldValue(name);
    return typeof v === 'string' ? v : '';
  };

  function openEditor(mode: 'create' | 'rename'): void {
    const folders = registry.list();
    const target = mode === 'rename' && selectedPath !== null ? registry.get(selectedPath) ?? null : null;
    if (mode === 'rename' && (!target || !canEditFolder(target, overrides()))) return;
    publish({}, {
      confirmDelete: null,
      editor: {
        mode, path: target?.path ?? null, name: target?.name ?? '', parentPath: mode === 'rename' ? target?.parentPath ?? null : selectedPath,
        parents: parentChoices(folders, target), error: null, pending: false, transfer: null,
      },
    });
  }

  async function submitEditor(name: string, parentRaw: string): Promise<void> {
    const editor = model.management.editor;
    const t = transport();
    if (!editor || editor.pending || accountId === null || !t) return;
    const parentPath = parentRaw === '' ? null : parentRaw;
    const parentOk = editor.parents.some((p) => p.path === parentPath);
    const folders = registry.list();
    const check = parentOk ? checkFolderName(name, parentPath, folders, editor.path) : 'invalid';
    if (check !== 'ok') {
      publish({}, { editor: { ...editor, name, parentPath, error: check } });
      return;
    }
    const moving = editor.path === null ? null : registry.get(editor.path) ?? null;
    const transfer = moving !== null && crossesArchive(moving, parentPath, folders);
    publish({}, { editor: { ...editor, name, parentPath, error: null, pending: true, transfer: transfer ? { done: 0, total: 0 } : null } });
    try {
      if (editor.mode === 'create' || moving === null) {
        await requireCapability(t, 'createFolder')(accountId, name, parentPath);
      } else {
        const answer = await requireCapability(t, 'renameFolder')(accountId, moving.path, name, parentPath);
        const to = typeof (answer as { path?: unknown })?.path === 'string' ? (answer as { path: string }).path : pathUnder(parentPath, name, moving.delimiter);
        const favs = renameFavourites(prefs.favorites, accountId, moving.path, to, moving.delimiter);
        if (favs.some((f, i) => f !== prefs.favorites[i])) void savePrefs({ ...prefs, favorites: favs });
        if (selectedPath !== null && isUnder(selectedPath, moving.path, moving.delimiter)) selectedPath = to + selectedPath.slice(moving.path.length);
        registry.renameWithDescendants(moving.path, to);
      }
      if (parentPath !== null) {
        expanded.add(parentPath);
        for (const a of ancestorPaths(parentPath, moving?.delimiter ?? folders[0]?.delimiter ?? '/')) expanded.add(a);
      }
      publish({}, { editor: null });
      await refresh();
      if (selectedPath !== null && accountId !== null && moving !== null) deps.navigation.openFolder(accountId, selectedPath);
    } catch (error) {
      const text = errorText(error);
      const kind = editor.mode === 'create' ? 'failed' : classifyTransferError(text, transfer);
      publish({}, { editor: { ...model.management.editor!, pending: false, transfer: null, error: kind } });
    }
  }

  async function confirmDelete(): Promise<void> {
    const pending = model.management.confirmDelete;
    const t = transport();
    if (!pending || accountId === null || !t) return;
    const f = registry.get(pending.path);
    if (!f || !canEditFolder(f, overrides())) return;
    try {
      await requireCapability(t, 'deleteFolder')(accountId, f.path);
    } catch (error) {
      publish({ error: errorText(error) }, { confirmDelete: null });
      return;
    }
    const favs = dropFavourites(prefs.favorites, accountId, f.path, f.delimiter);
    if (favs.length !== prefs.favorites.length) void savePrefs({ ...prefs, favorites: favs });
    registry.removeWithDescendants(f.path);
    const above = f.parentPath !== null && registry.get(f.parentPath) ? f.parentPath : registry.bySpecialUse('inbox')?.path ?? null;
    publish({}, { confirmDelete: null });
    if (above !== null) select(above);
    await refresh();
  }

  async function toggleSubscription(path: string): Promise<void> {
    const t = transport();
    const f = registry.get(path);
    const subs = model.management.subscriptions;
    if (!f || !t || accountId === null || !subs || subs.pending || f.specialUse === 'inbox') return;
    publish({}, { subscriptions: { ...subs, pending: true, error: false } });
    try {
      await requireCapability(t, 'setFolderSubscription')(accountId, path, !f.subscribed);
      registry.upsert({ ...f, subscribed: !f.subscribed });
      await refresh();
      publish({}, { subscriptions: { folders: registry.list(), pending: false, error: false } });
    } catch {
      publish({}, { subscriptions: { folders: registry.list(), pending: false, error: true } });
    }
  }

  async function deposit(t: MailTransport, folder: string, messages: readonly { raw: string; seen: boolean; draft: boolean }[], progress: { done: number; failed: number; total: number }): Promise<void> {
    for (const batch of depositBatches(messages, (m) => m.raw.length)) {
      try {
        const answer = (await requireCapability(t, 'depositMessages')(accountId!, folder, batch.map((m) => ({ raw: latin1ToBytes(m.raw), seen: m.seen })))) as { deposited?: unknown; failed?: unknown } | null;
        const failed = typeof answer?.failed === 'number' ? answer.failed : Array.isArray(answer?.failed) ? answer.failed.length : 0;
        progress.failed += Math.min(batch.length, failed);
        progress.done += batch.length - Math.min(batch.length, failed);
      } catch {
        progress.failed += batch.length;
      }
      publish({}, { importStatus: { phase: 'running', done: progress.done + progress.failed, total: progress.total } });
    }
  }

  async function importFiles(kind: 'import' | 'local', files: readonly PickedMailFile[]): Promise<void> {
    const t = transport();
    if (accountId === null || !t || model.management.importStatus?.phase === 'running') return;
    const target = selectedPath;
    if (kind === 'import' && (!model.management.canImport || target === null)) return;
    if (kind === 'local' && !model.management.canImportLocal) return;
    const tooLarge: string[] = [];
    let skipped = 0;
    const groups = new Map<string, { raw: string; seen: boolean; draft: boolean }[]>();
    const failedFolders = new Set<string>();
    publish({}, { importStatus: { phase: 'running', done: 0, total: 0 } });
    for (const file of files) {
      if (file.size > IMPORT_MAX_BYTES) {
        tooLarge.push(file.name);
        continue;
      }
      let folder = target!;
      if (kind === 'local') {
        const mapped = localFolderOf(file.path || file.name);
        if (mapped.kind !== 'folder') {
          if (mapped.kind === 'rejected') skipped++;
          continue;
        }
        folder = mapped.components.join(registry.list()[0]?.delimiter || '/');
        const ok = await ensureFolder(t, mapped.components);
        if (!ok) failedFolders.add(folder);
      }
      let messages: ReturnType<typeof readMbox> = [];
      try {
        messages = readMbox(await file.bytes());
      } catch {
        messages = [];
      }
      if (messages.length === 0) {
        skipped++;
        continue;
      }
      groups.set(folder, [...(groups.get(folder) ?? []), ...messages]);
    }
    const total = [...groups.values()].reduce((n, list) => n + list.length, 0);
    const progress = { done: 0, failed: 0, total };
    for (const [folder, messages] of groups) {
      if (failedFolders.has(folder)) {
        progress.failed += messages.length;
        continue;
      }
      await deposit(t, folder, messages, progress);
    }
    publish({}, { importStatus: { phase: 'done', done: progress.done, failed: progress.failed, skipped, tooLarge } });
    if (progress.done > 0) {
      deps.navigation.refreshList();
      void refresh();
    }
  }

  /** Creates the missing folders of a chain, level by level; false when one creation failed. */
  async function ensureFolder(t: MailTransport, components: readonly string[]): Promise<boolean> {
    const d = registry.list()[0]?.delimiter || '/';
    let above: string | null = null;
    for (const name of components) {
      const path = pathUnder(above, name, d);
      const existing = registry.list().find((f) => f.path.toLowerCase() === path.toLowerCase());
      if (existing) {
        above = existing.path;
        continue;
      }
      try {
        const answer = await requireCapability(t, 'createFolder')(accountId!, name, above);
        const created = typeof (answer as { path?: unknown })?.path === 'string' ? (answer as { path: string }).path : path;
        registry.upsert(readFolder(accountId!, { path: created, delimiter: d, parentPath: above })!);
        above = created;
      } catch {
        return false;
      }
    }
    return true;
  }

  async function runRules(): Promise<void> {
    const t = transport();
    if (accountId === null || !t || selectedPath === null || typeof t.runRulesOnFolder !== 'function') return;
    publish({}, { rulesStatus: { phase: 'running' } });
    try {
      const answer = (await t.runRulesOnFolder(accountId, selectedPath)) as { rules?: unknown; changed?: unknown } | null;
      const rules = typeof answer?.rules === 'number' ? answer.rules : 0;
      const changed = typeof answer?.changed === 'number' ? answer.changed : 0;
      publish({}, { rulesStatus: { phase: 'done', rules, changed } });
      if (changed > 0) {
        deps.navigation.refreshList();
        void refreshCounts();
      }
    } catch (error) {
      publish({}, { rulesStatus: { phase: 'failed', error: errorText(error) } });
    }
  }

  /** The open folder as one mbox file, oldest first, saved through the save-file service. */
  async function exportFolder(): Promise<void> {
    const t = transport();
    const f = selectedPath === null ? undefined : registry.get(selectedPath);
    if (accountId === null || !t || !f || !deps.saveFile || !model.management.canExport || model.management.exportStatus?.phase === 'running') return;
    publish({}, { exportStatus: { phase: 'running', done: 0, total: 0 } });
    try {
      const listed = [...(await t.listMessages(accountId, f.path))].sort((a, b) => (Date.parse(a.date) || 0) - (Date.parse(b.date) || 0));
      const entries: { raw: string; seen: boolean; date: string }[] = [];
      let bytes = 0;
      let failed = 0;
      for (let i = 0; i < listed.length; i++) {
        const m = listed[i]!;
        try {
          const raw = await requireCapability(t, 'getRawMessage')(accountId, m.id);
          bytes += raw.length;
          if (bytes > IMPORT_MAX_BYTES) {
            publish({}, { exportStatus: { phase: 'failed', error: 'tooLarge' } });
            return;
          }
          entries.push({ raw: bytesToLatin1(raw), seen: m.seen === true, date: m.date });
        } catch {
          failed++;
        }
        if ((i + 1) % 25 === 0) publish({}, { exportStatus: { phase: 'running', done: i + 1, total: listed.length } });
      }
      const saved = await deps.saveFile({ name: fileNameFromText(f.name, 'dossier', '.mbox'), type: 'application/mbox', bytes: latin1ToBytes(writeMbox(entries)) });
      publish({}, { exportStatus: { phase: 'done', done: entries.length, failed, saved } });
    } catch (error) {
      publish({}, { exportStatus: { phase: 'failed', error: errorText(error) } });
    }
  }

  async function compact(): Promise<void> {
    const t = transport();
    if (accountId === null || !t || !model.management.canCompact) return;
    publish({}, { compactStatus: { phase: 'running' } });
    try {
      const answer = (await requireCapability(t, 'compactFolders')(accountId)) as { purged?: unknown; reclaimedBytes?: unknown; failed?: unknown } | null;
      const num = (v: unknown): number => (typeof v === 'number' && v >= 0 ? v : Array.isArray(v) ? v.length : 0);
      const purged = num(answer?.purged);
      publish({}, { compactStatus: { phase: 'done', purged, reclaimedBytes: num(answer?.reclaimedBytes), failed: num(answer?.failed) } });
      if (purged > 0) deps.navigation.refreshList();
    } catch (error) {
      publish({}, { compactStatus: { phase: 'failed', error: errorText(error) } });
    }
  }

  function canDropFolder(path: string, target: string | null): boolean {
    const f = registry.get(path);
    if (!f || !canEditFolder(f, overrides())) return false;
    if (target === null) return f.parentPath !== null;
    const to = registry.get(target);
    if (!to || isUnder(target, path, f.delimiter) || target === f.parentPath) return false;
    return parentChoices(registry.list(), f).some((c) => c.path === target);
  }

  async function dropFolder(path: string, target: string | null): Promise<void> {
    if (!canDropFolder(path, target)) return;
    const f = registry.get(path)!;
    publish({}, { editor: { mode: 'rename', path: f.path, name: f.name, parentPath: target, parents: parentChoices(registry.list(), f), error: null, pending: false, transfer: null } });
    await submitEditor(f.name, target ?? '');
  }

  const canDropMessage = (target: string): boolean => {
    const f = registry.get(target);
    return !!f && f.selectable && !NO_DROP.has(f.specialUse ?? '');
  };

  async function dropMessage(rowId: string, target: { accountId: string; path: string }): Promise<void> {
    const owner = deps.navigation.rowAccount(rowId);
    if (owner === null) return;
    if (owner !== target.accountId) {
      publish({}, {}, { notice: 'crossAccount' });
      return;
    }
    if (target.accountId === accountId && !canDropMessage(target.path)) return;
    if (model.favourites.notice !== null) publish({}, {}, { notice: null });
    await deps.navigation.moveRow(rowId, target.path);
    void savePrefs({ ...prefs, recentMoves: noteRecentMove(prefs.recentMoves, target) });
    void refreshCounts();
  }

  async function reorderFavourite(dragged: FavouriteFolder, target: FavouriteFolder): Promise<void> {
    if (model.favourites.pending) return;
    await savePrefs({ ...prefs, favorites: reorderFavourites(prefs.favorites, dragged, target) });
  }

  const actions: ActionTable = {
    'folder.select': (el) => {
      const owner = attr(el, 'data-account-id');
      if (accountId === null && owner !== '' && model.favourites.items.some((f) => f.accountId === owner && f.path === attr(el, 'data-folder-path'))) {
        deps.navigation.showAccountFolder?.(owner, attr(el, 'data-folder-path'));
        return;
      }
      select(attr(el, 'data-folder-path'));
    },
    'folder.toggleExpand': (el) => {
      const path = attr(el, 'data-folder-path');
      const row = model.rows.find((r) => r.path === path);
      if (!row || !row.hasChildren) return;
      if (row.expanded) expanded.delete(path);
      else expanded.add(path);
      publish();
    },
    'mail.favorites.toggle': () => publish({}, {}, { collapsed: !model.favourites.collapsed }),
    'folder.toggleFavorite': async () => {
      if (accountId === null || selectedPath === null || model.favourites.pending) return;
      const outcome = toggleFavourite(prefs.favorites, { accountId, path: selectedPath });
      if (!outcome.ok) {
        publish({}, {}, { error: 'full' });
        return;
      }
      await savePrefs({ ...prefs, favorites: outcome.favorites });
    },
    'favorites.unified.toggle': async (el) => {
      const role = attr(el, 'data-unified-role') as UnifiedRole;
      if (!(UNIFIED_ROLES as readonly string[]).includes(role)) return;
      await savePrefs({ ...prefs, unifiedFavorites: toggleRole(prefs.unifiedFavorites, role) });
    },
    'favorites.smart.toggle': async (el) => {
      await savePrefs({ ...prefs, smartFavorites: toggleSmart(prefs.smartFavorites, attr(el, 'data-smart'), deps.knownTags?.() ?? []) });
    },
    'select-account': (el) => {
      const role = attr(el, 'data-unified-role');
      const id = attr(el, 'data-account-id');
      if (role !== '') {
        selectedRole = role;
        if (role === 'flagged' || role.startsWith('tag:')) {
          deps.navigation.searchSmart(role === 'flagged' ? { flagged: true } : { tag: role.slice(4) });
          publish();
          return;
        }
        deps.navigation.selectAccount(null, role);
        publish();
        return;
      }
      if (id !== '') deps.navigation.selectAccount(id);
    },
    'folder.new': () => openEditor('create'),
    'folder.rename': () => openEditor('rename'),
    'folder.delete': () => {
      const f = selectedPath === null ? undefined : registry.get(selectedPath);
      if (!f || !canEditFolder(f, overrides())) return;
      publish({}, { editor: null, confirmDelete: { path: f.path, name: f.name } });
    },
    'folder.confirmDelete': () => confirmDelete(),
    'folder.cancel': () => publish({}, { editor: null, confirmDelete: null }),
    'folder.submit': (el) => submitEditor(field(el, 'name'), field(el, 'parentPath')),
    'folder.stopTransfer': async () => {
      const editor = model.management.editor;
      const t = transport();
      if (!editor?.transfer || editor.path === null || accountId === null || !t) return;
      try {
        await requireCapability(t, 'cancelFolderTransfer')(accountId, editor.path);
      } catch {
        // The transfer's own answer tells how it ended.
      }
    },
    'folder.drop': (el) => dropFolder(attr(el, 'data-folder-path'), el.getAttribute('data-target-path')),
    'message.drop': (el) => dropMessage(attr(el, 'data-message-id'), { accountId: attr(el, 'data-account-id') || accountId || '', path: attr(el, 'data-target-path') }),
    'favorite.reorder': (el) => reorderFavourite(
      { accountId: attr(el, 'data-account-id'), path: attr(el, 'data-folder-path') },
      { accountId: attr(el, 'data-account-id'), path: attr(el, 'data-target-path') },
    ),
    'folder.subscriptions': () => publish({}, { subscriptions: { folders: registry.list(), error: false, pending: false } }),
    'folder.toggleSubscription': (el) => toggleSubscription(attr(el, 'data-folder-path')),
    'folder.subscriptionsDismiss': () => publish({}, { subscriptions: null }),
    'folder.import': () => {
      if (model.management.canImport) deps.pickFiles?.('import');
    },
    'folder.importThunderbirdLocal': () => {
      if (model.management.canImportLocal) deps.pickFiles?.('local');
    },
    'folder.importDismiss': () => publish({}, { importStatus: null }),
    'folder.export': () => exportFolder(),
    'folder.exportDismiss': () => publish({}, { exportStatus: null }),
    'folder.runRules': () => runRules(),
    'folder.rulesDismiss': () => publish({}, { rulesStatus: null }),
    'folder.compact': () => compact(),
    'folder.compactDismiss': () => publish({}, { compactStatus: null }),
  };

  if (deps.onQuota) {
    stops.push(deps.onQuota((id, raw) => {
      const q = readQuota(raw);
      const meter = q ? quotaMeter(q) : null;
      quotas.set(id, meter);
      if (id === accountId) publish({ quota: meter });
    }));
  }
  if (deps.onTransfer) {
    stops.push(deps.onTransfer((id, progress) => {
      const editor = model.management.editor;
      if (id !== accountId || !editor?.transfer || typeof progress !== 'object' || progress === null) return;
      const p = progress as Record<string, unknown>;
      const n = (k: string): number | undefined => (typeof p[k] === 'number' && (p[k] as number) >= 0 ? (p[k] as number) : undefined);
      const bytes = n('totalBytes') !== undefined ? { doneBytes: n('doneBytes') ?? 0, totalBytes: n('totalBytes')! } : {};
      publish({}, { editor: { ...editor, transfer: { done: n('done') ?? 0, total: n('total') ?? 0, ...bytes } } });
    }));
  }

  return {
    getModel: () => model,
    subscribe: store.subscribe,
    actions,
    load: refresh,
    refresh,
    refreshCounts,
    applySettings,
    importFiles,
    dropFolder,
    dropMessage,
    reorderFavourite,
    canDropFolder,
    canDropMessage,
    stop() {
      for (const s of stops.splice(0)) s();
    },
  };
}
