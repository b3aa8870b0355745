// The hand-offs between areas that the frame publishes. Each does nothing, or answers false,
// while the area that owns it is absent.

export interface MessageRef {
  sender: string;
  accountId: string;
  id: string;
  subject: string;
}

export interface FrameHooks {
  openSettingsSection(section: string): void;
  composeTo(recipients: string[]): boolean;
  composeWithAttachment(file: File): boolean;
  composeDraft(draft: unknown): boolean;
  composeMailto(url: string): boolean;
  revealMessage(folder: string, messageId: string, uid?: number): boolean;
  revealMessageById(messageId: string): boolean;
  openMailboxByAddress(address: string): Promise<boolean>;
  createTaskFromMessage(message: unknown): boolean;
  createEventFromMessage(message: unknown): boolean;
  createContactFromMessage(message: unknown): boolean;
  openMessageContext(): MessageRef | null;
  lockApplication(): boolean;
  stepTextZoom(direction: 1 | -1): boolean;
}

/** Hooks with no owner yet: every one does nothing. */
export function absentHooks(): FrameHooks {
  return {
    openSettingsSection: () => undefined,
    composeTo: () => false,
    composeWithAttachment: () => false,
    composeDraft: () => false,
    composeMailto: () => false,
    revealMessage: () => false,
    revealMessageById: () => false,
    openMailboxByAddress: async () => false,
    createTaskFromMessage: () => false,
    createEventFromMessage: () => false,
    createContactFromMessage: () => false,
    openMessageContext: () => null,
    lockApplication: () => false,
    stepTextZoom: () => false,
  };
}
