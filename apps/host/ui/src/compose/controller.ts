// The composition controller: at most one composition at a time, the ways it opens, reading the
// form back, sending (with the page's outbox), saving, closing and the attachments. It never
// touches the document: the form's values reach it through the element wrapper.
import type { FullMessage, MailTip, MailTransport, OutgoingAttachment } from '../agent/mail-types';
import type { ContactRecord } from '../contacts/model';
import type { ActionTable, ElementRef } from '../core/contract';
import { errorText } from '../core/errors';
import { createModelStore } from '../core/store';
import { addressKey, parseMailto, splitAddressList } from '../mail/format';
import {
  buildEditAsNew,
  buildForward,
  buildForwardAsAttachment,
  buildReply,
  fetchAttachments,
  newMessage,
  type RawSource,
  type ReplyOptions,
  type SourceMessage,
  type Translate,
} from './build';
import { escapeWithBreaks, plainToRich, richToPlain, htmlToText } from './convert';
import {
  addAutomaticCopies,
  estimatedSize,
  fromChoices,
  isExchange,
  removeAutomaticCopies,
  renameDuplicates,
  type ComposeAccount,
  type ComposeFields,
  type FromChoice,
} from './fields';
import { readForm, type FormValues } from './form-read';
import { mergeNamesFrom } from './individual';
import { sanitiseRichText } from './sanitise';
import { Outbox, SendRefusedError, sendNow, type DraftRecord, type SendDeps } from './send';
import { attachmentKeywords } from './checks/attachment-mention';
import { createLiveTips } from './checks/live-tips';
import { fetchMailTips, type MailTips } from './checks/mail-tips';
import { activeWords, firstQuickReplyWarning, runPreSendChecks, tipAddresses, type CheckOptions, type PreSendWarnings } from './checks/presend';
import { SIZE_LIMIT_FROM, SizeLimits } from './checks/size-limit';
import { createAutosave } from './drafts/autosave';
import { draftRecordOf } from './drafts/record';
import { blocksOfId, currentSignature, switchAccountSignature, switchSignature } from './signatures/model';
import { insertTemplate, messageTemplate, sameName, templateBody, templateList, type MessageTemplate } from './templates';
import { escapeWithBreaks as escapedText } from './convert';
import { markSendStep } from './timing';

export type ComposeStatus = 'draft-saved' | 'template-saved' | 'sent' | 'queued';

export interface ComposeModel {
  fields: ComposeFields | null;
  sourceMessageId: string | null;
  snapshot: ComposeFields | null;
  dirty: boolean;
  draftId: string | null;
  serverDraftId: string | null;
  status: ComposeStatus | null;
  error: string | null;
  /** Confirmed pre-send warnings, kept for the next render. */
  confirmed: string[];
  /** The warnings of the last send that stopped, or null. */
  warnings: PreSendWarnings | null;
  /** Tips fetched while the recipients were typed. */
  liveTips: MailTips | null;
  /** The sending server's size limit for the composition's account, once known. */
  sizeLimit: number | null;
  /** The local drafts as the store lists them (the list shows those of existing accounts). */
  drafts: DraftRecord[];
  draftDeleting: boolean;
  draftDeleteError: boolean;
  /** The templates, sorted by name; null without an agent (no template controls). */
  templates: MessageTemplate[] | null;
  templateBusy: boolean;
  /** Counts the templates saved: the name field is drawn empty again after each. */
  templateSaves: number;
  listShown: boolean;
  archiveOnSend: boolean;
  sending: boolean;
  /** The body came from the assistant. */
  aiGenerated: boolean;
  /** Subject and body spell-check language, or null with spell checking off. */
  spellLanguage: string | null;
  /** The notice after a send or a refused retry, shown in the mail view for a while. */
  notice: { text: string; alert: boolean } | null;
  /** Changes whenever the form must be drawn again from the fields (not on plain typing). */
  revision: number;
  /** Changes when the composition itself rewrites the body (format toggle); typing does not. */
  bodyRevision: number;
}

export const SEND_NOTICE_MS = 10_000;
/** How long a send runs before its buttons show it under way. */
export const SENDING_SHOWN_AFTER_MS = 150;

/** Form field names read back on every action. */
const FIELD_NAMES = [
  'to', 'cc', 'bcc', 'subject', 'priority', 'sensitivity', 'expiry', 'replyBy',
  'flagRequestAction', 'votingOptions', 'requestReadReceipt', 'requestDeliveryReceipt', 'fromAccount',
] as const;

export interface ComposeDeps {
  accounts(): ComposeAccount[];
  /** The account new messages start in, or null without accounts. */
  defaultAccountId(): string | null;
  mail(): MailTransport | undefined;
  drafts: { save(record: DraftRecord): Promise<void>; remove(id: string): Promise<void>; list?(): Promise<unknown[]> };
  /** The agent's template store; absent without an agent. */
  templates?: { list(): Promise<unknown[]>; save(template: unknown): Promise<void>; remove(id: string): Promise<void> };
  /** The sending server's size limit and the recipients' mail tips; absent without an agent. */
  checks?: { sizeLimit(accountId: string): Promise<unknown>; mailTips(accountId: string, recipients: string[]): Promise<readonly MailTip[]> };
  /** The `security` settings group (check switches and keywords). */
  security?(): Promise<Readonly<Record<string, unknown>>>;
  contacts?: { remember(addresses: string[]): Promise<void>; list(): Promise<ContactRecord[]> };
  spellLanguage(): Promise<string | null>;
  t: Translate;
  locale(): string;
  now(): Date;
  newId(kind: string): string;
  /** Moves a message to its account's archive folder (send and archive). */
  archive?(accountId: string, messageId: string): Promise<void>;
  /** The page's file chooser; absent when the page cannot pick files. */
  pickFiles?(): Promise<OutgoingAttachment[]>;
  /** Tells the shell whether a composition is open. */
  setComposing?(open: boolean): void;
  after?(ms: number, run: () => void): () => void;
}

export interface ComposeController {
  getModel(): ComposeModel;
  subscribe(listener: (model: ComposeModel) => void): () => void;
  readonly actions: ActionTable;
  fromChoices(): FromChoice[];
  accountOf(id: string): ComposeAccount | undefined;
  /** Opening entries: each answers false while a composition is open or when it cannot start. */
  openNew(accountId?: string): boolean;
  openFields(fields: ComposeFields, options?: { draftId?: string; snapshot?: boolean; sourceMessageId?: string; serverDraftId?: string; aiGenerated?: boolean }): boolean;
  reply(accountId: string, messageId: string, options?: ReplyOptions): Promise<boolean>;
  forward(accountId: string, messageId: string): Promise<boolean>;
  forwardAsAttachment(accountId: string, messageIds: string[]): Promise<boolean>;
  editAsNew(accountId: string, messageId: string, asDraft?: boolean): Promise<boolean>;
  vote(accountId: string, messageId: string, option: string): Promise<boolean>;
  composeTo(addresses: string[], field?: 'to' | 'bcc'): boolean;
  composeMailto(url: string): boolean;
  composeDraft(draft: unknown): boolean;
  composeWithAttachment(subject: string, attachment: OutgoingAttachment): boolean;
  /** Reads the form back before it is drawn again over what was typed (the body stays on screen). */
  readBack(form: ElementRef): void;
  /** Appends files to the open composition (drop, paste, chooser). */
  attachFiles(files: OutgoingAttachment[]): void;
  /** Sends the outbox again (the network is back, or the periodic retry). */
  retryOutbox(): Promise<void>;
  /** Saves the pending autosave at once (the page is hidden or left). */
  flushDraft(): Promise<void>;
  /** Reads the drafts and the templates again (the mail screen loads). */
  loadLibrary(): Promise<void>;
  /**
   * The reading pane's quick reply: the reply built with the text first, the checks without
   * confirmations; answers "sent" or "queued", or "opened" when a check or a failure opened it as a
   * full composition, or "ignored".
   */
  quickReply(accountId: string, messageId: string, text: string, all: boolean): Promise<'sent' | 'queued' | 'opened' | 'ignored'>;
  /** The quick reply's text as a full composition of the same reply; false when it cannot open. */
  expandQuickReply(accountId: string, messageId: string, text: string, all: boolean): Promise<boolean>;
  outbox: Outbox;
  settled(): Promise<void>;
}

const closedModel = (previous?: ComposeModel): ComposeModel => ({
  fields: null,
  sourceMessageId: null,
  snapshot: null,
  dirty: false,
  draftId: null,
  serverDraftId: null,
  status: null,
  error: null,
  confirmed: [],
  warnings: null,
  liveTips: null,
  sizeLimit: null,
  drafts: previous?.drafts ?? [],
  draftDeleting: previous?.draftDeleting ?? false,
  draftDeleteError: previous?.draftDeleteError ?? false,
  templates: previous?.templates ?? null,
  templateBusy: false,
  templateSaves: 0,
  listShown: false,
  archiveOnSend: false,
  sending: false,
  aiGenerated: false,
  spellLanguage: previous?.spellLanguage ?? null,
  notice: previous?.notice ?? null,
  revision: (previous?.revision ?? 0) + 1,
  bodyRevision: (previous?.bodyRevision ?? 0) + 1,
});

// Fields compared on close: attachments by name, type and size; a rich body by its bare text.
function comparable(f: ComposeFields): string {
  const attachments = f.attachments.map((a) => [a.filename, a.mimeType, a.data.byteLength]);
  const bodies = f.isHtml ? { bodyHtml: '', bodyText: htmlToText(sanitiseRichText(f.bodyHtml).html).replace(/\s+/g, '') } : {};
  return JSON.stringify({ ...f, attachments, ...bodies });
}

/** Places a body given as text before the signature: as is in plain text, escaped in the rich body. */
function placeBody(fields: ComposeFields, body: string): ComposeFields {
  if (body === '') return fields;
  return { ...fields, bodyText: `${body}${fields.bodyText}`, bodyHtml: `${escapeWithBreaks(body)}${fields.bodyHtml}` };
}

export function createComposeController(deps: ComposeDeps): ComposeController {
  const store = createModelStore<ComposeModel>(closedModel());
  const get = store.get;
  const set = (patch: Partial<ComposeModel>): void => store.set({ ...get(), ...patch });
  const running = new Set<Promise<unknown>>();
  const track = <T>(p: Promise<T>): Promise<T> => {
    running.add(p);
    void p.finally(() => running.delete(p)).catch(() => undefined);
    return p;
  };
  // Draft saves and removals run one after the other, so a removal never overtakes a save.
  let draftQueue: Promise<unknown> = Promise.resolve();
  const chain = <T>(step: () => Promise<T>): Promise<T> => {
    const run = draftQueue.then(step, step);
    draftQueue = run.catch(() => undefined);
    return run;
  };
  let stopNotice: (() => void) | null = null;
  let generation = 0;

  const sendDeps: SendDeps = {
    sendMessage: (accountId, message) => {
      const mail = deps.mail();
      if (!mail) return Promise.reject(new Error('Aucun transport de messagerie : rien ne part.'));
      return mail.sendMessage(accountId, message);
    },
    saveDraft: (record) => chain(() => deps.drafts.save(record)),
    removeDraft: (id) => chain(() => deps.drafts.remove(id)),
    newId: deps.newId,
    now: deps.now,
  };
  const outbox = new Outbox(sendDeps);
  const after = deps.after ?? ((ms: number, run: () => void) => {
    const id = setTimeout(run, ms);
    return () => clearTimeout(id);
  });
  const sizeLimits = new SizeLimits((accountId) => (deps.checks ? deps.checks.sizeLimit(accountId) : Promise.resolve(null)));
  const askTips = (accountId: string, recipients: string[], size: number): Promise<MailTips | null> =>
    deps.checks ? fetchMailTips((r) => deps.checks!.mailTips(accountId, r), recipients, size, after) : Promise.resolve(null);
  const liveTips = createLiveTips<MailTips>({
    ask: (accountId, recipients) => {
      const f = get().fields;
      return askTips(accountId, recipients, f ? estimatedSize(f) : 0);
    },
    show: (tips) => {
      if (get().fields) set({ liveTips: tips });
    },
    after,
  });
  const autosave = createAutosave({
    save: async (record) => {
      await chain(() => deps.drafts.save(record));
      void reloadDrafts();
    },
    after,
  });

  const accountOf = (id: string): ComposeAccount | undefined => deps.accounts().find((a) => a.id === id);
  const isOpen = (): boolean => get().fields !== null;

  const showNotice = (text: string, alert = false): void => {
    stopNotice?.();
    set({ notice: { text, alert } });
    stopNotice = deps.after?.(SEND_NOTICE_MS, () => {
      stopNotice = null;
      set({ notice: null });
    }) ?? null;
  };

  function open(fields: ComposeFields, options: Parameters<ComposeController['openFields']>[1] = {}): boolean {
    if (isOpen() || !accountOf(fields.accountId)) return false;
    generation++;
    store.set({
      ...closedModel(get()),
      fields,
      snapshot: options.snapshot === false ? null : structuredClone(fields),
      draftId: options.draftId ?? null,
      sourceMessageId: options.sourceMessageId ?? null,
      serverDraftId: options.serverDraftId ?? null,
      aiGenerated: options.aiGenerated === true,
      sizeLimit: sizeLimits.knownFor(fields.accountId),
    });
    deps.setComposing?.(true);
    void track(deps.spellLanguage().then((spellLanguage) => set({ spellLanguage }), () => undefined));
    return true;
  }

  function close(): void {
    generation++;
    autosave.cancel();
    liveTips.cancel();
    store.set(closedModel(get()));
    deps.setComposing?.(false);
  }

  const defaultAccount = (): ComposeAccount | undefined => {
    const id = deps.defaultAccountId();
    return id ? accountOf(id) : undefined;
  };

  // Reads the form into the fields, applying the From choice; answers whether the account changed.
  // Typing reads every field but the rich body: sanitising a long body at each keystroke would
  // slow typing down, and every action reads the body before it runs.
  function read(el: ElementRef, withBody = true): boolean {
    const m = get();
    if (!m.fields) return false;
    const values: Record<string, string | boolean | undefined> = {};
    // Each field not in the form costs a search through the whole form, a long body included:
    // the From, signature and voting fields are asked for only where the form draws them.
    const here = accountOf(m.fields.accountId);
    const choices = fromChoices(deps.accounts());
    const voting = here !== undefined && isExchange(here);
    // A change of account or of signature rewrites the body: it is read first then.
    const signatureValue = here?.signatures && here.signatures.list.length > 0 ? el.getFormFieldValue('signature') : undefined;
    const fromValue = choices.length >= 2 ? el.getFormFieldValue('fromAccount') : undefined;
    const chosen = typeof fromValue === 'string' && fromValue !== '' ? choices.find((c) => c.id === fromValue) : undefined;
    if (chosen && chosen.accountId !== m.fields.accountId) withBody = true;
    if (typeof signatureValue === 'string' && here?.signatures && signatureValue !== currentSignature(here.signatures, m.fields)) withBody = true;
    for (const name of FIELD_NAMES) {
      if (name === 'votingOptions' && !voting) continue;
      const v = name === 'fromAccount' ? fromValue : el.getFormFieldValue(name);
      if (v !== undefined) values[name] = v;
    }
    // The body edited: the rich area, else the text area. Each field not in the form costs a
    // search through the whole form, a long body included, so the other one is not asked for.
    if (withBody) {
      const rich = m.fields.isHtml ? el.getFormFieldValue('bodyHtml') : undefined;
      const plain = rich === undefined ? el.getFormFieldValue('bodyText') : undefined;
      if (rich !== undefined) values['bodyHtml'] = rich;
      if (plain !== undefined) values['bodyText'] = plain;
    }
    let fields = readForm(values as FormValues, m.fields);
    const choiceId = typeof values['fromAccount'] === 'string' ? values['fromAccount'] : '';
    const choice = choiceId ? choices.find((c) => c.id === choiceId) : undefined;
    let moved = false;
    if (choice && choice.accountId === fields.accountId) {
      const account = accountOf(fields.accountId);
      if (account && choice.email.toLowerCase() === account.email.toLowerCase()) delete fields.fromAddress;
      else fields.fromAddress = choice.email;
    } else if (choice) {
      const from = accountOf(fields.accountId);
      const to = accountOf(choice.accountId);
      if (to) {
        if (from?.signatures && to.signatures) fields = switchAccountSignature(fields, from.signatures, to.signatures);
        fields = from ? removeAutomaticCopies(fields, from) : fields;
        const { fromAddress: _f, signature: _s, ...rest } = fields;
        fields = addAutomaticCopies({ ...rest, accountId: to.id }, to);
        if (choice.email.toLowerCase() !== to.email.toLowerCase()) fields.fromAddress = choice.email;
        moved = true;
      }
    }
    let signed = false;
    if (!moved && typeof signatureValue === 'string' && signatureValue !== '') {
      const set_ = accountOf(fields.accountId)?.signatures;
      const next = set_ ? switchSignature(fields, set_, signatureValue) : fields;
      signed = next !== fields;
      fields = next;
    }
    const redraw = moved || signed ? { revision: m.revision + 1, bodyRevision: m.bodyRevision + 1, dirty: true } : {};
    set({ fields, ...redraw, ...(moved ? { sizeLimit: sizeLimits.knownFor(fields.accountId) } : {}) });
    return moved;
  }

  // Saving now: the pending autosave gives way; the fields saved become the snapshot when the
  // composition still holds them.
  async function saveDraft(): Promise<void> {
    const m = get();
    if (!m.fields) return;
    const id = m.draftId ?? deps.newId('draft');
    const fields = m.fields;
    autosave.cancel();
    set({ draftId: id });
    await chain(() => deps.drafts.save({ id, fields, updatedAt: deps.now().toISOString() }));
    if (get().fields === fields) set({ snapshot: structuredClone(fields), dirty: false });
    void reloadDrafts();
  }

  async function reloadDrafts(): Promise<void> {
    if (!deps.drafts.list) return;
    try {
      // Drafts of a removed account stay in the store: the list shows those of existing accounts.
      const drafts = (await deps.drafts.list()).map(draftRecordOf).filter((d): d is DraftRecord => d !== null);
      set({ drafts });
    } catch {
      // The previous list stays.
    }
  }

  async function reloadTemplates(): Promise<void> {
    if (!deps.templates) return;
    try {
      set({ templates: templateList(await deps.templates.list(), deps.locale()) });
    } catch {
      // The previous list stays.
    }
  }

  async function checkOptions(accountId: string, mailTips?: CheckOptions['mailTips']): Promise<CheckOptions> {
    const security: Readonly<Record<string, unknown>> = (await deps.security?.().catch(() => ({}))) ?? {};
    return {
      warnExternalRecipients: security['warnExternalRecipients'] === true,
      attachmentReminder: security['attachmentReminder'] !== false,
      keywords: attachmentKeywords(security['attachmentReminderKeywords']),
      forwardDivider: deps.t('compose.forward.divider'),
      ...(deps.checks ? { mailTips: mailTips ?? ((recipients: string[], size: number) => askTips(accountId, recipients, size)) } : {}),
    };
  }

  // The tips of the message's recipients, asked at once; the checks get that answer when they ask
  // for the same recipients and size.
  function tipsAskedNow(fields: ComposeFields): CheckOptions['mailTips'] {
    const recipients = tipAddresses(fields);
    const size = estimatedSize(fields);
    const asked = recipients.length > 0 ? askTips(fields.accountId, recipients, size) : null;
    const key = recipients.join('\n');
    return (r, s) => (asked && s === size && r.join('\n') === key ? asked : askTips(fields.accountId, r, s));
  }

  // The size limit of the composition's account, asked for a message of at least 1 MiB.
  async function checkSize(fields: ComposeFields): Promise<boolean> {
    const estimate = estimatedSize(fields);
    const limit = await sizeLimits.limitFor(fields.accountId, estimate);
    if (get().fields && get().fields!.accountId === fields.accountId && limit !== get().sizeLimit) set({ sizeLimit: limit });
    return limit !== null && estimate > limit;
  }

  // A send under way: a second one is ignored. The buttons show it only once it has lasted
  // SENDING_SHOWN_AFTER_MS, so a send that the checks stop draws the form once, with its outcome.
  let sendRunning = false;
  async function send(el: ElementRef, archive: boolean): Promise<void> {
    if (!get().fields || sendRunning) return;
    markSendStep('compose.send.start');
    read(el);
    markSendStep('compose.send.read');
    let fields = get().fields!;
    const recipients = el.getAttribute('data-recipients');
    if (recipients === 'bcc') fields = { ...fields, to: [], cc: [], bcc: [...fields.to, ...fields.cc, ...fields.bcc] };
    else if (recipients === 'individual') fields = { ...fields, sendIndividually: true };
    const now = deps.now().getTime();
    const past = (v: string | undefined): boolean => v !== undefined && Date.parse(v.replace(/Z$/, ':00Z')) <= now;
    if (past(fields.expiry)) return set({ fields, error: deps.t('compose.expiry.inPast'), status: null });
    if (past(fields.replyBy)) return set({ fields, error: deps.t('compose.replyBy.inPast'), status: null });
    const confirmed = (el.getAttribute('data-confirm') ?? '').split(/\s+/).filter(Boolean);
    const account = accountOf(fields.accountId);
    // The account's automatic copies are copies: without a recipient of its own the message goes to nobody.
    const own = account ? removeAutomaticCopies(fields, account) : fields;
    if (own.to.length + own.cc.length + own.bcc.length === 0) return set({ fields, error: deps.t('compose.error.noRecipients'), status: null });
    sendRunning = true;
    const opened = generation;
    // Once the checks passed, the message is on its way: a section still shown goes with it.
    let passed = false;
    const stopShowing = after(SENDING_SHOWN_AFTER_MS, () => {
      if (sendRunning && opened === generation) set({ sending: true, error: null, status: null, ...(passed ? { warnings: null } : {}) });
    });
    const settle = (patch: Partial<ComposeModel>): void => {
      stopShowing();
      sendRunning = false;
      if (opened === generation) set({ confirmed, archiveOnSend: archive, error: null, status: null, sending: false, ...patch });
    };
    // The fields alone leave the form as drawn.
    set({ fields });
    try {
      // The server's tips travel while the size limit and the checks run in the page.
      const options = checkOptions(fields.accountId, deps.checks && !confirmed.includes('mail-tips') ? tipsAskedNow(fields) : undefined);
      if (await checkSize(fields)) return settle({ warnings: null });
      const warnings = await runPreSendChecks(fields, account, new Set(confirmed), await options);
      markSendStep('compose.send.checked');
      if (activeWords(warnings).length > 0) return settle({ warnings });
    } catch (error) {
      return settle({ error: errorText(error) });
    }
    if (!account) return settle({ warnings: null, error: deps.t('compose.error.noAccount') });
    passed = true;
    liveTips.cancel();
    autosave.cancel();
    const all = [...fields.to, ...fields.cc, ...fields.bcc];
    void deps.contacts?.remember(all).catch(() => undefined);
    try {
      if (fields.sendIndividually && deps.contacts) {
        const contacts = await deps.contacts.list().catch(() => []);
        fields = { ...fields, mergeNames: mergeNamesFrom(contacts, [...fields.to, ...fields.cc]) };
      }
      const result = await sendNow(fields, account, sendDeps, outbox);
      const m = get();
      if (m.draftId) await sendDeps.removeDraft(m.draftId).catch(() => undefined);
      void reloadDrafts();
      const source = m.sourceMessageId;
      const serverDraft = m.serverDraftId;
      stopShowing();
      sendRunning = false;
      close();
      showNotice(deps.t(result === 'queued' ? 'compose.outbox.queued' : 'compose.outbox.sent'));
      const mail = deps.mail();
      if (serverDraft && mail) await mail.deleteMessage(fields.accountId, serverDraft).catch(() => undefined);
      if (archive && source && deps.archive) await deps.archive(fields.accountId, source).catch(() => undefined);
    } catch (error) {
      const remaining = error instanceof SendRefusedError ? error.remaining : get().fields ?? fields;
      settle({ fields: remaining, warnings: null, error: errorText(error), revision: get().revision + 1 });
    }
  }

  async function closeAction(el: ElementRef): Promise<void> {
    if (!get().fields) return;
    read(el);
    const m = get();
    if (m.snapshot && !m.dirty && comparable(m.fields!) === comparable(m.snapshot)) return close();
    try {
      await saveDraft();
      close();
    } catch (error) {
      set({ error: errorText(error), status: null });
    }
  }

  async function discard(): Promise<void> {
    const m = get();
    if (!m.fields) return;
    if (!m.draftId) return close();
    autosave.cancel();
    try {
      await chain(() => deps.drafts.remove(m.draftId!));
      void reloadDrafts();
      close();
    } catch (error) {
      set({ error: errorText(error), status: null });
    }
  }

  function attachFiles(files: OutgoingAttachment[]): void {
    const m = get();
    if (!m.fields || files.length === 0) return;
    const fields = { ...m.fields, attachments: renameDuplicates([...m.fields.attachments, ...files]) };
    const warnings = m.warnings ? { ...m.warnings } : null;
    if (warnings) delete warnings['without-attachment'];
    set({ fields, error: null, dirty: true, revision: m.revision + 1, warnings: warnings && activeWords(warnings).length ? warnings : null });
    // The size reminder shows before the next send.
    if (estimatedSize(fields) >= SIZE_LIMIT_FROM) void track(checkSize(fields));
  }

  async function fetchSource(accountId: string, messageId: string): Promise<{ account: ComposeAccount; mail: MailTransport; source: SourceMessage } | null> {
    const account = accountOf(accountId);
    const mail = deps.mail();
    if (!account || !mail || isOpen()) return null;
    const source = (await mail.getMessage(accountId, messageId)) as FullMessage as SourceMessage;
    return { account, mail, source };
  }

  const actions: Record<string, ActionTable[string]> = {
    'compose.new': () => {
      if (!openNew() && !isOpen()) showNotice(deps.t('compose.error.noAccount'), true);
    },
    send: (el) => track(send(el, false)),
    compose: (el) => track(send(el, false)),
    'send-and-archive': (el) => track(send(el, true)),
    'save-draft': async (el) => {
      if (!get().fields) return;
      read(el);
      try {
        await track(saveDraft());
        set({ status: 'draft-saved', error: null });
      } catch (error) {
        set({ error: errorText(error), status: null });
      }
    },
    'compose.close': (el) => track(closeAction(el)),
    'compose.discard': () => track(discard()),
    'compose.input': (el) => {
      const m = get();
      if (!m.fields) return;
      read(el, false);
      const draftId = m.draftId ?? deps.newId('draft');
      set({ dirty: true, draftId });
      const opened = generation;
      const status = get().status;
      // The autosave reads the body when it saves, not at every keystroke.
      if (status !== 'sent' && status !== 'queued') {
        autosave.schedule(() => {
          if (opened !== generation || !get().fields) return null;
          read(el);
          return { id: draftId, fields: get().fields!, updatedAt: deps.now().toISOString() };
        });
      }
      const f = get().fields!;
      liveTips.update(f.accountId, [...f.to, ...f.cc, ...f.bcc]);
    },
    'toggle-format': (el) => {
      if (!get().fields) return;
      read(el);
      const f = get().fields!;
      const fields = f.isHtml ? { ...f, isHtml: false, bodyText: richToPlain(f.bodyHtml) } : { ...f, isHtml: true, bodyHtml: plainToRich(f.bodyText) };
      set({ fields, dirty: true, error: null, revision: get().revision + 1, bodyRevision: get().bodyRevision + 1 });
    },
    'attach-file': async (el) => {
      if (!get().fields || !deps.pickFiles) return;
      read(el);
      const opened = generation;
      try {
        const files = await track(deps.pickFiles());
        if (opened === generation) attachFiles(files);
      } catch (error) {
        if (opened === generation) set({ error: errorText(error) });
      }
    },
    'remove-attachment': (el) => {
      const m = get();
      if (!m.fields) return;
      read(el);
      const index = Number(el.getAttribute('data-attachment-index'));
      const list = get().fields!.attachments;
      if (!Number.isInteger(index) || index < 0 || index >= list.length) return;
      set({ fields: { ...get().fields!, attachments: list.filter((_, i) => i !== index) }, dirty: true, revision: get().revision + 1 });
    },
    'compose.toggleList': () => {
      if (get().fields) set({ listShown: !get().listShown });
    },
    'draft.resume': (el) => track(resumeDraft(el.getAttribute('data-draft-id') ?? '')),
    'draft.delete': (el) => track(deleteDraft(el.getAttribute('data-draft-id') ?? '')),
    'compose.template.insert': (el) => {
      const m = get();
      if (!m.fields || !m.templates) return;
      read(el);
      const id = el.getFormFieldValue('template');
      const template = m.templates.find((t) => t.id === id);
      if (!template) return;
      const b = get();
      set({ fields: insertTemplate(b.fields!, template), status: null, error: null, dirty: true, revision: b.revision + 1, bodyRevision: b.bodyRevision + 1 });
    },
    'compose.template.save': (el) => track(saveTemplate(el)),
    'compose.template.delete': (el) => track(deleteTemplate(el)),
  };

  // The reply with the quick reply's text first: as is in plain text, a paragraph per line in the
  // rich body.
  function quickReplyFields(source: SourceMessage, account: ComposeAccount, text: string, all: boolean): ComposeFields {
    const built = buildReply(source, account, deps.t, deps.locale(), { all });
    const typed = text.trimEnd();
    const paragraphs = typed.split(/\r\n|\r|\n/).map((line) => (line.trim() === '' ? '<p><br></p>' : `<p>${escapedText(line)}</p>`));
    return { ...built, bodyText: `${typed}\n${built.bodyText}`, bodyHtml: `${paragraphs.join('')}${built.bodyHtml}` };
  }

  let quickSending = false;
  async function quickReply(accountId: string, messageId: string, text: string, all: boolean): Promise<'sent' | 'queued' | 'opened' | 'ignored'> {
    if (text.trim() === '' || quickSending || isOpen()) return 'ignored';
    quickSending = true;
    try {
      const got = await fetchSource(accountId, messageId).catch(() => null);
      if (!got) return 'ignored';
      const fields = quickReplyFields(got.source, got.account, text, all);
      const warning = await firstQuickReplyWarning(fields, got.account, await checkOptions(accountId));
      if (warning) {
        if (open(fields, { sourceMessageId: messageId })) set({ warnings: warning });
        return 'opened';
      }
      void deps.contacts?.remember([...fields.to, ...fields.cc, ...fields.bcc]).catch(() => undefined);
      try {
        const result = await sendNow(fields, got.account, sendDeps, outbox);
        void reloadDrafts();
        return result;
      } catch (error) {
        const remaining = error instanceof SendRefusedError ? error.remaining : fields;
        if (open(remaining, { sourceMessageId: messageId })) set({ error: errorText(error) });
        return 'opened';
      }
    } finally {
      quickSending = false;
    }
  }

  async function expandQuickReply(accountId: string, messageId: string, text: string, all: boolean): Promise<boolean> {
    const got = text.trim() === '' ? null : await fetchSource(accountId, messageId);
    return got ? open(quickReplyFields(got.source, got.account, text, all), { sourceMessageId: messageId }) : false;
  }

  async function resumeDraft(id: string): Promise<void> {
    if (isOpen() || !deps.drafts.list) return;
    let record: DraftRecord | null = null;
    try {
      record = (await deps.drafts.list()).map(draftRecordOf).find((d) => d?.id === id) ?? null;
    } catch {
      return;
    }
    if (!record || !accountOf(record.fields.accountId)) return;
    if (open(record.fields, { draftId: record.id })) outbox.dropDraft(record.id);
  }

  async function deleteDraft(id: string): Promise<void> {
    if (isOpen() || get().draftDeleting || id === '') return;
    set({ draftDeleting: true, draftDeleteError: false });
    try {
      await chain(() => deps.drafts.remove(id));
    } catch {
      set({ draftDeleteError: true });
    }
    set({ draftDeleting: false });
    await reloadDrafts();
  }

  async function saveTemplate(el: ElementRef): Promise<void> {
    const m = get();
    if (!m.fields || m.fields.mode !== 'new' || !deps.templates || m.templateBusy) return;
    read(el);
    const f = get().fields!;
    const rawName = el.getFormFieldValue('templateName');
    const name = typeof rawName === 'string' ? rawName.trim() : '';
    const account = accountOf(f.accountId);
    const block = account?.signatures ? blocksOfId(account.signatures, currentSignature(account.signatures, f)) : null;
    const bodyText = templateBody(f.bodyText, block?.plain ?? null);
    if (name === '' || bodyText === '') return set({ error: deps.t('compose.template.invalid'), status: null });
    const same = (m.templates ?? []).find((t) => sameName(t.name, name, deps.locale()));
    set({ templateBusy: true, error: null, status: null });
    try {
      const template = messageTemplate({ id: same?.id ?? deps.newId('template'), name, subject: f.subject.trim(), bodyText, bodyHtml: escapedText(bodyText) });
      await deps.templates.save({ ...template });
      if (get().fields) set({ status: 'template-saved', templateSaves: get().templateSaves + 1 });
    } catch (error) {
      if (get().fields) set({ error: errorText(error) });
    }
    await reloadTemplates();
    set({ templateBusy: false });
  }

  async function deleteTemplate(el: ElementRef): Promise<void> {
    const m = get();
    if (!m.fields || !deps.templates || m.templateBusy) return;
    const id = el.getFormFieldValue('template');
    if (typeof id !== 'string' || !(m.templates ?? []).some((t) => t.id === id)) return;
    read(el);
    set({ templateBusy: true, error: null });
    try {
      await deps.templates.remove(id);
    } catch (error) {
      if (get().fields) set({ error: errorText(error) });
    }
    await reloadTemplates();
    set({ templateBusy: false });
  }

  // The reading pane's and the message list's actions: the message by data-message-id, its
  // account by data-account-id (else the account new messages start in).
  const target = (el: ElementRef): [string, string] | null => {
    const id = el.getAttribute('data-message-id');
    const account = el.getAttribute('data-account-id') ?? deps.defaultAccountId();
    return id && account ? [account, id] : null;
  };
  const messageAction = (run: (accountId: string, messageId: string, el: ElementRef) => Promise<boolean>) => (el: ElementRef) => {
    const t = target(el);
    if (t) return run(t[0], t[1], el).then(() => undefined);
  };
  Object.assign(actions, {
    // The reading pane's quick reply form: its text and whether it answers all.
    'message.quickReply': messageAction(async (a, m, el) => {
      const body = el.getFormFieldValue('quickReplyBody');
      const result = await controller.quickReply(a, m, typeof body === 'string' ? body : '', el.getFormFieldValue('quickReplyMode') === 'replyAll');
      return result !== 'ignored';
    }),
    'message.quickReply.expand': messageAction(async (a, m, el) => {
      const body = el.getFormFieldValue('quickReplyBody');
      return expandQuickReply(a, m, typeof body === 'string' ? body : '', el.getFormFieldValue('quickReplyMode') === 'replyAll');
    }),
    'message.reply': messageAction((a, m) => controller.reply(a, m)),
    'message.replyAll': messageAction((a, m) => controller.reply(a, m, { all: true })),
    'message.replyList': messageAction((a, m) => controller.reply(a, m, { list: true })),
    'message.forward': messageAction((a, m) => controller.forward(a, m)),
    'message.forwardAsAttachment': messageAction((a, m) => controller.forwardAsAttachment(a, [m])),
    'message.editAsNew': messageAction((a, m) => controller.editAsNew(a, m)),
    'message.editDraft': messageAction((a, m) => controller.editAsNew(a, m, true)),
    'message.vote': messageAction(async (a, m, el) => {
      const index = Number(el.getAttribute('data-vote-index'));
      const mail = deps.mail();
      if (!mail || !Number.isInteger(index) || index < 0) return false;
      const source = (await mail.getMessage(a, m)) as SourceMessage;
      const options = Array.isArray(source.votingOptions) ? source.votingOptions : [];
      const option = options[index];
      return typeof option === 'string' ? controller.vote(a, m, option) : false;
    }),
  });

  function openNew(accountId?: string): boolean {
    const account = accountId ? accountOf(accountId) : defaultAccount();
    return account ? open(newMessage(account)) : false;
  }

  async function guarded(run: () => Promise<boolean>): Promise<boolean> {
    try {
      return await track(run());
    } catch {
      // A part that cannot be fetched opens nothing; the reading pane shows its own error.
      return false;
    }
  }

  const controller: ComposeController = {
    getModel: get,
    subscribe: store.subscribe,
    actions,
    outbox,
    fromChoices: () => fromChoices(deps.accounts()),
    accountOf,
    openNew,
    openFields: (fields, options) => open(fields, options),
    reply: (accountId, messageId, options = {}) =>
      guarded(async () => {
        const got = await fetchSource(accountId, messageId);
        if (!got) return false;
        return open(buildReply(got.source, got.account, deps.t, deps.locale(), options), { sourceMessageId: messageId });
      }),
    forward: (accountId, messageId) =>
      guarded(async () => {
        const got = await fetchSource(accountId, messageId);
        if (!got) return false;
        const files = await fetchAttachments(got.mail, accountId, got.source);
        return open(buildForward(got.source, got.account, deps.t, deps.locale(), files), { sourceMessageId: messageId });
      }),
    forwardAsAttachment: (accountId, messageIds) =>
      guarded(async () => {
        const account = accountOf(accountId);
        const mail = deps.mail();
        if (!account || !mail?.getRawMessage || isOpen() || messageIds.length === 0) return false;
        const sources: RawSource[] = [];
        for (const id of messageIds) {
          const summary = await mail.getMessage(accountId, id);
          sources.push({ subject: summary.subject ?? '', raw: await mail.getRawMessage(accountId, id), ...(summary.messageId ? { messageId: summary.messageId } : {}) });
        }
        return open(buildForwardAsAttachment(account, sources), messageIds.length === 1 ? { sourceMessageId: messageIds[0]! } : {});
      }),
    editAsNew: (accountId, messageId, asDraft = false) =>
      guarded(async () => {
        const got = await fetchSource(accountId, messageId);
        if (!got) return false;
        const files = await fetchAttachments(got.mail, accountId, got.source);
        return open(buildEditAsNew(got.source, got.account, files, asDraft), asDraft ? { serverDraftId: messageId } : {});
      }),
    vote: (accountId, messageId, option) =>
      guarded(async () => {
        const got = await fetchSource(accountId, messageId);
        if (!got) return false;
        const fields = buildReply(got.source, got.account, deps.t, deps.locale());
        const subject = got.source.subject ?? '';
        return open({ ...fields, subject: option.trim() === '' ? subject : `${subject}: ${option}`, votingResponse: option }, { sourceMessageId: messageId });
      }),
    composeTo(addresses, field = 'to') {
      const account = defaultAccount();
      if (!account || isOpen() || addresses.length === 0) return false;
      const fields = newMessage(account);
      if (field === 'to') fields.to = [...addresses];
      else {
        const seen = new Set(fields.bcc.map(addressKey));
        for (const a of addresses) if (!seen.has(addressKey(a))) (seen.add(addressKey(a)), fields.bcc.push(a));
      }
      return open(fields);
    },
    composeMailto(url) {
      const account = defaultAccount();
      const link = parseMailto(url);
      if (!account || !link || isOpen()) return false;
      let fields = newMessage(account);
      // The link's To and Cc replace the automatic Cc; its Bcc joins the automatic Bcc.
      const bcc = [...fields.bcc];
      const keys = new Set(bcc.map(addressKey));
      for (const a of link.bcc) if (!keys.has(addressKey(a))) (keys.add(addressKey(a)), bcc.push(a));
      fields = { ...fields, to: [...link.to], cc: [...link.cc], bcc, subject: link.subject };
      if (link.inReplyTo) fields.inReplyTo = link.inReplyTo;
      return open(placeBody(fields, link.body), { snapshot: true });
    },
    composeDraft(draft) {
      if (typeof draft !== 'object' || draft === null || isOpen()) return false;
      const d = draft as Record<string, unknown>;
      const wanted = typeof d['fromAccountId'] === 'string' ? accountOf(d['fromAccountId']) : undefined;
      const account = wanted ?? defaultAccount();
      if (!account) return false;
      const list = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : typeof v === 'string' ? splitAddressList(v) : []);
      const attachments = Array.isArray(d['attachments'])
        ? (d['attachments'] as unknown[]).filter((a): a is OutgoingAttachment => typeof a === 'object' && a !== null && typeof (a as OutgoingAttachment).filename === 'string' && (a as OutgoingAttachment).data instanceof Uint8Array)
        : [];
      const fields = { ...newMessage(account), to: list(d['to']), subject: typeof d['subject'] === 'string' ? d['subject'] : '', attachments: renameDuplicates(attachments) };
      return open(placeBody(fields, typeof d['body'] === 'string' ? d['body'] : ''), { aiGenerated: d['aiGenerated'] === true });
    },
    composeWithAttachment(subject, attachment) {
      const account = defaultAccount();
      if (!account || isOpen()) return false;
      return open({ ...newMessage(account), subject, attachments: [attachment] });
    },
    attachFiles,
    // Before a redraw: the body only when something was typed since it was last read.
    readBack: (form) => void read(form, false),
    retryOutbox: () => track(outbox.retry((error) => showNotice(deps.t('productivity.send.failed', { error }), true))),
    flushDraft: () => track(autosave.flush()).catch(() => undefined),
    loadLibrary: () => track(Promise.all([reloadDrafts(), reloadTemplates()]).then(() => undefined)),
    quickReply: (accountId, messageId, text, all) => track(quickReply(accountId, messageId, text, all)),
    expandQuickReply: (accountId, messageId, text, all) => track(expandQuickReply(accountId, messageId, text, all)),
    async settled() {
      while (running.size > 0) await Promise.allSettled([...running]);
    },
  };
  return controller;
}
