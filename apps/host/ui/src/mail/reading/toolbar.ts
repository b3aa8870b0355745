// The reading pane's toolbar: which commands show for the open message, in their order, and
// their markup. A command shows only when its condition holds and some part of the page handles
// its action, so a feature that has not landed leaves no dead button.
import { html, joinHtml, type SafeHtml } from '../../html';
import type { Texts } from '../../frame/texts-type';
import type { ReadingPaneModel } from './model';
import { splitAddress } from '../format';

/** What the page offers around the open message; every member false or absent means "not offered". */
export interface ToolbarContext {
  /** Whether some controller handles the action. */
  readonly handles: (action: string) => boolean;
  readonly viewMode: 'html' | 'text';
  /** The message is a draft stored on the server. */
  readonly draftOnServer?: boolean;
  /** Junk marking applies; `inJunk` chooses "not junk". */
  readonly junkMarking?: boolean;
  readonly inJunk?: boolean;
  /** The body is shown inverted (dark theme). */
  readonly darkBody?: boolean;
  /** The sender is neither created nor known as a contact. */
  readonly senderNotContact?: boolean;
  readonly rawFetch?: boolean;
  readonly rawSend?: boolean;
  readonly saveFiles?: boolean;
  readonly muting?: boolean;
  readonly muted?: boolean;
  readonly vipPossible?: boolean;
  readonly vip?: boolean;
  readonly pinning?: boolean;
  readonly pinned?: boolean;
  readonly followUpFlags?: boolean;
  readonly flagComplete?: boolean;
  readonly focusedInbox?: boolean;
  readonly inFocused?: boolean;
  readonly rulesWritable?: boolean;
  readonly tasksArea?: boolean;
  readonly calendarArea?: boolean;
  readonly senderDigest?: boolean;
  readonly localVoice?: boolean;
  readonly speaking?: boolean;
  readonly printing?: boolean;
  readonly moving?: boolean;
  readonly blocking?: boolean;
  readonly sweeping?: boolean;
  /** Members of the selected conversation that holds the open message (1 when none). */
  readonly conversationSize?: number;
}

export interface ToolbarCommand {
  readonly place: 'primary' | 'more';
  readonly action: string;
  readonly label: string;
  /** Extra `data-` attributes (a mode, a tooltip). */
  readonly data?: Readonly<Record<string, string>>;
  readonly title?: string;
}

const ADDRESS = /[^\s<>@]+@[^\s<>@]+/;

/** The commands of the open message, primary first, in the table's order. */
export function toolbarCommands(m: ReadingPaneModel, c: ToolbarContext): ToolbarCommand[] {
  const conversation = (c.conversationSize ?? 1) >= 2;
  const rows: Array<[ToolbarCommand['place'], string, string, boolean, Partial<ToolbarCommand>?]> = [
    ['primary', 'message.backToList', 'compose.list.toggle', true],
    ['primary', 'message.editDraft', 'readingPane.action.editDraft', c.draftOnServer === true],
    ['primary', 'message.reply', 'readingPane.action.reply', true],
    ['primary', 'message.replyAll', 'readingPane.action.replyAll', true],
    ['primary', 'message.forward', 'readingPane.action.forward', true],
    ['primary', 'message.archive', 'readingPane.action.archive', true],
    ['primary', 'message.delete', 'readingPane.action.delete', true],
    c.inJunk
      ? ['primary', 'message.notJunk', 'messageList.action.notJunk', c.junkMarking === true]
      : ['primary', 'message.junk', 'messageList.action.junk', c.junkMarking === true],
    ['primary', 'message.toggleFlag', m.flagged ? 'readingPane.action.unflag' : 'readingPane.action.flag', true],
    ['more', 'message.viewMode', c.viewMode === 'html' ? 'readingPane.view.text' : 'readingPane.view.html', m.hasHtml, { data: { 'data-mode': c.viewMode === 'html' ? 'text' : 'html' } }],
    ['more', 'message.lightBackground', 'readingPane.view.lightBackground', m.hasHtml && c.viewMode === 'html' && c.darkBody === true],
    ['more', 'message.addSenderToContacts', 'readingPane.action.addSenderToContacts', c.senderNotContact === true],
    ['more', 'message.replyList', 'readingPane.action.replyList', m.listPost !== '', { title: m.listPost }],
    ['more', 'message.redirect', 'readingPane.action.redirect', c.rawFetch === true && c.rawSend === true],
    ['more', 'message.forwardAsAttachment', 'readingPane.action.forwardAsAttachment', c.rawFetch === true],
    ['more', 'message.editAsNew', 'readingPane.action.editAsNew', true],
    ['more', 'message.toggleRead', m.seen ? 'readingPane.action.markUnread' : 'readingPane.action.markRead', true],
    ['more', 'message.toggleMute', c.muted ? 'readingPane.action.unmuteConversation' : 'readingPane.action.muteConversation', c.muting === true],
    ['more', 'message.toggleVip', c.vip ? 'readingPane.action.removeVip' : 'readingPane.action.addVip', c.vipPossible === true],
    ['more', 'message.searchSender', 'readingPane.action.searchSender', ADDRESS.test(m.from), { data: { 'data-sender': splitAddress(m.from).address } }],
    ['more', 'message.togglePin', c.pinned ? 'readingPane.action.unpin' : 'readingPane.action.pin', c.pinning === true],
    ['more', 'message.toggleFlagComplete', c.flagComplete ? 'readingPane.action.clearFlag' : 'readingPane.action.markFlagComplete', c.followUpFlags === true],
    ['more', 'message.toggleInboxFocus', c.inFocused ? 'readingPane.action.moveToOther' : 'readingPane.action.moveToFocused', c.focusedInbox === true],
    ['more', 'message.alwaysInboxFocus', c.inFocused ? 'readingPane.action.alwaysMoveToOther' : 'readingPane.action.alwaysMoveToFocused', c.focusedInbox === true && c.rulesWritable === true],
    ['more', 'message.createTask', 'readingPane.action.createTask', c.tasksArea === true],
    ['more', 'message.createEvent', 'readingPane.action.createEvent', c.calendarArea === true],
    ['more', 'message.senderDigest', 'readingPane.action.senderDigest', c.senderDigest === true],
    ['more', 'message.find', 'readingPane.find.open', true],
    ['more', 'message.readAloud', c.speaking ? 'readingPane.readAloud.stop' : 'readingPane.readAloud.start', c.localVoice === true],
    ['more', 'message.print', 'readingPane.action.print', c.printing === true],
    ['more', 'message.printConversation', 'readingPane.action.printConversation', c.printing === true && conversation],
    ['more', 'message.cleanUpConversation', 'readingPane.action.cleanUpConversation', c.moving === true && conversation],
    ['more', 'message.viewSource', 'readingPane.action.viewSource', c.rawFetch === true],
    ['more', 'message.saveSource', 'readingPane.action.saveSource', c.saveFiles === true && c.rawFetch === true],
    ['more', 'message.blockSender', 'readingPane.action.blockSender', c.blocking === true],
    ['more', 'message.sweep', 'readingPane.action.sweep', c.sweeping === true],
  ];
  return rows
    .filter(([, action, , shown]) => shown && c.handles(action))
    .map(([place, action, label, , extra]) => ({ place, action, label, ...extra }));
}

// The commands the narrow layout repeats at the top of the "more" menu.
const NARROW_COPIES = new Set(['message.replyAll', 'message.forward', 'message.archive', 'message.junk', 'message.notJunk', 'message.toggleFlag']);

function button(texts: Texts, messageId: string, c: ToolbarCommand, copy = false): SafeHtml {
  const data = joinHtml(Object.entries(c.data ?? {}).map(([k, v]) => html` ${k}="${v}"`));
  const title = c.title ? html` title="${c.title}"` : '';
  const role = c.place === 'more' || copy ? html` role="menuitem"` : '';
  return html`<button type="button" class="message-action" data-action="${c.action}" data-message-id="${messageId}"${data}${title}${role}${copy ? html` data-narrow-copy` : ''}>${texts.t(c.label)}</button>`;
}

/** The toolbar (`data-component` "reading-pane-toolbar") with its "more" menu, and the error lines below it. */
export function toolbarView(texts: Texts, messageId: string, commands: readonly ToolbarCommand[], errors: readonly string[] = [], others: SafeHtml | null = null): SafeHtml {
  const primary = commands.filter((c) => c.place === 'primary');
  const more = commands.filter((c) => c.place === 'more');
  const copies = primary.filter((c) => NARROW_COPIES.has(c.action));
  const menu = more.length + copies.length === 0
    ? ''
    : html`<details class="ql-reading-more" data-role="reading-more" data-keep-open><summary class="message-action" aria-haspopup="menu">${texts.t('readingPane.action.more')}</summary><div class="ql-reading-more-list" role="menu" aria-label="${texts.t('readingPane.action.more')}">${joinHtml(copies.map((c) => button(texts, messageId, c, true)))}${joinHtml(more.map((c) => button(texts, messageId, c)))}</div></details>`;
  const lines = errors.length === 0 ? '' : html`<div class="ql-reading-errors">${joinHtml(errors.map((e) => html`<p class="message-warning" role="alert">${e}</p>`))}</div>`;
  return html`<div class="ql-reading-toolbar" data-component="reading-pane-toolbar" role="toolbar" aria-label="${texts.t('readingPane.toolbar')}">${joinHtml(primary.map((c) => button(texts, messageId, c)))}${others ?? ''}${menu}</div>${lines}`;
}
