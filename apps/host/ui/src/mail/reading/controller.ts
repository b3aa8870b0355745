// The reading pane's controller: opens the message selected in the list through the agent, runs
// the background checks of the open flow, keeps the open message's state and drops every answer
// that arrives for a message no longer open. It never touches the document.
import type { ActionHandler, ActionTable, Controller, ElementRef } from '../../core/contract';
import { createModelStore } from '../../core/store';
import type { MailTransport } from '../../agent/mail-types';
import type { SettingsRecord } from '../../settings/record';
import type { SettingsChange } from '../../settings/service';
import type { Texts } from '../../frame/texts-type';
import type { ReplyResult } from '../../calendar/invitations';
import type { InvitationSummary, ReplyAnswer } from '../../calendar/itip';
import { addressKey, buildReadReceipt, makeIdentifier, parseAddressList, splitAddress } from '../format';
import { messageFileName } from '../../compose/build';
import { splitUnifiedId, unifiedId } from '../list/unified';
import { linksClickable, remoteContentAllowed, withRemoteContentSender } from '../display/body';
import { linkForBodyClick, linkOpening } from '../display/extract';
import { readFullMessage, type ReadMessage } from './message';
import { readingPaneModel, type ReadingPaneModel } from './model';
import { sourceView, type SourceView } from './source';
import { chooseVoice, spokenText, type VoiceInfo } from './speech';
import { ANSWERS, answerInvitation, decodeCalendar, invitationAttachment, invitationState, type InvitationState } from './invitation';
import { conversationPrintDocument, messagePrintDocument, type PrintedMessage } from './print';

export type ViewMode = 'html' | 'text';

export interface ConversationMember {
  readonly id: string;
  readonly from: string;
  readonly date: string;
  readonly snippet: string;
  readonly unread: boolean;
}

export interface SimilarMessage {
  readonly id: string;
  readonly subject: string;
  readonly from: string;
}

export interface QuickReplyState {
  readonly text: string;
  readonly all: boolean;
  readonly sending: boolean;
  readonly outcome: 'sent' | 'queued' | null;
}

export type LinkStatus = 'opening' | 'confirm' | 'leaving' | 'copied' | 'error';

export interface OpenReading {
  readonly phase: 'open';
  readonly rowId: string;
  readonly messageId: string;
  /** The account and the agent's id of the open message. */
  readonly accountId: string;
  readonly agentId: string;
  /** Opened outside the list (a similar message): no row shows it. */
  readonly outside: boolean;
  readonly model: ReadingPaneModel;
  readonly viewMode: ViewMode;
  readonly protectionOpen: boolean;
  /** Whether "always for this sender" is offered: the From line passed DMARC and the choice can be saved. */
  readonly canRememberSender: boolean;
  readonly lightBackground: boolean;
  readonly link: { readonly index: number; readonly status: LinkStatus } | null;
  readonly find: { readonly query: string; readonly current: number } | null;
  readonly source: { readonly pending: boolean; readonly view: SourceView | null; readonly error: boolean } | null;
  readonly saveSourceError: boolean;
  /** The read receipt offer: null when not offered (or resolved). */
  readonly receipt: { readonly sending: boolean; readonly error: string | null } | null;
  readonly speaking: boolean;
  /** The sender's address when the first-contact tip shows. */
  readonly firstContact: string | null;
  readonly impersonated: { readonly name: string; readonly address: string } | null;
  readonly invitation: InvitationState | null;
  readonly printError: boolean;
  readonly contactStatus: 'pending' | 'created' | 'already-exists' | 'error' | null;
  /** The address book knows the sender (null until asked). */
  readonly senderKnown: boolean | null;
  readonly aiEnabled: boolean;
  /** `appearance.darkMessageBodies` as read when the message opened. */
  readonly darkMessageBodies: boolean;
  readonly conversation: readonly ConversationMember[];
  /** The quick reply typed for this message, and the outcome of the last one sent. */
  readonly quickReply: QuickReplyState;
  readonly similar: { readonly pending: boolean; readonly error: string | null; readonly results: readonly SimilarMessage[] | null };
}

export type ReadingState =
  | { readonly phase: 'empty' }
  | { readonly phase: 'loading'; readonly rowId: string; readonly messageId: string }
  | { readonly phase: 'failed'; readonly rowId: string; readonly messageId: string }
  | OpenReading;

export interface SpeechHandle {
  stop(): void;
  /** Settles when speaking ends, stopped or not. */
  readonly done: Promise<void>;
}

export interface ReadingDeps {
  /** The account and agent id of a listed message id (a unified id included), or null. */
  resolve(messageId: string): { accountId: string; messageId: string } | null;
  getMessage(accountId: string, messageId: string): Promise<unknown>;
  /** The mail transport of an account, for the operations beyond opening. */
  transport?: (accountId: string) => MailTransport | null;
  getSettings?: () => Promise<SettingsRecord>;
  /** Saves a settings change (the remembered remote-content senders). */
  updateSettings?: (change: SettingsChange) => Promise<unknown>;
  /** Whether the page lets remote content load at all. */
  pagePermitsRemoteContent?: boolean;
  /** Whether a link can be handed to the browser. */
  externalLinksAvailable?: boolean;
  /** Sets the message's seen flag on the server and refreshes the list; may fail (silently). */
  markRead?: (accountId: string, messageId: string) => Promise<void>;
  /** Runs `fn` after `ms`; answers the cancel. */
  after?: (ms: number, fn: () => void) => () => void;
  texts?: () => Texts;
  /** The account's own address, name and every address it receives at. */
  identity?: (accountId: string) => { address: string; name: string | null; own: readonly string[] } | null;
  /** Composition's entries; absent, the reply family is not offered. */
  compose?: {
    reply(accountId: string, messageId: string, options?: { all?: boolean; list?: boolean }): Promise<boolean>;
    forward(accountId: string, messageId: string): Promise<boolean>;
    vote(accountId: string, messageId: string, option: string): Promise<boolean>;
    /** The quick reply sent through composition's checks: "opened" when a warning opened it in full. */
    quickReply?(accountId: string, messageId: string, text: string, all: boolean): Promise<'sent' | 'queued' | 'opened' | 'ignored'>;
    expandQuickReply?(accountId: string, messageId: string, text: string, all: boolean): Promise<boolean>;
  } | null;
  openExternalLink?: (url: string) => Promise<void>;
  copyText?: (text: string) => Promise<void>;
  /** A new message to an address with a subject; false when composition cannot start. */
  composeTo?: (address: string, subject: string) => boolean;
  print?: { print(documentHtml: string): Promise<void> } | null;
  saveFile?: (fileName: string, mimeType: string, data: Uint8Array) => Promise<void>;
  speech?: { voices(): readonly VoiceInfo[]; speak(text: string, voice: VoiceInfo): SpeechHandle } | null;
  contacts?: {
    knows(address: string): Promise<boolean>;
    impersonatedContact(sender: string): Promise<{ name: string; address: string } | null>;
    addSender(sender: string): Promise<'created' | 'already-exists'>;
  } | null;
  /** Hands an address to the contacts area ("add", "associate" or "open"). */
  contactHandOver?: (request: { mode: 'add' | 'associate' | 'open'; sender: string; text: string | null }) => boolean;
  searchSender?: (address: string) => void;
  isVip?: (address: string) => boolean;
  invitations?: {
    saveInvitation(icalendar: string): Promise<boolean>;
    applyInvitationReply(reply: InvitationSummary, sender: string): Promise<ReplyResult>;
  } | null;
  /** The members of the selected conversation row, in the row's order; empty for a single message. */
  conversation?: (rowId: string) => readonly ConversationMember[];
  openSettingsSection?: (section: string) => void;
  createTask?: (draft: unknown) => boolean;
  createEvent?: (draft: unknown) => boolean;
  now?: () => number;
}

/** The longest delay a "delay" mark-read waits, in seconds. */
export const MAX_MARK_READ_DELAY_S = 3600;

export interface ReadingController extends Controller<ReadingState> {
  /** Opens a row's newest message; an answer for an earlier selection is dropped. */
  openMessage(rowId: string, messageId: string, mayMarkRead?: boolean): Promise<void>;
  /** Empties the pane. */
  close(): void;
  /** The find bar's typed text: the search restarts at the first match. */
  findInput(messageId: string, text: string): void;
  /** The next (1) or previous (−1) match. */
  findStep(messageId: string, step: 1 | -1): void;
  /** The quick reply's typed text and choice of answering all. */
  quickReplyInput(messageId: string, text: string, all: boolean): void;
  /** The actions some handler here answers, for the toolbar. */
  handles(action: string): boolean;
  /** The open message's read and flag state as its listing now gives them. */
  followListing(seen: boolean, flagged: boolean): void;
}

const section = (record: SettingsRecord | null, name: string): Record<string, unknown> => {
  const v = record?.[name];
  return typeof v === 'object' && v !== null ? (v as Record<string, unknown>) : {};
};

const dmarcPassed = (m: ReadMessage): boolean => (m.authentication?.results?.dmarc ?? '').trim().toLowerCase() === 'pass';

/** The answers given since the page started, by account and message. */
const givenAnswers = new Map<string, ReplyAnswer>();

export function createReadingController(deps: ReadingDeps): ReadingController {
  const store = createModelStore<ReadingState>({ phase: 'empty' });
  // Each open counts; only the latest one may change the pane.
  let opening = 0;
  let message: ReadMessage | null = null;
  let clickable = false;
  let cancelMarkRead: (() => void) | null = null;
  let speech: SpeechHandle | null = null;
  const after = deps.after ?? ((ms: number, fn: () => void) => {
    const t = setTimeout(fn, ms);
    return () => clearTimeout(t);
  });
  const now = deps.now ?? Date.now;
  // Read receipts sent or dismissed: never offered again for that message.
  const resolvedReceipts = new Set<string>();
  const receiptKey = (t: { accountId: string; messageId: string }): string => `${t.accountId}\u0000${t.messageId}`;
  const transportOf = (accountId: string): MailTransport | null => deps.transport?.(accountId) ?? null;
  // The quick replies typed, by account and message: a glance at another message keeps them.
  const typedReplies = new Map<string, { text: string; all: boolean }>();

  const stopMarkRead = (): void => {
    cancelMarkRead?.();
    cancelMarkRead = null;
  };
  const stopSpeech = (): void => {
    speech?.stop();
    speech = null;
  };

  const current = (): OpenReading | null => {
    const s = store.get();
    return s.phase === 'open' ? s : null;
  };
  /** Applies a change to the open message, if it is still the one `ticket` opened. */
  const patch = (ticket: number, change: (s: OpenReading) => Partial<OpenReading>): void => {
    const s = current();
    if (!s || ticket !== opening) return;
    store.set({ ...s, ...change(s) });
  };

  // "immediately" (the default) marks at once, "delay" after the set seconds if still open, else never.
  function scheduleMarkRead(ticket: number, target: { accountId: string; messageId: string }, reading: Record<string, unknown>): void {
    if (!deps.markRead) return;
    const mode = reading['markAsRead'] ?? 'immediately';
    const mark = (): void => {
      if (ticket !== opening) return;
      patch(ticket, (s) => ({ model: { ...s.model, seen: true } }));
      deps.markRead!(target.accountId, target.messageId).catch(() => undefined);
    };
    if (mode === 'immediately') mark();
    else if (mode === 'delay') {
      const raw = reading['markAsReadDelaySeconds'];
      const seconds = typeof raw === 'number' && Number.isFinite(raw) ? Math.min(MAX_MARK_READ_DELAY_S, Math.max(0, raw)) : 5;
      cancelMarkRead = after(seconds * 1000, mark);
    }
  }

  const isOwn = (accountId: string, address: string): boolean => {
    const key = addressKey(address);
    const id = deps.identity?.(accountId);
    return key !== '' && id !== null && id !== undefined && [id.address, ...id.own].some((a) => addressKey(a) === key);
  };

  // First contact and impersonation: background lookups that fail silently. Their findings are
  // applied together, in one redraw.
  async function senderChecks(ticket: number, accountId: string, agentId: string, from: string, security: Record<string, unknown>): Promise<void> {
    const address = splitAddress(from).address;
    if (address === '' || isOwn(accountId, address) || deps.isVip?.(address)) return;
    const contacts = deps.contacts;
    if (!contacts) return;
    const found: { -readonly [K in 'senderKnown' | 'firstContact' | 'impersonated']?: OpenReading[K] } = {};
    const firstContact = async (): Promise<void> => {
      const known = await contacts.knows(address);
      found.senderKnown = known;
      if (known || security['firstContactTip'] === false) return;
      const transport = transportOf(accountId);
      if (!transport?.searchMessages) return;
      const others = await transport.searchMessages(accountId, { from: address }, { limit: 20 });
      if (!others.some((m) => m.id !== agentId)) found.firstContact = address;
    };
    await Promise.all([
      contacts.impersonatedContact(from).then((impersonated) => void (impersonated && (found.impersonated = impersonated)), () => undefined),
      firstContact().catch(() => undefined),
    ]);
    if (Object.keys(found).length > 0) patch(ticket, () => found);
  }

  async function readInvitationOf(ticket: number, target: { accountId: string; messageId: string }, read: ReadMessage): Promise<void> {
    const accountId = target.accountId;
    const attachment = invitationAttachment(read.attachments);
    const transport = transportOf(accountId);
    if (!attachment || !transport) return;
    try {
      const text = decodeCalendar(await transport.getAttachment(accountId, target.messageId, attachment.id));
      const me = deps.identity?.(accountId)?.address ?? null;
      const state = invitationState(text, me, givenAnswers.get(`${accountId}\u0000${target.messageId}`) ?? null);
      if (state) patch(ticket, () => ({ invitation: state }));
    } catch {
      // An invitation that cannot be read shows nothing.
    }
  }

  // `outside` names the account and agent id of a message no row lists (a similar message).
  async function openMessage(rowId: string, messageId: string, mayMarkRead = true, outside?: { accountId: string; messageId: string }): Promise<void> {
    const ticket = ++opening;
    stopMarkRead();
    stopSpeech();
    message = null;
    store.set({ phase: 'loading', rowId, messageId });
    // The settings and the message are asked for together: two round trips to the agent at once.
    // Unreadable settings give the safe defaults (remote content blocked, links not clickable).
    const target = outside ?? deps.resolve(messageId);
    const [settings, answer] = await Promise.all([
      Promise.resolve().then(() => (deps.getSettings ? deps.getSettings() : null)).catch((): SettingsRecord | null => null),
      Promise.resolve().then(() => (target ? deps.getMessage(target.accountId, target.messageId) : null)).catch((): unknown => null),
    ]);
    if (ticket !== opening) return;
    const read = readFullMessage(answer, messageId);
    if (!read || !target) {
      store.set({ phase: 'failed', rowId, messageId });
      return;
    }
    const security = section(settings, 'security');
    const allowed = remoteContentAllowed({
      pagePermits: deps.pagePermitsRemoteContent !== false,
      blockRemoteContent: typeof security['blockRemoteContent'] === 'boolean' ? security['blockRemoteContent'] : undefined,
      // A remembered sender counts only when the receiving server's DMARC check passed: a From
      // line alone is easily forged.
      remoteContentSenders: dmarcPassed(read) && Array.isArray(security['remoteContentSenders']) ? security['remoteContentSenders'].filter((s): s is string => typeof s === 'string') : undefined,
      sender: read.from,
    });
    clickable = linksClickable(typeof security['clickLinksInMessage'] === 'boolean' ? security['clickLinksInMessage'] : undefined, deps.externalLinksAvailable === true);
    message = read;
    const model = readingPaneModel(read, { remoteContentAllowed: allowed, linksClickable: clickable });
    const textOnly = security['plainTextOnly'] === true;
    const offerReceipts = section(settings, 'readReceipts')['offerOnRequest'] === true;
    const notify = parseAddressList(read.dispositionNotificationTo);
    const fromAddress = splitAddress(read.from).address;
    const offerReceipt = offerReceipts && notify.length > 0 && !isOwn(target.accountId, fromAddress) && transportOf(target.accountId)?.sendRaw !== undefined && !resolvedReceipts.has(receiptKey(target));
    store.set({
      phase: 'open',
      rowId,
      messageId,
      accountId: target.accountId,
      agentId: target.messageId,
      outside: outside !== undefined,
      model,
      viewMode: model.hasHtml && !textOnly ? 'html' : 'text',
      protectionOpen: false,
      canRememberSender: model.senderAuthenticated && deps.updateSettings !== undefined,
      lightBackground: false,
      link: null,
      find: null,
      source: null,
      saveSourceError: false,
      receipt: offerReceipt ? { sending: false, error: null } : null,
      speaking: false,
      firstContact: null,
      impersonated: null,
      invitation: null,
      printError: false,
      contactStatus: null,
      senderKnown: null,
      aiEnabled: section(settings, 'aiAssistant')['enabled'] === true,
      darkMessageBodies: section(settings, 'appearance')['darkMessageBodies'] !== false,
      conversation: (deps.conversation?.(rowId) ?? []).length >= 2 ? deps.conversation!(rowId) : [],
      quickReply: { ...(typedReplies.get(receiptKey(target)) ?? { text: '', all: false }), sending: false, outcome: null },
      similar: { pending: false, error: null, results: null },
    });
    const seenTarget = target;
    if (!read.seen && mayMarkRead) scheduleMarkRead(ticket, seenTarget, section(settings, 'reading'));
    void readInvitationOf(ticket, target, read);
    void senderChecks(ticket, target.accountId, target.messageId, read.from, security);
  }

  // An action applies only to the open message.
  const openFor = (el: ElementRef): OpenReading | null => {
    const s = current();
    return s && el.getAttribute('data-message-id') === s.messageId ? s : null;
  };
  const rebuild = (s: OpenReading, remote: boolean): ReadingPaneModel =>
    message ? { ...readingPaneModel(message, { remoteContentAllowed: remote, linksClickable: clickable }), seen: s.model.seen } : s.model;
  const linkIndex = (s: OpenReading, el: ElementRef): number | null => {
    const i = Number(el.getAttribute('data-link-index'));
    return Number.isInteger(i) && i >= 0 && i < s.model.links.length + s.model.emailLinks.length ? i : null;
  };

  async function openLink(ticket: number, index: number, url: string): Promise<void> {
    if (!deps.openExternalLink) return;
    patch(ticket, () => ({ link: { index, status: 'opening' } }));
    try {
      await deps.openExternalLink(url);
      patch(ticket, (s) => ({ link: s.link?.index === index ? null : s.link }));
    } catch {
      patch(ticket, () => ({ link: { index, status: 'error' } }));
    }
  }

  async function copy(ticket: number, index: number, text: string): Promise<void> {
    try {
      if (!deps.copyText) throw new Error('presse-papiers indisponible');
      await deps.copyText(text);
      patch(ticket, () => ({ link: { index, status: 'copied' } }));
    } catch {
      patch(ticket, () => ({ link: { index, status: 'error' } }));
    }
  }

  async function rawOf(s: OpenReading): Promise<Uint8Array> {
    const t = transportOf(s.accountId);
    if (!t?.getRawMessage) throw new Error('source indisponible');
    return t.getRawMessage(s.accountId, s.agentId);
  }

  const printed = (m: ReadingPaneModel, mode: ViewMode): PrintedMessage => ({
    subject: m.subject,
    from: m.from,
    to: m.to,
    date: m.date,
    html: m.hasHtml && mode === 'html' ? m.safeHtml : null,
    text: m.text,
    attachments: m.attachments,
  });

  const compose = deps.compose ?? null;
  // The quick reply's form, read from the element that acted.
  const typedReply = (el: ElementRef, s: OpenReading): { text: string; all: boolean } => {
    const body = el.getFormFieldValue('quickReplyBody');
    const mode = el.getFormFieldValue('quickReplyMode');
    return { text: typeof body === 'string' ? body : s.quickReply.text, all: typeof mode === 'string' ? mode === 'replyAll' : s.quickReply.all };
  };
  function quickReplyInput(messageId: string, text: string, all: boolean): void {
    const s = current();
    if (!s || s.messageId !== messageId || s.quickReply.sending) return;
    typedReplies.set(receiptKey({ accountId: s.accountId, messageId: s.agentId }), { text, all });
    store.set({ ...s, quickReply: { ...s.quickReply, text, all, outcome: null } });
  }
  async function sendQuickReply(el: ElementRef): Promise<void> {
    const s = openFor(el);
    const send = deps.compose?.quickReply;
    if (!s || !send || s.quickReply.sending) return;
    const typed = typedReply(el, s);
    if (typed.text.trim() === '') return;
    const ticket = opening;
    const key = receiptKey({ accountId: s.accountId, messageId: s.agentId });
    typedReplies.set(key, typed);
    store.set({ ...s, quickReply: { ...typed, sending: true, outcome: null } });
    let result: Awaited<ReturnType<typeof send>> = 'ignored';
    try {
      result = await send(s.accountId, s.agentId, typed.text, typed.all);
    } catch {
      // Composition shows its own failures (it opens the reply in full).
    }
    // Sent, queued or handed to the composer: the text has gone with it.
    if (result !== 'ignored') typedReplies.delete(key);
    patch(ticket, (now) => ({
      quickReply: result === 'ignored'
        ? { ...now.quickReply, sending: false }
        : { text: '', all: now.quickReply.all, sending: false, outcome: result === 'opened' ? null : result },
    }));
  }

  const actions: Record<string, ActionHandler> = {
    'message.quickReply': (el) => sendQuickReply(el),
    'message.quickReply.input': (el) => {
      const s = openFor(el);
      if (s) {
        const typed = typedReply(el, s);
        quickReplyInput(s.messageId, typed.text, typed.all);
      }
    },
    'message.quickReply.expand': async (el) => {
      const s = openFor(el);
      const expand = deps.compose?.expandQuickReply;
      if (!s || !expand || s.quickReply.sending) return;
      const typed = typedReply(el, s);
      if (await expand(s.accountId, s.agentId, typed.text, typed.all)) {
        typedReplies.delete(receiptKey({ accountId: s.accountId, messageId: s.agentId }));
        patch(opening, (now) => ({ quickReply: { ...now.quickReply, text: '', outcome: null } }));
      }
    },
    'message.showRemoteContent': (el) => {
      const s = openFor(el);
      if (!s || !message || s.model.remoteContentAllowed) return;
      store.set({ ...s, model: rebuild(s, true) });
    },
    'message.showRemoteContentAlways': async (el) => {
      const s = openFor(el);
      if (!s || !message || !s.canRememberSender || !deps.updateSettings) return;
      const from = message.from;
      if (!s.model.remoteContentAllowed) store.set({ ...s, model: rebuild(s, true) });
      const listed = (stored: SettingsRecord): string[] => {
        const v = stored['security']?.['remoteContentSenders'];
        return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
      };
      try {
        await deps.updateSettings((stored) => ({ security: { remoteContentSenders: withRemoteContentSender(listed(stored), from) } }));
      } catch {
        // The content stays shown for this message; the sender is asked about again next time.
      }
    },
    'message.protection.toggle': (el) => {
      const s = openFor(el);
      if (s) store.set({ ...s, protectionOpen: !s.protectionOpen });
    },
    'message.viewMode': (el) => {
      const s = openFor(el);
      const mode = el.getAttribute('data-mode');
      if (s && s.model.hasHtml && (mode === 'html' || mode === 'text')) store.set({ ...s, viewMode: mode });
    },
    'message.lightBackground': (el) => {
      const s = openFor(el);
      if (s) store.set({ ...s, lightBackground: !s.lightBackground });
    },
    'message.backToList': () => close(),

    // Links of the panel and of the body.
    'message.link.open': (el) => {
      const s = openFor(el);
      const index = s ? linkIndex(s, el) : null;
      const link = s && index !== null ? s.model.links[index] : undefined;
      if (!s || index === null || !link || s.link?.status === 'opening') return;
      const decision = linkOpening(link);
      if (decision.kind === 'refuse') return;
      if (decision.kind === 'confirm') store.set({ ...s, link: { index, status: 'confirm' } });
      else return openLink(opening, index, decision.url);
    },
    'message.link.inBody': (el) => {
      const s = openFor(el);
      if (!s) return;
      const index = linkForBodyClick(s.model.links, el.getAttribute('data-url') ?? '', s.model.linksClickable);
      if (index !== null) store.set({ ...s, link: { index, status: 'leaving' } });
    },
    'message.link.confirmOpen': (el) => {
      const s = openFor(el);
      const index = s ? linkIndex(s, el) : null;
      const link = s && index !== null ? s.model.links[index] : undefined;
      if (!s || index === null || !link || link.credentials) return;
      if (s.link?.index !== index || (s.link.status !== 'confirm' && s.link.status !== 'leaving')) return;
      return openLink(opening, index, link.url);
    },
    'message.link.cancel': (el) => {
      const s = openFor(el);
      if (s && s.link?.status === 'confirm') store.set({ ...s, link: null });
    },
    'message.link.dismissLeaving': (el) => {
      const s = openFor(el);
      if (s && s.link?.status === 'leaving') store.set({ ...s, link: null });
    },
    'message.link.copy': (el) => {
      const s = openFor(el);
      const index = s ? linkIndex(s, el) : null;
      const link = s && index !== null ? s.model.links[index] : undefined;
      if (s && index !== null && link) return copy(opening, index, link.url);
    },
    'message.email.write': (el) => {
      const s = openFor(el);
      const index = s ? linkIndex(s, el) : null;
      const link = s && index !== null ? s.model.emailLinks[index - s.model.links.length] : undefined;
      if (s && link) deps.composeTo?.(link.address, link.subject);
    },
    'message.email.copy': (el) => {
      const s = openFor(el);
      const index = s ? linkIndex(s, el) : null;
      const link = s && index !== null ? s.model.emailLinks[index - s.model.links.length] : undefined;
      if (s && index !== null && link) return copy(opening, index, link.address);
    },

    // Find in the message.
    'message.find': (el) => {
      const s = openFor(el);
      if (s && !s.find) store.set({ ...s, find: { query: '', current: 0 } });
    },
    'message.find.next': (el) => findStep(el.getAttribute('data-message-id') ?? '', 1),
    'message.find.previous': (el) => findStep(el.getAttribute('data-message-id') ?? '', -1),
    'message.find.close': (el) => {
      const s = openFor(el);
      if (s?.find) store.set({ ...s, find: null });
    },

    // Source.
    'message.viewSource': async (el) => {
      const s = openFor(el);
      if (!s || s.source?.pending) return;
      if (s.source) return void store.set({ ...s, source: null });
      const ticket = opening;
      store.set({ ...s, source: { pending: true, view: null, error: false } });
      try {
        const view = sourceView(await rawOf(s));
        patch(ticket, () => ({ source: { pending: false, view, error: false } }));
      } catch {
        patch(ticket, () => ({ source: { pending: false, view: null, error: true } }));
      }
    },
    'message.closeSource': (el) => {
      const s = openFor(el);
      if (s?.source) store.set({ ...s, source: null });
    },
    'message.saveSource': async (el) => {
      const s = openFor(el);
      if (!s || !deps.saveFile) return;
      const ticket = opening;
      patch(ticket, () => ({ saveSourceError: false }));
      try {
        await deps.saveFile(messageFileName(s.model.subject), 'message/rfc822', await rawOf(s));
      } catch {
        patch(ticket, () => ({ saveSourceError: true }));
      }
    },

    // Print.
    'message.print': async (el) => {
      const s = openFor(el);
      if (!s || !deps.print || !deps.texts) return;
      await deps.print.print(messagePrintDocument(deps.texts(), printed(s.model, s.viewMode))).catch(() => undefined);
    },
    'message.printConversation': async (el) => {
      const s = openFor(el);
      if (!s || !deps.print || !deps.texts || s.conversation.length < 2) return;
      const ticket = opening;
      try {
        const members: PrintedMessage[] = [];
        for (const member of s.conversation) {
          if (member.id === s.messageId) {
            members.push(printed(s.model, s.viewMode));
            continue;
          }
          const target = deps.resolve(member.id);
          const read = target ? readFullMessage(await deps.getMessage(target.accountId, target.messageId), member.id) : null;
          if (!read) throw new Error('membre illisible');
          members.push(printed(readingPaneModel(read, { remoteContentAllowed: false, linksClickable: false }), 'html'));
        }
        if (ticket !== opening) return;
        await deps.print.print(conversationPrintDocument(deps.texts(), s.model.subject, members));
        patch(ticket, () => ({ printError: false }));
      } catch {
        patch(ticket, () => ({ printError: true }));
      }
    },

    // Read aloud.
    'message.readAloud': (el) => {
      const s = openFor(el);
      if (!s || !deps.speech || !deps.texts) return;
      if (s.speaking || speech) {
        stopSpeech();
        store.set({ ...s, speaking: false });
        return;
      }
      const voice = chooseVoice(deps.speech.voices(), deps.texts().locale);
      if (!voice) return;
      const ticket = opening;
      const handle = deps.speech.speak(spokenText(s.model.subject, s.model.from, s.model.text), voice);
      speech = handle;
      store.set({ ...s, speaking: true });
      void handle.done.then(() => {
        if (speech === handle) speech = null;
        patch(ticket, () => ({ speaking: false }));
      });
    },

    // Read receipts.
    'message.sendReadReceipt': async (el) => {
      const s = openFor(el);
      const transport = s ? transportOf(s.accountId) : null;
      const me = s ? deps.identity?.(s.accountId) : null;
      if (!s || !s.receipt || s.receipt.sending || !transport?.sendRaw || !me || !deps.texts) return;
      const ticket = opening;
      const texts = deps.texts();
      store.set({ ...s, receipt: { sending: true, error: null } });
      try {
        const notify = parseAddressList(s.model.dispositionNotificationTo).map((a) => splitAddress(a).address).filter((a) => a !== '');
        const domain = me.address.split('@')[1] || 'quillane.invalid';
        const messageId = `<${makeIdentifier('mdn')}@${domain}>`;
        const raw = buildReadReceipt({
          accountAddress: me.address,
          notifyAddresses: notify,
          ...(s.model.messageId ? { originalMessageId: s.model.messageId } : {}),
          reportingAgent: 'QUILLANE',
          disposition: 'displayed',
          text: texts.t('readingPane.readReceipt.body', { subject: s.model.subject }),
          subject: `${texts.t('readingPane.readReceipt.subjectPrefix')}${s.model.subject}`,
          messageId,
          date: new Date(now()),
        });
        await transport.sendRaw(s.accountId, { to: notify, messageId, raw });
        resolvedReceipts.add(receiptKey({ accountId: s.accountId, messageId: s.agentId }));
        patch(ticket, () => ({ receipt: null }));
      } catch (error) {
        patch(ticket, () => ({ receipt: { sending: false, error: error instanceof Error ? error.message : String(error) } }));
      }
    },
    'message.dismissReadReceipt': (el) => {
      const s = openFor(el);
      if (!s || !s.receipt || s.receipt.sending) return;
      resolvedReceipts.add(receiptKey({ accountId: s.accountId, messageId: s.agentId }));
      store.set({ ...s, receipt: null });
    },

    // Contacts and the other areas.
    'message.searchSender': (el) => {
      const s = openFor(el);
      const address = s ? splitAddress(s.model.from).address : '';
      if (s && address !== '') deps.searchSender?.(address);
    },
    'message.addSenderToContacts': async (el) => {
      const s = openFor(el);
      if (!s || !deps.contacts || s.contactStatus === 'pending') return;
      const ticket = opening;
      store.set({ ...s, contactStatus: 'pending' });
      try {
        const outcome = await deps.contacts.addSender(s.model.from);
        patch(ticket, () => ({ contactStatus: outcome }));
      } catch {
        patch(ticket, () => ({ contactStatus: 'error' }));
      }
    },
    'message.address.addContact': (el) => handOver(el, 'add'),
    'message.address.associateContact': (el) => handOver(el, 'associate'),
    'message.address.openContact': (el) => handOver(el, 'open'),
    'message.createTask': (el) => {
      const s = openFor(el);
      if (s) deps.createTask?.(messageDraft(s, false));
    },
    'message.createEvent': (el) => {
      const s = openFor(el);
      if (s) deps.createEvent?.(messageDraft(s, true));
    },

    // Invitations.
    'invitation.respond': async (el) => {
      const s = openFor(el);
      const answer = el.getAttribute('data-response') as ReplyAnswer | null;
      const inv = s?.invitation;
      const transport = s ? transportOf(s.accountId) : null;
      const identity = s ? deps.identity?.(s.accountId) : null;
      if (!s || !inv || !inv.answerable || inv.sending || !answer || !ANSWERS.includes(answer) || !transport || !identity || !deps.texts) return;
      const ticket = opening;
      const setInvitation = (change: Partial<InvitationState>): void => patch(ticket, (o) => (o.invitation ? { invitation: { ...o.invitation, ...change } } : {}));
      setInvitation({ sending: true, error: false });
      try {
        const outcome = await answerInvitation(
          { transport, texts: deps.texts(), saveInvitation: deps.invitations ? (text) => deps.invitations!.saveInvitation(text) : null, now },
          { accountId: s.accountId, messageId: s.agentId, state: inv, answer, me: { address: identity.address, name: identity.name }, subject: s.model.subject, inReplyTo: s.model.messageId },
        );
        givenAnswers.set(`${s.accountId}\u0000${s.agentId}`, answer);
        setInvitation({ sending: false, current: answer, sent: { answer, denied: outcome.denied, saved: outcome.saved } });
      } catch {
        setInvitation({ sending: false, error: true });
      }
    },
    'invitation.applyReply': async (el) => {
      const s = openFor(el);
      const inv = s?.invitation;
      if (!s || !inv || !deps.invitations || inv.applyReply?.pending) return;
      const ticket = opening;
      const setApply = (applyReply: InvitationState['applyReply']): void => patch(ticket, (o) => (o.invitation ? { invitation: { ...o.invitation, applyReply } } : {}));
      setApply({ pending: true, outcome: null });
      try {
        setApply({ pending: false, outcome: await deps.invitations.applyInvitationReply(inv.summary, splitAddress(s.model.from).address) });
      } catch {
        setApply({ pending: false, outcome: 'failed' });
      }
    },

    // The dock.
    'message.openInThread': (el) => {
      const s = current();
      const id = el.getAttribute('data-member-id');
      if (s && id && id !== s.messageId && s.conversation.some((m) => m.id === id)) return openMessage(s.rowId, id);
    },
    'message.findSimilar': async (el) => {
      const s = openFor(el);
      if (!s || s.similar.pending) return;
      const ticket = opening;
      store.set({ ...s, similar: { pending: true, error: null, results: null } });
      try {
        const t = transportOf(s.accountId);
        if (!t?.findSimilarMessages) throw new Error('Le transport mail branché ne fournit pas la capacité "findSimilarMessages".');
        const found = await t.findSimilarMessages(s.accountId, s.agentId);
        const unified = s.messageId !== s.agentId;
        const results = found.map((m) => ({ id: unified ? unifiedId(s.accountId, m.id) : m.id, subject: m.subject ?? '', from: m.from ?? '' }));
        patch(ticket, () => ({ similar: { pending: false, error: null, results } }));
      } catch (error) {
        patch(ticket, () => ({ similar: { pending: false, error: error instanceof Error ? error.message : String(error), results: null } }));
      }
    },
    'message.openSimilar': (el) => {
      const s = openFor(el);
      const id = el.getAttribute('data-similar-id');
      if (!s || !id || !s.similar.results?.some((m) => m.id === id)) return;
      // The results are the open message's account's; a listed one opens as its row does.
      const agentId = s.messageId !== s.agentId ? splitUnifiedId(id).messageId : id;
      return openMessage(id, id, true, deps.resolve(id) ?? { accountId: s.accountId, messageId: agentId });
    },
    'settings.section': (el) => {
      const section = el.getAttribute('data-section');
      if (section && openFor(el)) deps.openSettingsSection?.(section);
    },
  };

  // Composition's entries: offered only when composition is there.
  if (compose) {
    const hand = (run: (s: OpenReading, el: ElementRef) => Promise<boolean>) => async (el: ElementRef): Promise<void> => {
      const s = openFor(el);
      if (s) await run(s, el);
    };
    Object.assign(actions, {
      'message.reply': hand((s) => compose.reply(s.accountId, s.agentId)),
      'message.replyAll': hand((s) => compose.reply(s.accountId, s.agentId, { all: true })),
      'message.replyList': hand((s) => compose.reply(s.accountId, s.agentId, { list: true })),
      'message.forward': hand((s) => compose.forward(s.accountId, s.agentId)),
      'message.vote': hand(async (s, el) => {
        const option = s.model.voting?.options[Number(el.getAttribute('data-vote-index'))];
        return option === undefined ? false : compose.vote(s.accountId, s.agentId, option);
      }),
    } satisfies ActionTable);
  }
  if (!deps.openExternalLink) for (const name of ['message.link.open', 'message.link.confirmOpen', 'message.link.inBody']) delete actions[name];
  if (!deps.print) for (const name of ['message.print', 'message.printConversation']) delete actions[name];
  if (!deps.saveFile) delete actions['message.saveSource'];
  if (!deps.speech) delete actions['message.readAloud'];
  if (!deps.contacts) delete actions['message.addSenderToContacts'];
  if (!deps.searchSender) delete actions['message.searchSender'];
  if (!deps.contactHandOver) for (const name of ['message.address.addContact', 'message.address.associateContact', 'message.address.openContact']) delete actions[name];
  if (!deps.createTask) delete actions['message.createTask'];
  if (!deps.createEvent) delete actions['message.createEvent'];

  function handOver(el: ElementRef, mode: 'add' | 'associate' | 'open'): void {
    const s = openFor(el);
    const address = el.getAttribute('data-address') ?? '';
    if (!s || address === '' || !deps.contactHandOver) return;
    // For the sender, the message text gives the signature block.
    const isSender = addressKey(address) === addressKey(s.model.from);
    deps.contactHandOver({ mode, sender: isSender ? s.model.from : address, text: isSender ? s.model.text : null });
  }

  function messageDraft(s: OpenReading, withText: boolean): Record<string, unknown> {
    return {
      subject: s.model.subject,
      from: s.model.from,
      date: s.model.date,
      ...(withText ? { text: s.model.text } : {}),
      ...(s.model.priority !== 'normal' ? { priority: s.model.priority } : {}),
      categories: [...s.model.tags],
    };
  }

  function findInput(messageId: string, text: string): void {
    const s = current();
    if (!s || s.messageId !== messageId || !s.find || s.find.query === text) return;
    store.set({ ...s, find: { query: text, current: 0 } });
  }

  function findStep(messageId: string, step: 1 | -1): void {
    const s = current();
    if (!s || s.messageId !== messageId || !s.find || s.find.query.trim() === '') return;
    store.set({ ...s, find: { query: s.find.query, current: s.find.current + step } });
  }

  function close(): void {
    opening++;
    stopMarkRead();
    stopSpeech();
    message = null;
    store.set({ phase: 'empty' });
  }

  return {
    getModel: store.get,
    subscribe: store.subscribe,
    actions,
    async load() {},
    openMessage,
    close,
    findInput,
    findStep,
    quickReplyInput,
    // The quick reply needs composition's sending.
    handles: (action) => Object.prototype.hasOwnProperty.call(actions, action) && (!action.startsWith('message.quickReply') || deps.compose?.quickReply !== undefined),
    followListing(seen, flagged) {
      const s = current();
      if (s && (s.model.seen !== seen || s.model.flagged !== flagged)) store.set({ ...s, model: { ...s.model, seen, flagged } });
    },
  };
}

/** Whether a voice of this machine can read aloud. */
export function hasLocalVoice(voices: readonly VoiceInfo[]): boolean {
  return voices.some((v) => v.localService);
}
