// The attachments of the reading pane, as the mail screen plugs them in: a reading block whose
// actions join the screen's table and whose list the pane draws where it shows attachments (its
// dock tab), from the message the pane has read: no second fetch. Saving goes through the
// page's save service; cards go to the address book; removal through the account's transport.
import { AddressBookService } from '../../contacts/service';
import type { MailTransport } from '../../agent/mail-types';
import { html, type SafeHtml } from '../../html';
import { specialFolder } from '../actions/archive';
import type { ReadingBlockPart, ScreenContext } from '../screen/slots';
import { createAttachmentsController, type AttachmentViewer, type ShownMessage } from './controller';
import type { RemovalDeps, RemovalState } from './removal-flow';
import { pageFileSaver } from './save-file';
import { pageAttachmentViewer } from './viewers';
import { attachmentsView } from './view';
import { startViewerFocus } from './viewer-focus';

/** The message as the reading pane read it. */
export interface ReadAttachments extends ShownMessage {
  readonly id: string;
}

export interface AttachmentsBlock extends ReadingBlockPart {
  controller: ReturnType<typeof createAttachmentsController>;
  /** The list for the pane's open message. */
  attachmentsFor(message: ReadAttachments): SafeHtml | null;
}

// How long the rewritten copy is looked for in the reloaded list.
const COPY_WAIT_MS = 10_000;

type RemovalTransport = MailTransport & Required<Pick<MailTransport, 'getRawMessage' | 'depositMessages' | 'listFolders'>>;
const canRemoveWith = (t: MailTransport): t is RemovalTransport =>
  typeof t.getRawMessage === 'function' && typeof t.depositMessages === 'function' && typeof t.listFolders === 'function';

function removalDeps(context: ScreenContext): RemovalDeps {
  const folders = new Map<string, ReturnType<NonNullable<MailTransport['listFolders']>>>();
  const foldersOf = (accountId: string) => {
    const t = context.transportOf(accountId);
    if (!canRemoveWith(t)) return Promise.resolve([]);
    let list = folders.get(accountId);
    if (!list) {
      list = t.listFolders(accountId);
      folders.set(accountId, list);
      list.catch(() => folders.delete(accountId));
    }
    return list;
  };
  const transport = (accountId: string): RemovalTransport => {
    const t = context.transportOf(accountId);
    if (!canRemoveWith(t)) throw new Error('suppression indisponible');
    return t;
  };
  const carried = new Map<string, RemovalState>();
  const key = (accountId: string, messageId: string) => `${accountId}\n${messageId}`;

  // Selects the row holding the copy once the reloaded list shows it (once: selecting redraws).
  const selectWhenListed = (accountId: string, messageId: string): Promise<void> =>
    new Promise((resolve) => {
      const rowOfCopy = () => context.list.rows().find((r) => r.messageIds.some((id) => {
        const t = context.resolve(id);
        return t !== null && t.accountId === accountId && t.messageId === messageId;
      }));
      // The list follows the mailbox: either one's change may be the one that lists the copy.
      const stops: Array<() => void> = [];
      let done = false;
      const end = (): void => {
        done = true;
        clearTimeout(timer);
        for (const stop of stops) stop();
        resolve();
      };
      const check = (): void => {
        const row = done ? undefined : rowOfCopy();
        if (!row) return;
        end();
        context.list.select(row.id);
      };
      const timer = setTimeout(end, COPY_WAIT_MS);
      stops.push(context.mailbox.subscribe(check), context.list.subscribe(check));
      check();
    });

  return {
    getRawMessage: (accountId, messageId) => transport(accountId).getRawMessage(accountId, messageId),
    deposit: async (accountId, folder, m) => {
      const answer = await transport(accountId).depositMessages(accountId, folder, [{ raw: m.raw, seen: m.seen, flagged: m.flagged, tags: m.tags }]);
      const deposited = (answer as { deposited?: unknown } | null)?.deposited;
      return typeof deposited === 'number' && deposited >= 1;
    },
    moveMessage: (accountId, messageId, dest) => transport(accountId).moveMessage(accountId, messageId, dest),
    trashOf: async (accountId) => specialFolder(await foldersOf(accountId), 'trash')?.path ?? null,
    removable: async (accountId, folder) => {
      if (!canRemoveWith(context.transportOf(accountId))) return false;
      const list = await foldersOf(accountId).catch(() => []);
      const trash = specialFolder(list, 'trash');
      const own = list.find((f) => f.path === folder);
      const use = String(own?.specialUse ?? '').replace(/^\\/, '').toLowerCase();
      return trash !== null && own !== undefined && folder !== trash.path && use !== 'all' && use !== 'flagged';
    },
    notice: () => context.texts().t('readingPane.attachments.remove.notice'),
    now: () => new Date(),
    openCopy: async (copy, outcome) => {
      const t = transport(copy.accountId);
      const listed = copy.headerMessageId === '' ? [] : await t.listMessages(copy.accountId, copy.folder, { messageId: copy.headerMessageId, limit: 20 });
      const found = listed.find((m) => m.id !== copy.previousId && m.messageId === copy.headerMessageId);
      context.refresh();
      if (!found) return;
      carried.set(key(copy.accountId, found.id), outcome);
      await selectWhenListed(copy.accountId, found.id);
    },
    carried: (accountId, messageId) => {
      const k = key(accountId, messageId);
      const outcome = carried.get(k) ?? null;
      carried.delete(k);
      return outcome;
    },
  };
}

export function attachmentsBlock(context: ScreenContext, viewer: AttachmentViewer | undefined = pageAttachmentViewer(context.doc)): AttachmentsBlock {
  const save = pageFileSaver(context.doc);
  const book = context.call ? new AddressBookService({ call: context.call, collectRecipients: () => false }) : null;
  const controller = createAttachmentsController({
    getAttachment: (accountId, messageId, attachmentId) => context.transportOf(accountId).getAttachment(accountId, messageId, attachmentId),
    save,
    viewer,
    importCards: book ? (cards, maximum) => book.importCards(cards, maximum) : undefined,
    removal: removalDeps(context),
  });
  return {
    controller,
    actions: controller.actions,
    subscribe: (listener) => controller.subscribe(listener),
    attach: (root) => startViewerFocus(root),
    // Drawn by the pane through attachmentsFor, not as a block of its own.
    render: () => html``,
    attachmentsFor(message) {
      const open = context.openMessage();
      if (!open || open.messageId !== message.id) return null;
      controller.show(open, message);
      return attachmentsView(context.texts(), controller.getModel());
    },
  };
}

/** For the reading pane: the attachments list of the registered block, or null when none is. */
export function attachmentsFromBlocks(context: ScreenContext): (message: ReadAttachments) => SafeHtml | null {
  return (message) => {
    const block = context.readingBlocks().find((p): p is AttachmentsBlock => typeof (p as Partial<AttachmentsBlock>).attachmentsFor === 'function');
    return block ? block.attachmentsFor(message) : null;
  };
}
