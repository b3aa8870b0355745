// The parts registered into the mail screen: one line each (an import and its place here).
import type { ScreenSlots } from './slots';

export const registeredSlots: ScreenSlots = {
  folderPane: null,
  readingPane: null,
  messageActions: [],
  readingBlocks: [],
};
