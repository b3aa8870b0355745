// The attachments block of the reading pane, as the mail screen plugs it in: the controller over
// the open message's transport, saving through the page's save service.
import { pageBridge } from '../../start/bridge';
import type { ReadingBlockPart, ScreenContext } from '../screen/slots';
import { createAttachmentsController, type AttachmentViewer } from './controller';
import { createFileSaver, type RawInvoke } from './save-file';
import { attachmentsView } from './view';

export function attachmentsBlock(context: ScreenContext, viewer?: AttachmentViewer): ReadingBlockPart & { controller: ReturnType<typeof createAttachmentsController> } {
  const bridge = pageBridge(context.doc.defaultView ?? {});
  const save = createFileSaver({ doc: context.doc, invoke: bridge ? (bridge.invoke as unknown as RawInvoke) : undefined });
  const controller = createAttachmentsController({
    getMessage: (accountId, messageId) => context.transportOf(accountId).getMessage(accountId, messageId),
    getAttachment: (accountId, messageId, attachmentId) => context.transportOf(accountId).getAttachment(accountId, messageId, attachmentId),
    save,
    viewer,
  });
  return {
    controller,
    actions: controller.actions,
    subscribe: (listener) => controller.subscribe(listener),
    render(texts, open) {
      // The block follows the message the pane shows; a new one starts loading here.
      controller.follow(open);
      return attachmentsView(texts, controller.getModel());
    },
  };
}
