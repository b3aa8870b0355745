// The records and the interface through which the mail features reach mailboxes.

/** One message as listed; every field but id, subject, from, to and date is optional. */
export interface MessageSummary {
  id: string;
  subject: string;
  from: string;
  to: string[];
  date: string;
  uid?: number;
  folder?: string;
  messageId?: string;
  inReplyTo?: string;
  references?: string[];
  cc?: string[];
  seen?: boolean;
  flagged?: boolean;
  answered?: boolean;
  forwarded?: boolean;
  hasAttachments?: boolean;
  size?: number;
  priority?: 'high' | 'normal' | 'low';
  tags?: string[];
  snippet?: string;
  [extra: string]: unknown;
}

/** A folder record as listed. */
export interface FolderRecord {
  id: string;
  accountId: string;
  path: string;
  name: string;
  delimiter: string;
  parentPath: string | null;
  specialUse: string | null;
  subscribed: boolean;
  uidValidity?: number | null;
  [extra: string]: unknown;
}

export interface MessageAttachment {
  id: string;
  filename: string;
  mimeType: string;
  size: number;
  [extra: string]: unknown;
}

/** The full message: its summary plus its bodies and attachments. */
export interface FullMessage extends MessageSummary {
  text?: string;
  html?: string;
  attachments?: MessageAttachment[];
}

/** An attachment of an outgoing message, as bytes. */
export interface OutgoingAttachment {
  filename: string;
  mimeType: string;
  data: Uint8Array;
}

export interface OutgoingMessage {
  attachments?: OutgoingAttachment[];
  [field: string]: unknown;
}

/** Flag changes: seen and flagged when given; tags from keyword to true (add) or false (remove). */
export interface MessageFlags {
  seen?: boolean;
  flagged?: boolean;
  tags?: Record<string, boolean>;
  [extra: string]: unknown;
}

export interface DepositItem {
  raw: Uint8Array | string;
  seen: boolean;
  flagged?: boolean;
  tags?: string[];
}

export interface MailTip {
  address: string;
  mailboxFull: boolean;
  automaticReply: string | null;
  maxMessageSize?: number;
  deliveryRestricted?: boolean;
  moderated?: boolean;
  invalidRecipient?: boolean;
}

export type TagColour = 'red' | 'orange' | 'yellow' | 'green' | 'teal' | 'blue' | 'purple' | 'pink' | 'brown' | 'gray';

export interface OutlookCategory {
  name: string;
  color: TagColour;
}

export interface FocusOverride {
  id: string;
  sender: string;
  focus: 'focused' | 'other';
}

export type Pop3FailureReason = 'insecure' | 'auth-failed' | 'unsupported' | 'unreachable' | 'failed';

export interface Pop3RelayStatus {
  lastSuccessAt?: string;
  failure?: { reason: Pop3FailureReason; at: string };
}

export type MeetingAnswer = 'answered' | 'denied' | 'not-handled';

export type FolderChangeListener = (change: unknown) => void;
export type Unsubscribe = () => void;

/** The operations every transport offers. */
export interface MailTransport {
  listMessages(accountId: string, folder: string, options?: { limit?: number; cursor?: unknown; messageId?: string }): Promise<MessageSummary[]>;
  folderUnreadCounts(accountId: string): Promise<Record<string, number>>;
  getMessage(accountId: string, messageId: string): Promise<FullMessage>;
  getAttachment(accountId: string, messageId: string, attachmentId: string): Promise<Uint8Array>;
  sendMessage(accountId: string, message: OutgoingMessage): Promise<{ messageId: string }>;
  depositMessage(accountId: string, folder: string, raw: Uint8Array): Promise<never>;
  setMessageFlags(accountId: string, messageId: string, flags: MessageFlags): Promise<void>;
  deleteMessage(accountId: string, messageId: string): Promise<void>;
  moveMessage(accountId: string, messageId: string, destFolder: string): Promise<void>;
  markFolderRead(accountId: string, folder: string): Promise<unknown>;
  subscribe(accountId: string, folder: string, listener: FolderChangeListener): Unsubscribe;
  // Offered by the agent transport only: features test for them before use.
  listFolders?(accountId: string): Promise<FolderRecord[]>;
  searchFolderUnreadCounts?(accountId: string, searches: { id: string; criteria: unknown }[]): Promise<Record<string, number>>;
  smtpSizeLimit?(accountId: string): Promise<number | null>;
  recipientMailTips?(accountId: string, recipients: string[]): Promise<MailTip[]>;
  outlookCategories?(accountId: string): Promise<OutlookCategory[] | null>;
  setInboxFocusOverride?(accountId: string, sender: string, focus: 'focused' | 'other'): Promise<boolean>;
  inboxFocusOverrides?(accountId: string): Promise<FocusOverride[] | null>;
  removeInboxFocusOverride?(accountId: string, overrideId: string): Promise<boolean>;
  respondToMeeting?(accountId: string, messageId: string, response: string): Promise<MeetingAnswer>;
  mailboxQuota?(accountId: string): Promise<unknown>;
  runRulesOnFolder?(accountId: string, folder: string): Promise<unknown>;
  compactFolders?(accountId: string): Promise<unknown>;
  checkMail?(accountId: string): Promise<unknown>;
  syncOpenedFolder?(accountId: string, folder: string): Promise<void>;
  setWorkOffline?(offline: boolean): Promise<void>;
  getRawMessage?(accountId: string, messageId: string): Promise<Uint8Array>;
  sendRaw?(accountId: string, message: { to: string[]; messageId: string; raw: string }): Promise<void>;
  setMessagesFlags?(accountId: string, messageIds: string[], flags: MessageFlags): Promise<unknown>;
  moveMessages?(accountId: string, messageIds: string[], destFolder: string): Promise<unknown>;
  copyMessage?(accountId: string, messageId: string, destFolder: string): Promise<void>;
  depositMessages?(accountId: string, folder: string, items: DepositItem[]): Promise<unknown>;
  createFolder?(accountId: string, name: string, parentPath: string | null): Promise<unknown>;
  renameFolder?(accountId: string, path: string, name: string, parentPath: string | null): Promise<unknown>;
  cancelFolderTransfer?(accountId: string, path: string): Promise<void>;
  deleteFolder?(accountId: string, path: string): Promise<void>;
  setFolderSubscription?(accountId: string, path: string, subscribed: boolean): Promise<void>;
  searchMessages?(accountId: string, criteria: unknown, options?: { limit?: number }): Promise<MessageSummary[]>;
  prefetchBodies?(accountId: string, messageIds: string[]): Promise<number>;
  findSimilarMessages?(accountId: string, messageId: string, options?: { limit?: number }): Promise<MessageSummary[]>;
  pop3RelayStatuses?(): Promise<Record<string, Pop3RelayStatus>>;
  firstSyncStatuses?(): Promise<Record<string, unknown>>;
  firstSyncResume?(accountId: string): Promise<void>;
  listPendingActions?(accountId: string): Promise<unknown>;
  retryPendingActions?(accountId: string): Promise<void>;
  discardPendingAction?(accountId: string, actionId: string): Promise<void>;
}

/** Raised by a feature that needs an operation the connected transport lacks. */
export class MailTransportCapabilityError extends Error {
  override readonly name = 'MailTransportCapabilityError';
  readonly capability: string;
  constructor(capability: string) {
    super(`Le transport mail branché ne fournit pas la capacité "${capability}".`);
    this.capability = capability;
  }
}

/** The operation of a transport, or MailTransportCapabilityError when it lacks it. */
export function requireCapability<K extends keyof MailTransport>(
  transport: MailTransport,
  capability: K,
): NonNullable<MailTransport[K]> {
  const op = transport[capability];
  if (typeof op !== 'function') throw new MailTransportCapabilityError(String(capability));
  return (op as (...a: unknown[]) => unknown).bind(transport) as NonNullable<MailTransport[K]>;
}
