// The parts registered into the mail screen: one line each (an import and its place here).
import type { ScreenSlots } from './slots';
import { folderPanePart } from '../folders/part';
import { createReadingPanePart } from '../reading/part';
import { createHealthMailPart } from '../../health/mail-block';
import { attachmentsBlock } from '../attachments/part';
import { messageActionsPart } from '../message-actions/part';
import { senderCategoryPart } from '../reading/sender-category';
import { messageSecurityPart } from '../security/part';
import { draftsListPart } from './drafts';
import { flagRemindersPart } from '../message-actions/reminder-part';

export const registeredSlots: ScreenSlots = {
  folderPane: folderPanePart,
  readingPane: createReadingPanePart,
  messageActions: [messageActionsPart],
  readingBlocks: [createHealthMailPart, (context) => attachmentsBlock(context), senderCategoryPart, messageSecurityPart],
  listBlocks: [flagRemindersPart, draftsListPart],
};
