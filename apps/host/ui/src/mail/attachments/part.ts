// The attachments of the reading pane, as the mail screen plugs them in: a reading block whose
// actions join the screen's table and whose list the pane draws where it shows attachments (its
// dock tab), from the message the pane has read: no second fetch. Saving goes through the
// page's save service.
import { html, type SafeHtml } from '../../html';
import type { ReadingBlockPart, ScreenContext } from '../screen/slots';
import { createAttachmentsController, type AttachmentViewer, type ListedAttachment } from './controller';
import { pageFileSaver } from './save-file';
import { pageAttachmentViewer } from './viewers';
import { attachmentsView } from './view';

/** The message as the reading pane read it. */
export interface ReadAttachments {
  readonly id: string;
  readonly subject: string;
  readonly attachments: readonly ListedAttachment[];
}

export interface AttachmentsBlock extends ReadingBlockPart {
  controller: ReturnType<typeof createAttachmentsController>;
  /** The list for the pane's open message. */
  attachmentsFor(message: ReadAttachments): SafeHtml | null;
}

export function attachmentsBlock(context: ScreenContext, viewer: AttachmentViewer | undefined = pageAttachmentViewer(context.doc)): AttachmentsBlock {
  const save = pageFileSaver(context.doc);
  const controller = createAttachmentsController({
    getAttachment: (accountId, messageId, attachmentId) => context.transportOf(accountId).getAttachment(accountId, messageId, attachmentId),
    save,
    viewer,
  });
  return {
    controller,
    actions: controller.actions,
    subscribe: (listener) => controller.subscribe(listener),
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
