// The mail view's inbox and its banners' content as escaped markup. The inbox is a plain list of
// the shown folder's messages until the message list takes its place.
import { html, joinHtml, type SafeHtml } from '../html';
import type { MessageSummary } from '../agent/mail-types';
import type { Texts } from '../frame/texts-type';

export type InboxState =
  | { phase: 'waiting' }
  | { phase: 'setup' }
  | { phase: 'busy' }
  | { phase: 'awaiting-credentials' }
  | { phase: 'error'; error: string }
  | {
    phase: 'mail';
    title: string;
    unified: boolean;
    messages: readonly (MessageSummary & { accountId: string })[];
    /** The folder shown (of the first account in the unified inbox). */
    folder?: string;
    /** The unified view's role: "inbox", or the special use whose folders it lists. */
    role?: string;
    /** Why the folder could not be listed; the list is then empty. */
    error?: string;
  };

export interface PendingAction {
  accountId: string;
  id: string;
  kind: string;
  subject: string;
  attempts: number;
  lastError: string;
}

export interface BannerState {
  /** The text of the failed account load, or null. */
  localAgentError: string | null;
  /** Display names of the shown accounts that are offline. */
  offline: readonly string[];
  /** Pending actions that failed at least once, with their account's name. */
  pending: readonly (PendingAction & { accountName: string })[];
  pendingBusy: boolean;
  /** The pending action whose discard waits for confirmation. */
  discarding: string | null;
}

export function inboxView(texts: Texts, state: InboxState): SafeHtml {
  switch (state.phase) {
    case 'waiting':
    case 'busy':
      return html`<p class="app-inbox-status" data-role="inbox-waiting">${texts.t('app.mail.waiting')}</p>`;
    case 'setup':
      return html`<p class="app-inbox-status" data-role="account-setup-offer">${texts.t('app.mail.setup')}</p>`;
    case 'awaiting-credentials':
      return html`<div class="app-inbox-status" data-role="account-awaiting-credentials"><p>${texts.t('settings.inventory.awaitingInbox')}</p><button type="button" data-action="app.settings.open" data-section="brelloc">${texts.t('settings.inventory.awaitingOpen')}</button></div>`;
    case 'error':
      return html`<p role="alert" data-role="account-connect-error">${texts.t('app.mail.connectError', { error: state.error })}</p>`;
    case 'mail':
      // The message list draws the shown mailbox (mail/list-view).
      return html``;
  }
}

function pendingLabel(texts: Texts, action: PendingAction): string {
  const subject = action.subject || texts.t('accounts.pending.noSubject');
  const kinds = ['send', 'move', 'flags', 'delete', 'receipt'];
  return kinds.includes(action.kind) ? texts.t(`accounts.pending.${action.kind}`, { subject }) : subject;
}

function pendingError(texts: Texts, error: string): string {
  const prefix = 'RecipientsRefused: ';
  return error.startsWith(prefix) ? texts.t('accounts.pending.recipientsRefused', { addresses: error.slice(prefix.length) }) : error;
}

function pendingBanner(texts: Texts, state: BannerState): SafeHtml {
  if (!state.pending.length) return html``;
  const several = new Set(state.pending.map((p) => p.accountId)).size > 1;
  const disabled = state.pendingBusy ? html` disabled` : '';
  const rows = state.pending.map((p) => {
    const ids = html` data-account-id="${p.accountId}" data-pending-id="${p.id}"`;
    const buttons = state.discarding === p.id
      ? html`<span>${texts.t('accounts.pending.discardWarning')}</span> <button type="button" data-action="pending-discard-confirm"${ids}${disabled}>${texts.t('accounts.pending.discardConfirm')}</button> <button type="button" data-action="pending-discard-cancel"${ids}${disabled}>${texts.t('accounts.pending.discardCancel')}</button>`
      : html`<button type="button" data-action="pending-retry"${ids}${disabled}>${texts.t('accounts.pending.retry')}</button> <button type="button" data-action="pending-discard"${ids}${disabled}>${texts.t('accounts.pending.discard')}</button>`;
    return html`<li data-key="${`${p.accountId}/${p.id}`}"><span>${pendingLabel(texts, p)}</span>${several ? html` <small>${p.accountName}</small>` : ''}${p.lastError ? html` <span class="app-pending-error">${pendingError(texts, p.lastError)}</span>` : ''} ${buttons}</li>`;
  });
  return html`<p role="status">${texts.t('accounts.pending.title', { count: state.pending.length })}</p><ul>${joinHtml(rows)}</ul>`;
}

/** What the mail area puts in the frame's banner strip: the local agent, offline accounts, pending actions. */
export interface MailBannerContent {
  localAgent: SafeHtml | string;
  offline: string;
  pending: SafeHtml;
}

export function mailBannerContent(texts: Texts, state: BannerState): MailBannerContent {
  const localAgent = state.localAgentError !== null
    ? html`${texts.t('accounts.localAgent.unavailable')} <span data-role="local-agent-detail">${state.localAgentError}</span>`
    : '';
  const offline = state.offline.length ? texts.t('accounts.offline.notice', { accounts: state.offline.join(', ') }) : '';
  return { localAgent, offline, pending: pendingBanner(texts, state) };
}
