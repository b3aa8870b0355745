// The folder pane as a part of the mail screen: the folder and search controllers made from the
// screen's context, the navigation they need (open a folder, switch mailbox, show results), the
// drags and drops on the pane and the file inputs of the imports.
import { MESSAGE_DRAG_TYPE } from '../../behaviours/message-menu';
import { MAIL_IMPORT_TYPES } from '../format/mbox';
import { pageFileSaver } from '../attachments/save-file';
import type { ListedMessage } from '../list';
import { listingOf } from '../list-controller';
import { UNIFIED_ID, writeLastView } from '../../frame/last-view';
import type { SettingsRecord } from '../../settings/record';
import { readCustomTags } from '../tags';
import { createSearchController, type SearchController } from '../search/controller';
import { attachSearchKeys } from '../search/keys';
import { attachFolderKeys } from './keys';
import type { FolderPanePart, ScreenContext } from '../screen/slots';
import { createFolderPaneController, type FolderNavigation, type FolderPaneController, type PaneAccount, type PickedMailFile } from './controller';
import { folderPaneView } from './pane';

export const FOLDER_TYPE = 'application/x-quillane-folder';
export const FAVOURITE_TYPE = 'application/x-quillane-favorite';
const COUNTS_EVERY_MS = 60_000;

interface AccountLike {
  account: { id: string; type?: unknown; email?: unknown; displayName?: unknown; protocol?: unknown };
  identity?: { color?: unknown };
  specialFolderOverrides?: Record<string, string>;
}

function paneAccounts(context: ScreenContext): PaneAccount[] {
  const placeholder = context.client.inMemory.account.account.id;
  return (context.client.settings.listAccounts() as unknown as AccountLike[])
    .filter((e) => e.account.id !== placeholder)
    .map((e) => ({
      id: e.account.id,
      name: (typeof e.account.displayName === 'string' && e.account.displayName) || (typeof e.account.email === 'string' && e.account.email) || e.account.id,
      colour: typeof e.identity?.color === 'string' ? e.identity.color : 'gray',
      pop3: e.account.type === 'pop3' || e.account.protocol === 'pop3',
      overrides: Object.values(e.specialFolderOverrides ?? {}).filter((p) => typeof p === 'string' && p !== ''),
    }));
}

/** The folder pane part; `controllers` exposes its controllers to tests. */
export function folderPanePart(context: ScreenContext): FolderPanePart & { folders: FolderPaneController; search: SearchController } {
  const settings = { updateSettings: (c: Parameters<typeof context.client.settings.updateSettings>[0]) => context.client.settings.updateSettings(c) };
  let tags: { keyword: string; name: string }[] = [];
  // The search listing shown, put back when a refresh of the folder's listing replaced it.
  let shownSearch: ReturnType<typeof listingOf> | null = null;
  let root: HTMLElement | null = null;
  const shown = (): readonly string[] => context.mailbox.getModel().shown;
  const inbox = () => context.mailbox.getModel().inbox;
  const loaded = (): readonly (ListedMessage & { accountId: string })[] => {
    const i = inbox();
    return i.phase === 'mail' ? i.messages : [];
  };
  const navigation: FolderNavigation = {
    openFolder(accountId, path) {
      void context.mailbox.openFolder(accountId, path);
    },
    selectAccount(accountId, unifiedRole) {
      writeLastView(context.storage, { accountId: accountId ?? UNIFIED_ID, ...(unifiedRole ? { unifiedRole } : {}) });
      void context.mailbox.selectMailbox();
    },
    showAccountFolder(accountId, path) {
      writeLastView(context.storage, { accountId, folder: { accountId, path } });
      void context.mailbox.selectMailbox().then(() => context.mailbox.openFolder(accountId, path));
    },
    rowAccount: (rowId) => context.resolve(rowId)?.accountId ?? null,
    // The screen's own move: undoable, the checked rows along.
    moveRow: (rowId, path) => context.moveRow(rowId, path),
    refreshList: () => context.refresh(),
    leaveSearch: () => search.leave(),
    searchSmart(criteria) {
      writeLastView(context.storage, { accountId: UNIFIED_ID, unifiedRole: 'inbox' });
      void context.mailbox.selectMailbox().then(() => search.run(criteria));
    },
  };

  // Exports save through the page's one save-file service (the native dialog in the shell).
  const save = pageFileSaver(context.doc);

  const folders = createFolderPaneController({
    accounts: () => paneAccounts(context),
    shown,
    transport: (id) => context.transportOf(id),
    settings,
    navigation,
    // The account's own view: the unified role's folders may still be listed while it opens.
    lastFolder: (id) => context.mailbox.folderOf(id, false),
    pickFiles: (kind) => root?.querySelector<HTMLInputElement>(kind === 'import' ? '#ql-folder-import-input' : '#ql-folder-local-input')?.click(),
    ...(context.client.mail ? { onTransfer: context.client.mail.onFolderTransfer.bind(context.client.mail), onQuota: context.client.mail.onQuotaRead.bind(context.client.mail) } : {}),
    saveFile: async (file) => {
      const outcome = await save({ filename: file.name, mimeType: file.type, data: file.bytes });
      return outcome === 'saved' || outcome === 'downloaded';
    },
    knownTags: () => tags.map((t) => t.keyword),
    locale: () => context.texts().locale,
  });

  const search = createSearchController({
    shown,
    transport: (id) => context.transportOf(id),
    queryContext: () => {
      const own = paneAccounts(context).filter((a) => shown().includes(a.id)).map((a) => a.id);
      const addresses = (context.client.settings.listAccounts() as unknown as AccountLike[])
        .filter((e) => own.includes(e.account.id) && typeof e.account.email === 'string' && e.account.email !== '')
        .map((e) => e.account.email as string);
      return { ownAddresses: addresses, tags, folders: folders.getModel().folders.map((f) => ({ path: f.path, name: f.name, specialUse: f.specialUse })), snoozeFolder: null };
    },
    settings,
    listing: {
      loaded,
      showResults(results) {
        const i = inbox();
        if (results === null) {
          shownSearch = null;
          if (i.phase === 'mail') context.list.setListing(listingOf(i, context.client.settings.listAccounts()));
          context.refresh();
          return;
        }
        const accounts = context.client.settings.listAccounts();
        const base = listingOf({ title: i.phase === 'mail' ? i.title : '', unified: results.unified, messages: results.messages }, accounts);
        shownSearch = { ...base, title: context.texts().t('search.form.title'), inbox: false };
        context.list.setListing(shownSearch);
      },
    },
    senderOf: (rowId) => {
      const ref = rowId ? context.resolve(rowId) : context.openMessage();
      if (!ref) return null;
      const m = loaded().find((x) => x.accountId === ref.accountId && x.id === ref.messageId);
      const from = m?.from ?? '';
      const angle = /<([^>]+)>/.exec(from);
      return (angle ? angle[1]! : from).trim() || null;
    },
  });

  const readTags = (record: SettingsRecord): void => {
    tags = readCustomTags((record['tags'] as Record<string, unknown> | undefined)?.['custom']).map((t) => ({ keyword: t.keyword, name: t.name }));
  };

  // Mailbox changes: another mailbox lists its folders again; new messages refresh the counts.
  let shownKey = '';
  let lastInbox: unknown = null;
  const followMailbox = (): void => {
    const key = shown().join('\n');
    if (key !== shownKey) {
      shownKey = key;
      lastInbox = inbox();
      search.leave();
      void folders.refresh().then(() => search.refreshFolderCounts());
      return;
    }
    if (inbox() !== lastInbox) {
      lastInbox = inbox();
      // After the screen's own listener, which hands the list the folder's listing.
      queueMicrotask(() => {
        if (shownSearch && search.getModel().active !== null) context.list.setListing(shownSearch);
      });
      void folders.refreshCounts();
      void search.refreshFolderCounts();
    }
  };
  const timer = setInterval(() => {
    void folders.refreshCounts();
    void search.refreshFolderCounts();
  }, COUNTS_EVERY_MS);
  const unfollow = context.mailbox.subscribe(followMailbox);

  return {
    folders,
    search,
    actions: { ...folders.actions, ...search.actions },
    subscribe(listener) {
      const a = folders.subscribe(() => listener());
      const b = search.subscribe(() => listener());
      return () => {
        a();
        b();
      };
    },
    attach(view) {
      root = view;
      const stopDrops = attachDrops(view, folders);
      const keys = attachSearchKeys(view);
      const editor = attachFolderKeys(view);
      // The search form's fields as typed, so that a redraw while typing keeps the text.
      const onInput = (e: Event): void => {
        const el = e.target;
        if (!(el instanceof HTMLInputElement || el instanceof HTMLSelectElement) || !el.closest('[data-form="search"]')) return;
        search.typed(el.name, el instanceof HTMLInputElement && el.type === 'checkbox' ? el.checked : el.value);
      };
      view.addEventListener('input', onInput);
      return () => {
        view.removeEventListener('input', onInput);
        stopDrops();
        keys();
        editor();
      };
    },
    applySettings(record) {
      readTags(record);
      folders.applySettings(record);
      search.applySettings(record);
    },
    async load() {
      shownKey = shown().join('\n');
      lastInbox = inbox();
      await folders.load();
      await search.load();
    },
    render: (texts) => folderPaneView(texts, folders.getModel(), search.getModel()),
    searchScope() {
      const active = search.getModel().active;
      return shownSearch && active ? { folder: active.folderId ?? null } : null;
    },
    folder(accountId, path) {
      const m = folders.getModel();
      const f = m.accountId === accountId ? m.folders.find((x) => x.path === path) : undefined;
      return f ? { name: f.name, specialUse: f.specialUse } : null;
    },
    stop() {
      clearInterval(timer);
      unfollow();
      folders.stop();
    },
  };
}

/** The pane's drags and drops and the import inputs, on the live mail view. */
export function attachDrops(view: HTMLElement, folders: FolderPaneController): () => void {
  let dragging: { kind: 'folder'; path: string } | { kind: 'favourite'; accountId: string; path: string } | null = null;
  const pane = (): Element | null => view.querySelector('[data-component="folder-pane"]');
  const rowOf = (e: Event): HTMLElement | null => (e.target instanceof Element ? e.target.closest<HTMLElement>('[data-component="folder-row"], [data-component="favorite"]') : null);
  const inPane = (e: Event): boolean => e.target instanceof Element && !!pane()?.contains(e.target);
  const types = (e: DragEvent): string[] => [...(e.dataTransfer?.types ?? [])];

  const onDragStart = (e: DragEvent): void => {
    const row = rowOf(e);
    if (!row || !e.dataTransfer || row.getAttribute('draggable') !== 'true') return;
    const path = row.getAttribute('data-folder-path') ?? '';
    if (row.getAttribute('data-component') === 'favorite') {
      const accountId = row.getAttribute('data-account-id') ?? '';
      dragging = { kind: 'favourite', accountId, path };
      e.dataTransfer.setData(FAVOURITE_TYPE, JSON.stringify({ accountId, path }));
    } else {
      dragging = { kind: 'folder', path };
      e.dataTransfer.setData(FOLDER_TYPE, path);
    }
    e.dataTransfer.effectAllowed = 'move';
  };

  // What a drop here would do, or null when it is refused.
  const dropAt = (e: DragEvent): (() => Promise<void>) | null => {
    if (!inPane(e)) return null;
    const row = rowOf(e);
    const kinds = types(e);
    const target = row?.getAttribute('data-folder-path') ?? null;
    const onFavourite = row?.getAttribute('data-component') === 'favorite';
    if (kinds.includes(MESSAGE_DRAG_TYPE) && row && target !== null && !row.hasAttribute('data-placeholder')) {
      const accountId = row.getAttribute('data-account-id') ?? folders.getModel().accountId ?? '';
      if (!onFavourite && !folders.canDropMessage(target)) return null;
      return () => folders.dropMessage(e.dataTransfer?.getData(MESSAGE_DRAG_TYPE) ?? '', { accountId, path: target });
    }
    if (kinds.includes(FAVOURITE_TYPE) && onFavourite && target !== null) {
      const read = (): { accountId: string; path: string } | null => {
        try {
          const v = JSON.parse(e.dataTransfer?.getData(FAVOURITE_TYPE) ?? '') as { accountId?: unknown; path?: unknown };
          return typeof v.accountId === 'string' && typeof v.path === 'string' ? { accountId: v.accountId, path: v.path } : null;
        } catch {
          return dragging?.kind === 'favourite' ? dragging : null;
        }
      };
      return async () => {
        const from = read();
        if (from) await folders.reorderFavourite(from, { accountId: row!.getAttribute('data-account-id') ?? '', path: target });
      };
    }
    if (kinds.includes(FOLDER_TYPE) && !onFavourite) {
      const path = dragging?.kind === 'folder' ? dragging.path : null;
      if (row?.hasAttribute('data-placeholder')) return null;
      if (path !== null && !folders.canDropFolder(path, target)) return null;
      return async () => {
        const from = e.dataTransfer?.getData(FOLDER_TYPE) || path;
        if (from && folders.canDropFolder(from, target)) await folders.dropFolder(from, target);
      };
    }
    return null;
  };

  const onDragOver = (e: DragEvent): void => {
    if (!dropAt(e)) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'move';
  };
  const onDrop = (e: DragEvent): void => {
    const run = dropAt(e);
    dragging = null;
    if (!run) return;
    e.preventDefault();
    void run().catch(() => undefined);
  };
  const onDragEnd = (): void => {
    dragging = null;
  };
  const onChange = (e: Event): void => {
    const input = e.target;
    if (!(input instanceof HTMLInputElement) || input.type !== 'file') return;
    const role = input.getAttribute('data-role');
    if (role !== 'folder-import-input' && role !== 'folder-local-input') return;
    const files: PickedMailFile[] = [...(input.files ?? [])].map((f) => ({
      name: f.name,
      size: f.size,
      path: (f as File & { webkitRelativePath?: string }).webkitRelativePath || f.name,
      bytes: async () => new Uint8Array(await f.arrayBuffer()),
    }));
    input.value = '';
    if (files.length > 0) void folders.importFiles(role === 'folder-import-input' ? 'import' : 'local', files);
  };
  // The pickers' inputs live beside the drawn screen, so no redraw replaces one while a pick is open.
  const inputs = [['ql-folder-import-input', 'folder-import-input', false], ['ql-folder-local-input', 'folder-local-input', true]] as const;
  const made = inputs.map(([id, role, directory]) => {
    const input = view.ownerDocument.createElement('input');
    input.type = 'file';
    input.id = id;
    input.multiple = true;
    input.hidden = true;
    input.tabIndex = -1;
    input.setAttribute('data-role', role);
    if (directory) input.setAttribute('webkitdirectory', '');
    else input.accept = MAIL_IMPORT_TYPES.join(',');
    view.append(input);
    return input;
  });
  view.addEventListener('dragstart', onDragStart);
  view.addEventListener('dragover', onDragOver);
  view.addEventListener('drop', onDrop);
  view.addEventListener('dragend', onDragEnd);
  view.addEventListener('change', onChange);
  return () => {
    view.removeEventListener('dragstart', onDragStart);
    view.removeEventListener('dragover', onDragOver);
    view.removeEventListener('drop', onDrop);
    view.removeEventListener('dragend', onDragEnd);
    view.removeEventListener('change', onChange);
    for (const input of made) input.remove();
  };
}
