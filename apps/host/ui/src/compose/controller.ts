// The composition controller: at most one composition at a time, the ways it opens, reading the
// form back, sending (with the page's outbox), saving, closing and the attachments. It never
// touches the document: the form's values reach it through the element wrapper.
import type { FullMessage, MailTransport, OutgoingAttachment } from '../agent/mail-types';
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
  fromChoices,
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

/** Form field names read back on every action. */
const FIELD_NAMES = [
  'to', 'cc', 'bcc', 'subject', 'bodyHtml', 'bodyText', 'priority', 'sensitivity', 'expiry', 'replyBy',
  'flagRequestAction', 'votingOptions', 'requestReadReceipt', 'requestDeliveryReceipt', 'fromAccount',
] as const;

export interface ComposeDeps {
  accounts(): ComposeAccount[];
  /** The account new messages start in, or null without accounts. */
  defaultAccountId(): string | null;
  mail(): MailTransport | undefined;
  drafts: { save(record: DraftRecord): Promise<void>; remove(id: string): Promise<void> };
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
  /** Reads the form back (the body too) before it is drawn again over what was typed. */
  readBack(form: ElementRef): void;
  /** Appends files to the open composition (drop, paste, chooser). */
  attachFiles(files: OutgoingAttachment[]): void;
  /** Sends the outbox again (the network is back, or the periodic retry). */
  retryOutbox(): Promise<void>;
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
    });
    deps.setComposing?.(true);
    void track(deps.spellLanguage().then((spellLanguage) => set({ spellLanguage }), () => undefined));
    return true;
  }

  function close(): void {
    generation++;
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
    for (const name of FIELD_NAMES) {
      if (!withBody && name === 'bodyHtml') continue;
      const v = el.getFormFieldValue(name);
      if (v !== undefined) values[name] = v;
    }
    let fields = readForm(values as FormValues, m.fields);
    const choiceId = typeof values['fromAccount'] === 'string' ? values['fromAccount'] : '';
    const choice = choiceId ? fromChoices(deps.accounts()).find((c) => c.id === choiceId) : undefined;
    let moved = false;
    if (choice && choice.accountId === fields.accountId) {
      const account = accountOf(fields.accountId);
      if (account && choice.email.toLowerCase() === account.email.toLowerCase()) delete fields.fromAddress;
      else fields.fromAddress = choice.email;
    } else if (choice) {
      const from = accountOf(fields.accountId);
      const to = accountOf(choice.accountId);
      if (to) {
        // The signature block of the old account is replaced by the signatures code.
        fields = from ? removeAutomaticCopies(fields, from) : fields;
        const { fromAddress: _f, signature: _s, ...rest } = fields;
        fields = addAutomaticCopies({ ...rest, accountId: to.id }, to);
        if (choice.email.toLowerCase() !== to.email.toLowerCase()) fields.fromAddress = choice.email;
        moved = true;
      }
    }
    set({ fields, ...(moved ? { revision: m.revision + 1 } : {}) });
    return moved;
  }

  async function saveDraft(): Promise<void> {
    const m = get();
    if (!m.fields) return;
    const id = m.draftId ?? deps.newId('draft');
    await chain(() => deps.drafts.save({ id, fields: m.fields!, updatedAt: deps.now().toISOString() }));
    set({ draftId: id, dirty: false });
  }

  async function send(el: ElementRef, archive: boolean): Promise<void> {
    if (!get().fields || get().sending) return;
    read(el);
    let fields = get().fields!;
    const recipients = el.getAttribute('data-recipients');
    if (recipients === 'bcc') fields = { ...fields, to: [], cc: [], bcc: [...fields.to, ...fields.cc, ...fields.bcc] };
    else if (recipients === 'individual') fields = { ...fields, sendIndividually: true };
    const now = deps.now().getTime();
    const past = (v: string | undefined): boolean => v !== undefined && Date.parse(v.replace(/Z$/, ':00Z')) <= now;
    if (past(fields.expiry)) return set({ fields, error: deps.t('compose.expiry.inPast'), status: null });
    if (past(fields.replyBy)) return set({ fields, error: deps.t('compose.replyBy.inPast'), status: null });
    const confirmed = (el.getAttribute('data-confirm') ?? '').split(/\s+/).filter(Boolean);
    // The size limit and the pre-send checks come in here, each skipped when its word is confirmed.
    const account = accountOf(fields.accountId);
    if (!account) return set({ error: deps.t('compose.error.noAccount') });
    set({ fields, sending: true, error: null, status: null, confirmed, archiveOnSend: archive });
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
      const source = m.sourceMessageId;
      const serverDraft = m.serverDraftId;
      close();
      showNotice(deps.t(result === 'queued' ? 'compose.outbox.queued' : 'compose.outbox.sent'));
      const mail = deps.mail();
      if (serverDraft && mail) await mail.deleteMessage(fields.accountId, serverDraft).catch(() => undefined);
      if (archive && source && deps.archive) await deps.archive(fields.accountId, source).catch(() => undefined);
    } catch (error) {
      const remaining = error instanceof SendRefusedError ? error.remaining : get().fields ?? fields;
      set({ fields: remaining, sending: false, error: errorText(error), revision: get().revision + 1 });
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
    try {
      await chain(() => deps.drafts.remove(m.draftId!));
      close();
    } catch (error) {
      set({ error: errorText(error), status: null });
    }
  }

  function attachFiles(files: OutgoingAttachment[]): void {
    const m = get();
    if (!m.fields || files.length === 0) return;
    const fields = { ...m.fields, attachments: renameDuplicates([...m.fields.attachments, ...files]) };
    set({ fields, error: null, dirty: true, revision: m.revision + 1 });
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
      // The autosave of the local draft starts here; it reads the body when it saves.
      set({ dirty: true, draftId: m.draftId ?? deps.newId('draft') });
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
  };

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
    readBack: (form) => void read(form),
    retryOutbox: () => track(outbox.retry((error) => showNotice(deps.t('productivity.send.failed', { error }), true))),
    async settled() {
      while (running.size > 0) await Promise.allSettled([...running]);
    },
  };
  return controller;
}
