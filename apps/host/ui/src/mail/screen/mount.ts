// Mounting the mail screen into the frame's mail view: the mailbox controller (target, connections,
// banners), the message list, the reading section (the registered reading pane, else the screen's
// own) and composition, the registered folder pane, message actions and reading blocks, and the
// list's behaviours. The frame mounts it once and keeps the banner strip above it.
import { installActionTable } from '../../actions';
import type { AgentClient } from '../../agent/client';
import type { MailTransport } from '../../agent/mail-types';
import type { ActionTable } from '../../core/contract';
import type { AccountHealthStore } from '../../frame/account-health';
import type { FrameHooks } from '../../frame/hooks';
import type { Texts } from '../../frame/texts-type';
import { html, joinHtml } from '../../html';
import { startListMenus, startMessageListConveniences, startMessageListViewport } from '../../layout';
import { startMessageListKeys } from '../../behaviours/list-keys';
import { startMessageMenu } from '../../behaviours/message-menu';
import { callAction } from '../../actions';
import type { SettingsRecord } from '../../settings/record';
import type { KeyValueStorage } from '../../socle/storage';
import { createViewHost } from '../../view';
import { mountCompose } from '../../compose/mount';
import { splitUnifiedId } from '../list/unified';
import { createListController, listingOf, type ListController } from '../list-controller';
import { messagesPaneView } from '../list-view';
import { startFocusRescue } from './focus-rescue';
import { inboxView } from '../mail-view';
import { createMailboxController, type MailboxController } from '../mailbox-controller';
import { createScreenController, type ScreenController } from './controller';
import { defaultReadingPane } from './reading-part';
import { folderHeading } from './heading';
import { specialFolder } from '../actions/archive';
import { registeredSlots } from './registered';
import type { FlagReminder } from '../message-actions/flag-reminders';
import type { FolderPanePart, ListBlockPart, MessageActionsPart, OpenMessageRef, ReadingBlockPart, ReadingPanePart, ScreenContext, ScreenPart, ScreenSlots } from './slots';

export interface MailScreenDeps {
  client: AgentClient;
  texts(): Texts;
  /** Called back on each change of the language; answers the unsubscribe. */
  onLocale(listener: () => void): () => void;
  storage: KeyValueStorage | null | undefined;
  /** The scope that holds the page bridge (the window). */
  scope: object;
  /** The shell's text when the agent was reported down at boot. */
  agentDown?: string | null;
  health?: AccountHealthStore;
  /** The parts plugged in; the registered ones by default. */
  slots?: ScreenSlots;
  /** Told after check mail, so that the quotas are read again. */
  onChecked?: () => void;
}

export interface MailScreen {
  mailbox: MailboxController;
  list: ListController;
  /** The list's commands: row and bulk operations, undo, deleting, check mail. */
  commands: ScreenController;
  reading: ReadingPanePart;
  /** The hooks the screen serves (composition). */
  hooks: Partial<FrameHooks>;
  /** The settings read or saved last, for the list's sort and toggles. */
  applySettings(settings: SettingsRecord): void;
  /** Starts the first load; settles when it has ended (never rejects). */
  load(): Promise<void>;
  /** The flag reminders already due, for the parts that show them. */
  showFlagReminders(pending: readonly FlagReminder[]): void;
  stop(): void;
}

export function mountMailScreen(view: HTMLElement, deps: MailScreenDeps): MailScreen {
  const doc = view.ownerDocument;
  const { client, texts } = deps;
  const slots = deps.slots ?? registeredSlots;
  const inboxBox = doc.createElement('div');
  inboxBox.className = 'app-shell-inbox';
  view.append(inboxBox);

  const call = client.agent();
  const mailbox = createMailboxController({
    call,
    inMemory: client.inMemory,
    mail: client.mail,
    connections: client.connections,
    accounts: client.settings,
    storage: deps.storage,
    unavailable: deps.agentDown ?? null,
    ...(deps.health ? { health: deps.health } : {}),
    roleFolder: async (accountId, role) => specialFolder((await transportOf(accountId).listFolders?.(accountId)) ?? [], role)?.path ?? null,
    warm: (messages) => {
      const inbox = mailbox.getModel().inbox;
      const unified = inbox.phase === 'mail' && inbox.unified;
      return list.warm(listingOf({ title: '', unified, messages }, client.settings.listAccounts()).messages);
    },
  });
  const transportOf = (accountId: string): MailTransport =>
    accountId === client.inMemory.account.account.id || !client.mail ? client.inMemory.transport : client.mail;
  const resolve = (id: string): { accountId: string; messageId: string } | null => {
    const inbox = mailbox.getModel().inbox;
    if (inbox.phase !== 'mail') return null;
    if (inbox.unified) {
      const { accountId, messageId } = splitUnifiedId(id);
      return inbox.messages.some((m) => m.accountId === accountId && m.id === messageId) ? { accountId, messageId } : null;
    }
    const found = inbox.messages.find((m) => m.id === id);
    return found ? { accountId: found.accountId, messageId: found.id } : null;
  };

  let reading: ReadingPanePart | null = null;
  let actionsParts: MessageActionsPart[] = [];
  let blockParts: ReadingBlockPart[] = [];
  const list = createListController({ settings: client.settings, locale: () => texts().locale, onOpen: (rowId, messageId) => {
    reading?.open(rowId, messageId);
    commands.opened(rowId, messageId);
  } });
  const host = createViewHost(inboxBox);
  const context: ScreenContext = {
    doc,
    texts,
    client,
    call,
    storage: deps.storage,
    mailbox,
    list,
    transportOf,
    resolve,
    openMessage: (): OpenMessageRef | null => reading?.current() ?? null,
    refresh: () => mailbox.requestRefresh(),
    reveal: (folder, id) => commands.reveal(folder, id),
    moveRow: (rowId, path) => commands.moveRow(rowId, path),
    offerUndo: (batch) => commands.offerUndo(batch),
    redraw: () => draw(),
    messageActions: () => actionsParts,
    readingBlocks: () => blockParts,
    compose: () => compose.controller,
    handles: (action) => Object.prototype.hasOwnProperty.call(table, action),
  };
  const settingsPort = { getSettings: () => client.settings.getSettings(), updateSettings: (change: Parameters<typeof client.settings.updateSettings>[0]) => client.settings.updateSettings(change) };
  reading = slots.readingPane ? slots.readingPane(context) : defaultReadingPane(context, settingsPort);
  actionsParts = slots.messageActions.map((make) => make(context));
  blockParts = slots.readingBlocks.map((make) => make(context));
  const listParts: ListBlockPart[] = slots.listBlocks.map((make) => make(context));
  const folders: FolderPanePart | null = slots.folderPane ? slots.folderPane(context) : null;
  const agentMail = client.mail;
  const commands = createScreenController({
    mailbox,
    list,
    transportOf,
    call,
    settings: settingsPort,
    reading: () => reading,
    setWorkOffline: agentMail ? (offline) => agentMail.setWorkOffline(offline) : null,
    ...(deps.onChecked ? { onChecked: deps.onChecked } : {}),
  });
  const parts: ScreenPart[] = [reading, ...actionsParts, ...blockParts, ...listParts, ...(folders ? [folders] : [])];

  const draw = (): void => {
    const inbox = mailbox.getModel().inbox;
    host.scheduleRender(() => {
      const t = texts();
      if (inbox.phase !== 'mail') return host.render(inboxView(t, inbox));
      const pane = list.getModel();
      const { undo, contextMenu } = commands.getModel();
      const account = inbox.messages[0]?.accountId ?? mailbox.getModel().shown[0] ?? '';
      const known = (path: string): ReturnType<NonNullable<FolderPanePart['folder']>> => folders?.folder?.(account, path) ?? null;
      // Search results name the folder searched, not the folder open beneath them.
      const scope = folders?.searchScope?.() ?? null;
      const folder = scope === null ? folderHeading(t, inbox, known) : scope.folder === null ? t.t('search.form.folder.all') : folderHeading(t, { unified: false, folder: scope.folder }, known);
      const above = joinHtml(listParts.map((p) => p.render(t)));
      const screen = messagesPaneView(t, { title: pane.title, unified: pane.unified, folder, list: pane.list, undo, contextMenu, above, reading: reading!.render(t), ...(inbox.error ? { error: inbox.error } : {}) });
      host.render(folders ? html`<div class="ql-mail-screen" data-component="mail-screen"><div class="ql-folder-pane" data-role="inbox-screen-folders">${folders.render(t)}</div>${screen}</div>` : screen);
    });
  };
  // The listing handed to the list last, so that it is recomputed only when the listing changed.
  let listed: unknown = null;
  const followMailbox = (): void => {
    const model = mailbox.getModel();
    if (model.inbox.phase === 'mail' && model.inbox !== listed) {
      listed = model.inbox;
      list.setListing(listingOf(model.inbox, client.settings.listAccounts()));
    }
    inboxBox.setAttribute('aria-busy', String(model.inbox.phase === 'busy'));
    compose.accountsChanged();
    draw();
  };

  const compose = mountCompose(view, {
    call,
    mail: () => client.mail ?? client.inMemory.transport,
    accounts: () => client.settings.listAccounts(),
    // The account shown, else (the unified inbox) the default sending account.
    defaultAccountId: () => {
      const shown = mailbox.getModel().shown;
      if (shown.length === 1) return shown[0]!;
      try {
        return client.settings.accountRegistry().defaultSendAccount();
      } catch {
        return null;
      }
    },
    getSettings: () => client.settings.getSettings(),
    texts,
    onLocale: deps.onLocale,
    scope: deps.scope,
    // The messages pane lists the drafts.
    drawDrafts: false,
  });

  const stops: Array<() => void> = [
    mailbox.subscribe(followMailbox),
    list.subscribe(draw),
    commands.subscribe(draw),
    commands.stop,
    deps.onLocale(draw),
    compose.stop,
  ];
  const joined: Record<string, ActionTable[string]> = { ...mailbox.actions, ...list.actions };
  for (const part of parts) {
    Object.assign(joined, part.actions ?? {});
    if (part.subscribe) stops.push(part.subscribe(draw));
    if (part.attach) stops.push(part.attach(view));
    if (part.stop) stops.push(() => part.stop!());
  }
  // The row operations are the screen's, whoever else names them.
  Object.assign(joined, commands.actions);
  // While the context menu is open, any other action closes it first.
  const table: ActionTable = Object.fromEntries(Object.entries(joined).map(([name, handler]) => [name, name === 'messageList.contextMenu' || name === 'messageList.closeContextMenu' ? handler : (el: Parameters<typeof handler>[0], event: Parameters<typeof handler>[1]) => {
    if (commands.getModel().contextMenu) commands.actions['messageList.closeContextMenu']!(el, event);
    return handler(el, event);
  }]));
  installActionTable(view, table);
  const run = (name: string, attributes: Record<string, string> = {}): void => void callAction([table], name, attributes);
  stops.push(startMessageMenu(view, {
    open: (rowId, x, y) => commands.actions['messageList.contextMenu']!({ getAttribute: (n) => (n === 'data-message-id' ? rowId : null), closest: () => null, getFormFieldValue: () => undefined, toggleAttribute: () => false }, { target: null, shiftKey: false, ctrlKey: false, metaKey: false, clientX: x, clientY: y, preventDefault: () => undefined }),
    close: () => run('messageList.closeContextMenu'),
    cancelDelete: () => run('message.cancelDelete'),
  }));
  stops.push(
    startFocusRescue(view),
    startMessageListConveniences(view),
    startListMenus(view),
  );
  const listViewport = startMessageListViewport(view, (metrics) => list.setViewport(metrics));
  stops.push(listViewport.stop, startMessageListKeys(view, { move: (id, key) => list.move(id, key as never, listViewport.metrics() ?? undefined) }));
  followMailbox();

  return {
    mailbox,
    list,
    reading,
    hooks: {
      ...compose.hooks,
      // The frame's hooks answer at once: a message in the open folder is found now, one elsewhere once that folder is listed.
      revealMessageById: (messageId) => {
        void commands.reveal(null, messageId);
        return commands.rowOf(messageId) !== null;
      },
      revealMessage: (folder, messageId) => {
        void commands.reveal(folder, messageId);
        return true;
      },
    },
    applySettings: (settings) => {
      list.applySettings(settings);
      commands.applySettings(settings);
      compose.applySettings(settings);
      for (const part of parts) part.applySettings?.(settings);
    },
    commands,
    showFlagReminders: (pending) => listParts.forEach((p) => p.showFlagReminders?.(pending)),
    load: async () => {
      await mailbox.load().catch(() => undefined);
      await commands.load().catch(() => undefined);
      commands.reopenLast();
      await Promise.all(parts.map((p) => p.load?.().catch(() => undefined)));
    },
    stop() {
      for (const s of stops.splice(0)) s();
      mailbox.stop();
    },
  };
}
