// The mail screen's slots: the parts other areas of the mail screen plug in (the folder pane on the
// left, the reading pane with its dock on the right, the message actions, the reading pane's extra
// blocks, the messages pane's blocks above the list). Each part is made once per mount from the
// screen's context and draws into its place on every redraw; its actions join the screen's table.
import type { AgentCall } from '../../agent/call';
import type { AgentClient } from '../../agent/client';
import type { MailTransport } from '../../agent/mail-types';
import type { ActionTable } from '../../core/contract';
import type { ComposeController } from '../../compose/controller';
import type { Texts } from '../../frame/texts-type';
import type { SafeHtml } from '../../html';
import type { SettingsRecord } from '../../settings/record';
import type { KeyValueStorage } from '../../socle/storage';
import type { ListController } from '../list-controller';
import type { MailboxController } from '../mailbox-controller';
import type { UndoBatch } from '../actions/undo';
import type { ReadingPaneModel } from '../reading/model';
import type { ToolbarContext } from '../reading/toolbar';
import type { FlagReminder } from '../message-actions/flag-reminders';

/** A listed message as the agent knows it: its account and agent id, and the row that shows it. */
export interface OpenMessageRef {
  rowId: string;
  accountId: string;
  messageId: string;
  /** Opened outside the list (a similar message): no row shows it, and a new listing leaves it open. */
  outside?: boolean;
}

/** What the screen hands every part it makes. */
export interface ScreenContext {
  doc: Document;
  texts(): Texts;
  client: AgentClient;
  /** The agent, or undefined on the demo transport. */
  call: AgentCall | undefined;
  storage: KeyValueStorage | null | undefined;
  mailbox: MailboxController;
  list: ListController;
  /** The transport that serves an account's messages. */
  transportOf(accountId: string): MailTransport;
  /** The account and agent id of a listed row or message id (unified ids included), or null. */
  resolve(id: string): { accountId: string; messageId: string } | null;
  /** The message open in the reading pane, or null. */
  openMessage(): OpenMessageRef | null;
  /** Asks for a coalesced refresh of the shown list. */
  refresh(): void;
  /** Opens the folder (when another) and selects the message; false when it is not listed there. */
  reveal?(folder: string | null, id: string): Promise<boolean>;
  /**
   * Moves a listed row's messages (the checked rows' when it is checked) to a folder of their
   * account, hidden at once and undoable; the recent moves are the caller's to note.
   */
  moveRow(rowId: string, path: string): Promise<void>;
  /** Offers the undo of a batch made outside the screen's own operations (a copy). */
  offerUndo?(batch: UndoBatch): void;
  /** Asks for a redraw of the screen (a part whose state changed without a subscription). */
  redraw(): void;
  /** The message actions' parts, for the reading pane's toolbar. */
  messageActions(): readonly MessageActionsPart[];
  /** The reading pane's extra blocks, in registration order. */
  readingBlocks(): readonly ReadingBlockPart[];
  /** Composition's controller (its reply, forward and vote entries). */
  compose?(): ComposeController | null;
  /** Whether some part of the screen handles an action (for the commands the reading pane offers). */
  handles?(action: string): boolean;
}

/** What every part may offer. */
export interface ScreenPart {
  /** Handlers by `data-action` name, joined to the screen's table. */
  actions?: ActionTable;
  /** Told of the part's own changes; the screen redraws. Answers the unsubscribe. */
  subscribe?(listener: () => void): () => void;
  /** Behaviours on the live mail view (listeners, drags); answers the detach. */
  attach?(root: HTMLElement): () => void;
  /** Told of the settings read or saved, as the list is. */
  applySettings?(settings: SettingsRecord): void;
  /** Loads the part's data once the screen's first load has ended. */
  load?(): Promise<void>;
  stop?(): void;
}

/** The folder pane on the left. */
export interface FolderPanePart extends ScreenPart {
  render(texts: Texts): SafeHtml;
  /** A folder of an account as listed, for the list's header; null when unknown. */
  folder?(accountId: string, path: string): { name: string; specialUse: string | null } | null;
  /** While search results are listed, the folder searched (null: every folder); else null. */
  searchScope?(): { folder: string | null } | null;
}

/** The reading section on the right: the open message (with its dock) or the empty pane. */
export interface ReadingPanePart extends ScreenPart {
  render(texts: Texts): SafeHtml;
  /** Opens a row's newest message; `mayMarkRead` false reopens without marking it read. */
  open(rowId: string, messageId: string, mayMarkRead?: boolean): void;
  close(): void;
  /** The message shown, or null. */
  current(): OpenMessageRef | null;
}

/** Commands on the open message; the reading pane draws `toolbar` in its toolbar. */
export interface MessageActionsPart extends ScreenPart {
  toolbar?(texts: Texts, open: OpenMessageRef): SafeHtml;
  /** The conditions of the reading pane's toolbar commands that this part knows (mute, VIP, pin …). */
  toolbarFlags?(open: OpenMessageRef): Partial<ToolbarContext>;
}

/** An extra block of the reading pane (an invitation, a health document, the attachments). */
export interface ReadingBlockPart extends ScreenPart {
  render(texts: Texts, open: OpenMessageRef, message?: { readonly attachments: readonly { readonly id: string; readonly filename: string; readonly mimeType: string; readonly size: number }[] }): SafeHtml;
  /** A warning above the body, before an invitation (a verdict on the message). */
  warning?(texts: Texts, open: OpenMessageRef, message: ReadingPaneModel): SafeHtml;
  /** A notice above the body, after an invitation (a service's note on the message). */
  notice?(texts: Texts, open: OpenMessageRef, message: ReadingPaneModel): SafeHtml;
  /** Commands of the block in the reading pane's toolbar. */
  toolbar?(texts: Texts, open: OpenMessageRef): SafeHtml;
  /** A tab of the reading pane's dock (the health report), by its dock identifier. */
  dockTab?(texts: Texts, open: OpenMessageRef): { readonly id: string; readonly content: SafeHtml } | null;
  /** Told once each time a message opens in the reading pane. */
  opened?(open: OpenMessageRef): void;
}

/** A block of the messages pane, drawn in its scrolling area above the list (the drafts). */
export interface ListBlockPart extends ScreenPart {
  render(texts: Texts): SafeHtml;
  /** The flag reminders already due, from the page's reminder loop (the block that lists them). */
  showFlagReminders?(pending: readonly FlagReminder[]): void;
}

export type PartFactory<P> = (context: ScreenContext) => P;

export interface ScreenSlots {
  folderPane: PartFactory<FolderPanePart> | null;
  /** Null: the screen's own reading pane. */
  readingPane: PartFactory<ReadingPanePart> | null;
  messageActions: readonly PartFactory<MessageActionsPart>[];
  readingBlocks: readonly PartFactory<ReadingBlockPart>[];
  /** The messages pane's blocks above the list, in registration order. */
  listBlocks: readonly PartFactory<ListBlockPart>[];
}
