// The agent mail transport: mail operations as agent calls, and agent events dispatched to the
// listeners of the mail features.
import { writableFlags } from '../mail/tags/keywords';
import { attachmentsToWire } from './adapters/compose-stores';
import { decodeBase64, encodeBase64Chunked } from './base64';
import type { AgentCall } from './call';
import type { AgentEvent, AgentEventSubscription } from './events';
import type {
  DepositItem,
  FolderChangeListener,
  FolderRecord,
  FullMessage,
  MailTransport,
  MeetingAnswer,
  MessageFlags,
  MessageSummary,
  OutgoingMessage,
  Pop3RelayStatus,
  Unsubscribe,
} from './mail-types';
import {
  normaliseFocusOverrides,
  normaliseMailTips,
  normaliseOutlookCategories,
  normalisePop3Status,
  normalisePop3Statuses,
  pairingCount,
  syncDomains,
} from './normalise';

type Rec = Record<string, unknown>;

function isRecord(v: unknown): v is Rec {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function asList<T>(v: unknown): T[] {
  return Array.isArray(v) ? (v as T[]) : [];
}

function dataOf(answer: unknown): Uint8Array {
  const data = isRecord(answer) ? answer['dataBase64'] : undefined;
  return decodeBase64(typeof data === 'string' ? data : '');
}

const utf8 = new TextEncoder();

type Listener<A extends unknown[]> = (...args: A) => void;

class ListenerSet<A extends unknown[]> {
  private readonly set = new Set<Listener<A>>();
  add(l: Listener<A>): () => void {
    this.set.add(l);
    return () => void this.set.delete(l);
  }
  notify(...args: A): void {
    for (const l of [...this.set]) {
      try {
        l(...args);
      } catch {
        // A listener's failure stays with it; the others still hear the event.
      }
    }
  }
}

export class AgentMailTransport implements MailTransport {
  /** Subscription identifier to the listener of one folder subscription. */
  readonly listeners = new Map<string, FolderChangeListener>();
  private readonly accountStatus = new ListenerSet<[string, boolean]>();
  private readonly accountsChanged = new ListenerSet<[]>();
  private readonly syncDomainsChanged = new ListenerSet<[string[]]>();
  private readonly pairingRequest = new ListenerSet<[number]>();
  private readonly firstSync = new ListenerSet<[string, unknown]>();
  private readonly folderTransfer = new ListenerSet<[string, unknown]>();
  private readonly quotaRead = new ListenerSet<[string, unknown]>();
  private readonly pop3Relay = new ListenerSet<[string, Pop3RelayStatus]>();
  private readonly pendingActions = new ListenerSet<[string]>();

  constructor(
    private readonly call: AgentCall,
    events?: AgentEventSubscription,
  ) {
    events?.((event) => this.dispatch(event));
  }

  /** Routes one agent event to its listeners; events of other areas are ignored. */
  dispatch({ event, payload }: AgentEvent): void {
    const accountId = typeof payload['accountId'] === 'string' ? payload['accountId'] : '';
    switch (event) {
      case 'mail-change': {
        const id = payload['subscriptionId'];
        const listener = typeof id === 'string' ? this.listeners.get(id) : undefined;
        if (listener) {
          try {
            listener(payload['event']);
          } catch {
            // Same isolation as the other listeners.
          }
        }
        return;
      }
      case 'account-status':
        return this.accountStatus.notify(accountId, payload['online'] === true);
      case 'pending-actions':
        return this.pendingActions.notify(accountId);
      case 'first-sync':
        return this.firstSync.notify(accountId, payload['status']);
      case 'pop3-relay': {
        const status = normalisePop3Status(payload['status']);
        if (status) this.pop3Relay.notify(accountId, status);
        return;
      }
      case 'folder-transfer':
        return this.folderTransfer.notify(accountId, payload['progress']);
      case 'accounts-changed':
        return this.accountsChanged.notify();
      case 'sync-domains-changed': {
        const domains = syncDomains(payload['domains']);
        if (domains.length > 0) this.syncDomainsChanged.notify(domains);
        return;
      }
      case 'pairing-request':
        return this.pairingRequest.notify(pairingCount(payload['count']));
      default:
        return;
    }
  }

  onAccountStatus(l: (accountId: string, online: boolean) => void): () => void {
    return this.accountStatus.add(l);
  }
  onAccountsChanged(l: () => void): () => void {
    return this.accountsChanged.add(l);
  }
  onSyncDomainsChanged(l: (domains: string[]) => void): () => void {
    return this.syncDomainsChanged.add(l);
  }
  onPairingRequest(l: (count: number) => void): () => void {
    return this.pairingRequest.add(l);
  }
  onFirstSync(l: (accountId: string, status: unknown) => void): () => void {
    return this.firstSync.add(l);
  }
  onFolderTransfer(l: (accountId: string, progress: unknown) => void): () => void {
    return this.folderTransfer.add(l);
  }
  /** Hears every quota answer, so the page's one periodic read serves every meter. */
  onQuotaRead(l: (accountId: string, quota: unknown) => void): () => void {
    return this.quotaRead.add(l);
  }
  onPop3Relay(l: (accountId: string, status: Pop3RelayStatus) => void): () => void {
    return this.pop3Relay.add(l);
  }
  onPendingActionsChange(l: (accountId: string) => void): () => void {
    return this.pendingActions.add(l);
  }

  async listFolders(accountId: string): Promise<FolderRecord[]> {
    return asList<FolderRecord>(await this.call('listFolders', { accountId }));
  }
  async listMessages(
    accountId: string,
    folder: string,
    options: { limit?: number; cursor?: unknown; messageId?: string } = {},
  ): Promise<MessageSummary[]> {
    return asList<MessageSummary>(await this.call('listMessages', { accountId, folder, options }));
  }
  async folderUnreadCounts(accountId: string): Promise<Record<string, number>> {
    const answer = await this.call('folderUnreadCounts', { accountId });
    return isRecord(answer) ? (answer as Record<string, number>) : {};
  }
  async searchFolderUnreadCounts(accountId: string, searches: { id: string; criteria: unknown }[]): Promise<Record<string, number>> {
    const answer = await this.call('searchFolderUnreadCounts', { accountId, searches });
    return isRecord(answer) ? (answer as Record<string, number>) : {};
  }
  async smtpSizeLimit(accountId: string): Promise<number | null> {
    const answer = await this.call('smtpSizeLimit', { accountId });
    return typeof answer === 'number' && Number.isFinite(answer) ? answer : null;
  }
  async recipientMailTips(accountId: string, recipients: string[]) {
    return normaliseMailTips(await this.call('recipientMailTips', { accountId, recipients }));
  }
  async outlookCategories(accountId: string) {
    return normaliseOutlookCategories(await this.call('outlookCategories', { accountId }));
  }
  async setInboxFocusOverride(accountId: string, sender: string, focus: 'focused' | 'other'): Promise<boolean> {
    const answer = await this.call('setInboxFocusOverride', { accountId, sender, focus });
    return isRecord(answer) && answer['applied'] === true;
  }
  async inboxFocusOverrides(accountId: string) {
    return normaliseFocusOverrides(await this.call('listInboxFocusOverrides', { accountId }));
  }
  async removeInboxFocusOverride(accountId: string, overrideId: string): Promise<boolean> {
    const answer = await this.call('removeInboxFocusOverride', { accountId, overrideId });
    return isRecord(answer) && answer['removed'] === true;
  }
  async respondToMeeting(accountId: string, messageId: string, response: string): Promise<MeetingAnswer> {
    const answer = await this.call('respondToMeeting', { accountId, messageId, response });
    if (isRecord(answer) && answer['handled'] === true) return 'answered';
    if (isRecord(answer) && answer['denied'] === true) return 'denied';
    return 'not-handled';
  }
  async mailboxQuota(accountId: string): Promise<unknown> {
    const answer = await this.call('mailboxQuota', { accountId });
    this.quotaRead.notify(accountId, answer);
    return answer;
  }
  runRulesOnFolder(accountId: string, folder: string): Promise<unknown> {
    return this.call('runRulesOnFolder', { accountId, folder });
  }
  compactFolders(accountId: string): Promise<unknown> {
    return this.call('compactFolders', { accountId });
  }
  markFolderRead(accountId: string, folder: string): Promise<unknown> {
    return this.call('markFolderRead', { accountId, folder });
  }
  checkMail(accountId: string): Promise<unknown> {
    return this.call('checkMail', { accountId });
  }
  async syncOpenedFolder(accountId: string, folder: string): Promise<void> {
    await this.call('syncOpenedFolder', { accountId, folder });
  }
  async setWorkOffline(offline: boolean): Promise<void> {
    await this.call('setWorkOffline', { offline });
  }
  async getMessage(accountId: string, messageId: string): Promise<FullMessage> {
    return (await this.call('getMessage', { accountId, messageId })) as FullMessage;
  }
  async getAttachment(accountId: string, messageId: string, attachmentId: string): Promise<Uint8Array> {
    return dataOf(await this.call('getAttachment', { accountId, messageId, attachmentId }));
  }
  async getRawMessage(accountId: string, messageId: string): Promise<Uint8Array> {
    return dataOf(await this.call('getRawMessage', { accountId, messageId }));
  }
  async sendMessage(accountId: string, message: OutgoingMessage): Promise<{ messageId: string }> {
    const { attachments, ...rest } = message;
    const sent: Rec = { ...rest };
    if (attachments && attachments.length > 0) sent['attachments'] = await attachmentsToWire(attachments);
    const answer = await this.call('sendMessage', { accountId, message: sent });
    return { messageId: isRecord(answer) && typeof answer['messageId'] === 'string' ? answer['messageId'] : '' };
  }
  async sendRaw(accountId: string, message: { to: string[]; messageId: string; raw: string }): Promise<void> {
    await this.call('sendRaw', { accountId, message });
  }
  depositMessage(): Promise<never> {
    return Promise.reject(new Error('Dépôt de message brut non pris en charge par l\'agent local.'));
  }
  async setMessageFlags(accountId: string, messageId: string, flags: MessageFlags): Promise<void> {
    await this.call('setMessageFlags', { accountId, messageId, flags: writableFlags(flags) });
  }
  setMessagesFlags(accountId: string, messageIds: string[], flags: MessageFlags): Promise<unknown> {
    return this.call('setMessagesFlags', { accountId, messageIds, flags: writableFlags(flags) });
  }
  async deleteMessage(accountId: string, messageId: string): Promise<void> {
    await this.call('deleteMessage', { accountId, messageId });
  }
  async moveMessage(accountId: string, messageId: string, destFolder: string): Promise<void> {
    await this.call('moveMessage', { accountId, messageId, destFolder });
  }
  moveMessages(accountId: string, messageIds: string[], destFolder: string): Promise<unknown> {
    return this.call('moveMessages', { accountId, messageIds, destFolder });
  }
  async copyMessage(accountId: string, messageId: string, destFolder: string): Promise<void> {
    await this.call('copyMessage', { accountId, messageId, destFolder });
  }
  async depositMessages(accountId: string, folder: string, items: DepositItem[]): Promise<unknown> {
    const messages: Rec[] = [];
    for (const item of items) {
      const raw = typeof item.raw === 'string' ? utf8.encode(item.raw) : item.raw;
      const m: Rec = { dataBase64: await encodeBase64Chunked(raw), seen: item.seen };
      if (item.flagged === true) m['flagged'] = true;
      if (item.tags && item.tags.length > 0) m['tags'] = item.tags;
      messages.push(m);
    }
    return this.call('depositMessages', { accountId, folder, messages });
  }
  createFolder(accountId: string, name: string, parentPath: string | null): Promise<unknown> {
    return this.call('createFolder', { accountId, name, parentPath });
  }
  renameFolder(accountId: string, path: string, name: string, parentPath: string | null): Promise<unknown> {
    return this.call('renameFolder', { accountId, path, name, parentPath });
  }
  async cancelFolderTransfer(accountId: string, path: string): Promise<void> {
    await this.call('cancelFolderTransfer', { accountId, path });
  }
  async deleteFolder(accountId: string, path: string): Promise<void> {
    await this.call('deleteFolder', { accountId, path });
  }
  async setFolderSubscription(accountId: string, path: string, subscribed: boolean): Promise<void> {
    await this.call('setFolderSubscription', { accountId, path, subscribed });
  }
  async searchMessages(accountId: string, criteria: unknown, options: { limit?: number } = {}): Promise<MessageSummary[]> {
    return asList<MessageSummary>(await this.call('searchMessages', withLimit({ accountId, criteria }, options)));
  }
  async prefetchBodies(accountId: string, messageIds: string[]): Promise<number> {
    const answer = await this.call('prefetchBodies', { accountId, messageIds });
    return typeof answer === 'number' && Number.isFinite(answer) ? answer : 0;
  }
  async findSimilarMessages(accountId: string, messageId: string, options: { limit?: number } = {}): Promise<MessageSummary[]> {
    return asList<MessageSummary>(await this.call('findSimilarMessages', withLimit({ accountId, messageId }, options)));
  }
  async pop3RelayStatuses(): Promise<Record<string, Pop3RelayStatus>> {
    return normalisePop3Statuses(await this.call('pop3RelayStatuses', {}));
  }
  async firstSyncStatuses(): Promise<Record<string, unknown>> {
    const answer = await this.call('firstSyncStatuses', {});
    return isRecord(answer) ? answer : {};
  }
  async firstSyncResume(accountId: string): Promise<void> {
    await this.call('firstSyncResume', { accountId });
  }
  listPendingActions(accountId: string): Promise<unknown> {
    return this.call('listPendingActions', { accountId });
  }
  async retryPendingActions(accountId: string): Promise<void> {
    await this.call('retryPendingActions', { accountId });
  }
  async discardPendingAction(accountId: string, actionId: string): Promise<void> {
    await this.call('discardPendingAction', { accountId, actionId });
  }

  /**
   * Watches a folder. Answers at once the function that ends the watch; it works once, waits for
   * the agent's identifier when that has not come yet, and swallows every failure.
   */
  subscribe(accountId: string, folder: string, listener: FolderChangeListener): Unsubscribe {
    let ended = false;
    const opened = this.call('subscribe', { accountId, folder }).then(
      (answer) => {
        const id = isRecord(answer) && typeof answer['subscriptionId'] === 'string' ? answer['subscriptionId'] : null;
        if (id !== null && !ended) this.listeners.set(id, listener);
        return id;
      },
      () => null,
    );
    return () => {
      if (ended) return;
      ended = true;
      void opened.then((id) => {
        if (id === null) return;
        if (this.listeners.get(id) === listener) this.listeners.delete(id);
        return this.call('unsubscribe', { subscriptionId: id }).catch(() => undefined);
      });
    };
  }
}

function withLimit(params: Rec, options: { limit?: number }): Rec {
  return typeof options.limit === 'number' ? { ...params, limit: options.limit } : params;
}
