// The message actions of the open message beyond the row operations that this part offers:
// redirect, unsubscribe and blocking the sender. Each records the message it started for and is
// applied only while that message is still open; a second start while one runs is ignored.
import { createModelStore } from '../../core/store';
import { createPendingWork } from '../attachments/pending-work';
import type { ActionTable } from '../../core/contract';
import type { FullMessage } from '../../agent/mail-types';
import { splitAddress } from '../format';
import { blockSenderRule, domainBlockOffered, type BlockRule, type BlockTarget } from './block-sender';
import { buildRedirect, parseRedirectRecipients, redirectMessageId, RedirectError } from './redirect';
import { unsubscribeTarget, type LinkCheck, type UnsubscribeTarget } from './unsubscribe';
import type { MailTips } from '../../compose/checks/mail-tips';

export interface MessageActionsDeps {
  getMessage(accountId: string, messageId: string): Promise<FullMessage>;
  getRawMessage(accountId: string, messageId: string): Promise<Uint8Array>;
  sendRaw(accountId: string, message: { to: string[]; messageId: string; raw: string }): Promise<unknown>;
  sendMessage(accountId: string, message: { to: string[]; subject: string; text: string }): Promise<unknown>;
  openExternalLink(url: string): Promise<unknown>;
  saveRule(accountId: string, rule: BlockRule): Promise<unknown>;
  moveMessage(accountId: string, messageId: string, folder: string): Promise<unknown>;
  /** The account's own address. */
  accountAddress(accountId: string): string;
  /** The account's junk folder, or null. */
  junkFolder(accountId: string): Promise<string | null>;
  linkCheck: LinkCheck;
  /** The rule's shown name for an address or a domain. */
  ruleName(target: BlockTarget, value: string): string;
  uuid(): string;
  now(): Date;
  /** The checks before a redirect leaves (those of composition); absent, none runs. */
  checks?: RedirectChecks;
  /** Remembers the addresses a message went to (the address book's collected recipients). */
  rememberRecipients?(recipients: readonly string[]): void;
}

/** The checks of composition, over a redirect's recipients and the message's own text. */
export interface RedirectChecks {
  /** The kinds of sensitive data in the text (card numbers, IBAN, social security numbers). */
  sensitive(accountId: string, text: string): string[];
  /** The recipients outside the account's domains, when that warning is on. */
  external(accountId: string, recipients: readonly string[]): string[];
  /** The message's subject and text, read for the sensitive-data check. */
  messageText(accountId: string, messageId: string): Promise<{ subject: string; text: string }>;
  /** The server's tips for the recipients and a message of that size, or null; absent when the server gives none. */
  mailTips?(accountId: string, recipients: string[], size: number): Promise<MailTips | null>;
}

export interface RedirectState {
  text: string;
  pending: boolean;
  /** A text key, or a French reason. */
  error: string | null;
  done: string | null;
  /** Findings of the checks, to be confirmed ("Rediriger quand même") before sending. */
  sensitiveData?: string[];
  externalRecipients?: string[];
  mailTips?: MailTips | null;
}

export interface MessageActionsState {
  accountId: string | null;
  messageId: string | null;
  sender: string;
  folder: string | null;
  junk: string | null;
  unsubscribe: UnsubscribeTarget | null;
  unsubscribeStatus: 'confirm' | 'sending' | 'sent' | 'opened' | 'error' | null;
  redirect: RedirectState | null;
  block: { status: 'confirm' | 'saving' | 'done' | 'error'; domainOffered: boolean; domain: string } | null;
}

export interface MessageActionsController {
  actions: ActionTable;
  getModel(): MessageActionsState;
  subscribe(listener: () => void): () => void;
  follow(open: { accountId: string; messageId: string } | null): void;
  settled(): Promise<void>;
}

const empty = (): MessageActionsState => ({ accountId: null, messageId: null, sender: '', folder: null, junk: null, unsubscribe: null, unsubscribeStatus: null, redirect: null, block: null });

const senderAddress = (from: string): string => (splitAddress(from)?.address ?? '').toLowerCase();

export function createMessageActionsController(deps: MessageActionsDeps): MessageActionsController {
  let state = empty();
  let generation = 0;
  const store = createModelStore(state);
  const { track, settled } = createPendingWork();
  const set = (patch: Partial<MessageActionsState>): void => {
    state = { ...state, ...patch };
    store.set(state);
  };
  const still = (g: number): boolean => g === generation;

  const load = async (g: number, accountId: string, messageId: string): Promise<void> => {
    const message = await deps.getMessage(accountId, messageId);
    if (!still(g)) return;
    const header = typeof message['listUnsubscribe'] === 'string' ? message['listUnsubscribe'] : null;
    set({ sender: senderAddress(message.from ?? ''), folder: message.folder ?? null, unsubscribe: unsubscribeTarget(header, deps.linkCheck) });
  };

  // Unless confirmed, the message's text is checked for sensitive data and the recipients against
  // the external-recipient warning and the server's tips; any finding waits for the confirmation.
  // The raw message read for the tips is the one sent.
  // The raw message the mail tips were asked with, sent once confirmed.
  let rawRead: { messageId: string; raw: Uint8Array } | null = null;
  const redirect = async (g: number, confirmed: boolean): Promise<void> => {
    const r = state.redirect!;
    const recipients = parseRedirectRecipients(r.text);
    if (!recipients) return set({ redirect: { ...r, error: 'readingPane.redirect.error.invalid' } });
    set({ redirect: { ...r, pending: true, error: null } });
    const accountId = state.accountId!;
    const messageId = state.messageId!;
    try {
      let raw: Uint8Array | null = rawRead?.messageId === messageId ? rawRead.raw : null;
      const checks = deps.checks;
      if (!confirmed && checks) {
        const { subject, text } = await checks.messageText(accountId, messageId);
        const sensitiveData = checks.sensitive(accountId, `${subject}\n${text}`);
        const externalRecipients = checks.external(accountId, recipients);
        let mailTips: MailTips | null = null;
        if (checks.mailTips) {
          raw = await deps.getRawMessage(accountId, messageId);
          rawRead = { messageId, raw };
          mailTips = await checks.mailTips(accountId, recipients, raw.byteLength);
        }
        if (!still(g)) return;
        if (sensitiveData.length || externalRecipients.length || mailTips) {
          return set({ redirect: { ...r, pending: false, error: null, sensitiveData, externalRecipients, mailTips } });
        }
      }
      raw ??= await deps.getRawMessage(accountId, messageId);
      const from = deps.accountAddress(accountId);
      const id = redirectMessageId(deps.uuid(), from);
      const text = buildRedirect({ raw, from, recipients, now: deps.now(), messageId: id });
      await deps.sendRaw(accountId, { to: recipients, messageId: id, raw: text });
      deps.rememberRecipients?.(recipients);
      if (still(g)) set({ redirect: { text: r.text, pending: false, error: null, done: recipients.join(', ') } });
    } catch (e) {
      if (!still(g)) return;
      const error = e instanceof RedirectError ? (e.reason === 'encoding' ? 'readingPane.redirect.error.encoding' : e.message) : 'readingPane.redirect.error.failed';
      set({ redirect: { ...r, pending: false, error } });
    }
  };

  const unsubscribe = async (g: number): Promise<void> => {
    const target = state.unsubscribe!;
    const accountId = state.accountId!;
    set({ unsubscribeStatus: 'sending' });
    try {
      if (target.kind === 'web') await deps.openExternalLink(target.url);
      else await deps.sendMessage(accountId, { to: [target.address], subject: target.subject, text: target.body || target.subject });
      if (still(g)) set({ unsubscribeStatus: target.kind === 'web' ? 'opened' : 'sent' });
    } catch {
      if (still(g)) set({ unsubscribeStatus: 'error' });
    }
  };

  const block = async (g: number, target: BlockTarget): Promise<void> => {
    const accountId = state.accountId!;
    const messageId = state.messageId!;
    const junk = state.junk!;
    set({ block: { ...state.block!, status: 'saving' } });
    try {
      await deps.saveRule(accountId, blockSenderRule(state.sender, target, junk, (value) => deps.ruleName(target, value)));
      if (state.folder !== junk) await deps.moveMessage(accountId, messageId, junk);
      if (still(g)) set({ block: { ...state.block!, status: 'done' } });
    } catch {
      if (still(g)) set({ block: { ...state.block!, status: 'error' } });
    }
  };

  const own = (): boolean => state.sender !== '' && state.accountId !== null && state.sender === deps.accountAddress(state.accountId).toLowerCase();

  const actions: ActionTable = {
    'message.redirect': () => set({ redirect: state.redirect ? null : { text: '', pending: false, error: null, done: null } }),
    'message.redirect.input': (el) => {
      const typed = el.getFormFieldValue('recipients');
      if (state.redirect && !state.redirect.pending && typeof typed === 'string') set({ redirect: { ...state.redirect, text: typed, error: null } });
    },
    'message.redirect.send': (el) => {
      if (!state.redirect || state.redirect.pending) return;
      const typed = el.getFormFieldValue('recipients');
      // Other addresses typed: the earlier findings no longer hold.
      if (typeof typed === 'string') state = { ...state, redirect: { text: typed, pending: false, error: null, done: null } };
      track(redirect(generation, false));
    },
    'message.redirect.confirm': () => {
      if (state.redirect && !state.redirect.pending) track(redirect(generation, true));
    },
    'message.redirect.close': () => set({ redirect: null }),
    'message.unsubscribe': () => {
      if (state.unsubscribe && state.unsubscribeStatus !== 'sending') set({ unsubscribeStatus: 'confirm' });
    },
    'message.confirmUnsubscribe': () => {
      if (state.unsubscribe && (state.unsubscribeStatus === 'confirm' || state.unsubscribeStatus === 'error')) track(unsubscribe(generation));
    },
    'message.cancelUnsubscribe': () => set({ unsubscribeStatus: null }),
    'message.blockSender': () => {
      if (state.sender === '' || own() || state.block) return;
      const g = generation;
      const accountId = state.accountId!;
      const domain = state.sender.slice(state.sender.lastIndexOf('@') + 1);
      const domainOffered = domainBlockOffered(state.sender, deps.accountAddress(accountId));
      // The junk folder is looked up when asked for, not for every message opened.
      track(deps.junkFolder(accountId).then(
        (junk) => still(g) && set({ junk, block: { status: junk ? 'confirm' : 'error', domainOffered, domain } }),
        () => still(g) && set({ block: { status: 'error', domainOffered, domain } }),
      ));
    },
    'message.confirmBlockSender': (el) => {
      const b = state.block;
      if (!b || b.status === 'saving' || b.status === 'done' || !state.junk) return;
      const target: BlockTarget = el.getAttribute('data-block-target') === 'domain' && b.domainOffered ? 'domain' : 'address';
      track(block(generation, target));
    },
    'message.cancelBlockSender': () => set({ block: null }),
  };

  return {
    actions,
    getModel: () => state,
    subscribe: (listener) => store.subscribe(() => listener()),
    follow(open) {
      if ((open?.accountId ?? null) === state.accountId && (open?.messageId ?? null) === state.messageId) return;
      generation++;
      state = { ...empty(), accountId: open?.accountId ?? null, messageId: open?.messageId ?? null };
      store.set(state);
      if (open) track(load(generation, open.accountId, open.messageId));
    },
    settled,
  };
}
