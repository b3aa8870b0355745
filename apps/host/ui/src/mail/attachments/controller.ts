// The attachments of the open message: downloads one at a time (risky files asked first), the
// archive of all, previews one at a time and the inline image thumbnails. Every result is
// applied only while its message is still the open one. No document access here.
import { createModelStore } from '../../core/store';
import type { ParsedCard } from '../../contacts/vcard';
import type { ImportOutcome } from '../../contacts/service';
import type { ReadingPaneModel } from '../reading/model';
import { ATTACHED_MESSAGE_INVALID, readAttachedMessage } from './attached-message';
import { readCards } from './contact-cards';
import { removeAttachmentsFlow, type RemovalDeps, type RemovalState } from './removal-flow';
import { createPendingWork } from './pending-work';
import type { ActionTable } from '../../core/contract';
import { base64Encode } from '../format/base64';
import { attachmentsArchive } from './archive';
import { imageType, isAttachedMessage, isContactCard, isDeleted, previewKind, type PreviewKind } from './kinds';
import { displayFileName, fileRisk, type FileRisk } from './risk';
import type { SavedFile, SaveOutcome } from './save-file';
import { textPreview } from './text-preview';
import { ZipTooLargeError } from './zip-writer';

export const THUMBNAIL_LIMIT = 12;
export const THUMBNAIL_MAX_BYTES = 10 * 1024 * 1024;

export interface AttachmentItem {
  id: string;
  /** The name as received. */
  filename: string;
  /** The name as shown and saved: no bidirectional controls. */
  shown: string;
  mimeType: string;
  size: number;
  risk: FileRisk | null;
  deleted: boolean;
  preview: PreviewKind | null;
  /** Opens as an attached message. */
  message: boolean;
  /** Holds contact cards. */
  cards: boolean;
}

/** The attached message shown, loading or refused. */
export type AttachedMessage =
  | { attachmentId: string; status: 'loading' }
  | { attachmentId: string; status: 'error'; error: string }
  | { attachmentId: string; status: 'ready'; model: ReadingPaneModel };

/** The import of a card attachment into the address book. */
export interface ContactImport {
  attachmentId: string;
  status: 'pending' | 'imported' | 'none' | 'error';
  count: number;
}

export type Preview =
  | { attachmentId: string; status: 'loading' }
  | { attachmentId: string; status: 'error'; error: string }
  | { attachmentId: string; status: 'ready'; src: string }
  | { attachmentId: string; status: 'ready'; text: string; truncated: boolean }
  | { attachmentId: string; status: 'ready'; pages: string[]; truncated: boolean }
  | { attachmentId: string; status: 'ready'; document: string; truncated: boolean };

export interface AttachmentsState {
  /** The open message, or null. */
  accountId: string | null;
  messageId: string | null;
  subject: string;
  attachments: AttachmentItem[];
  /** A fetch or an archive is running: the buttons wait. */
  busy: boolean;
  /** A risky download waiting for its confirmation. */
  confirm: { attachmentId: string } | { all: true } | null;
  /** The text key (or a French text) of the last failure. */
  error: string | null;
  preview: Preview | null;
  thumbnails: Array<{ attachmentId: string; src: string }>;
  /** The attached message open in place of a preview. */
  message: AttachedMessage | null;
  contacts: ContactImport | null;
  /** Cards can be imported (the address book is there). */
  canImportCards: boolean;
  /** Attachments can be removed from this message (its folder, a trash, raw reads and deposits). */
  canRemove: boolean;
  removal: RemovalState | null;
}

/** The viewers of documents, present when they can be loaded. */
export interface AttachmentViewer {
  /** Stops between pages once `signal` aborts (the preview was closed or replaced). */
  pdfPages(bytes: Uint8Array, signal?: AbortSignal): Promise<{ pages: string[]; truncated: boolean }>;
  docxHtml(bytes: Uint8Array): Promise<{ document: string; truncated: boolean }>;
  xlsxSheets(bytes: Uint8Array): Promise<{ document: string; truncated: boolean }>;
}

export interface AttachmentsDeps {
  getAttachment(accountId: string, messageId: string, attachmentId: string): Promise<Uint8Array>;
  save(file: SavedFile): Promise<SaveOutcome>;
  viewer?: AttachmentViewer | undefined;
  /** The address book's import, when there is one. */
  importCards?: ((cards: ParsedCard[], maximum: number) => Promise<ImportOutcome>) | undefined;
  /** Removal from the stored message, when the transport can read raw messages and deposit. */
  removal?: RemovalDeps | undefined;
}

export interface AttachmentsController {
  actions: ActionTable;
  getModel(): AttachmentsState;
  subscribe(listener: () => void): () => void;
  /** Shows the open message's attachments as the reading pane read them; a new message starts afresh. */
  show(open: { accountId: string; messageId: string }, message: ShownMessage): void;
  /** Settles once the work started so far has ended (for tests). */
  settled(): Promise<void>;
}

/** The open message as the reading pane read it; the stored state is what removal keeps. */
export interface ShownMessage {
  readonly subject: string;
  readonly attachments: readonly ListedAttachment[];
  readonly folder?: string;
  readonly seen?: boolean;
  readonly flagged?: boolean;
  readonly tags?: readonly string[];
  /** The Message-ID header, by which the rewritten copy is found again. */
  readonly messageId?: string;
}

/** An attachment as the message lists it. */
export interface ListedAttachment {
  readonly id: string;
  readonly filename: string;
  readonly mimeType: string;
  readonly size: number;
}

export const ATTACHMENT_ERROR = 'readingPane.attachments.error';

export const CONTACT_CARDS_LIMIT = 5000;

const empty = (): AttachmentsState => ({
  accountId: null, messageId: null, subject: '', attachments: [], busy: false, confirm: null, error: null, preview: null, thumbnails: [],
  message: null, contacts: null, canImportCards: false, canRemove: false, removal: null,
});

export function attachmentItem(a: ListedAttachment, documents: boolean): AttachmentItem {
  const filename = typeof a.filename === 'string' ? a.filename : '';
  const mimeType = typeof a.mimeType === 'string' ? a.mimeType : '';
  const item = { filename, mimeType };
  return {
    id: String(a.id),
    filename,
    shown: displayFileName(filename),
    mimeType,
    size: typeof a.size === 'number' && Number.isFinite(a.size) ? a.size : 0,
    risk: fileRisk(filename),
    deleted: isDeleted(item),
    preview: previewKind(item, documents),
    message: !isDeleted(item) && isAttachedMessage(item),
    cards: !isDeleted(item) && isContactCard(item),
  };
}

const dataUrl = (type: string, bytes: Uint8Array): string => `data:${type};base64,${base64Encode(bytes)}`;

export function createAttachmentsController(deps: AttachmentsDeps): AttachmentsController {
  let state = empty();
  const store = createModelStore(state);
  const { track, settled } = createPendingWork();
  const set = (patch: Partial<AttachmentsState>): void => {
    state = { ...state, ...patch };
    store.set(state);
  };
  // Each load or action belongs to the message open when it started.
  let generation = 0;
  // The list last shown, so that a redraw with the same message changes nothing.
  let shownList: readonly ListedAttachment[] | null = null;
  const still = (g: number): boolean => g === generation;
  const item = (id: string | null): AttachmentItem | undefined => state.attachments.find((a) => a.id === id);

  const loadThumbnails = async (g: number, accountId: string, messageId: string): Promise<void> => {
    const images = state.attachments.filter((a) => a.preview === 'image' && a.size <= THUMBNAIL_MAX_BYTES).slice(0, THUMBNAIL_LIMIT);
    for (const a of images) {
      if (!still(g)) return;
      try {
        const bytes = await deps.getAttachment(accountId, messageId, a.id);
        if (!still(g) || bytes.length > THUMBNAIL_MAX_BYTES) continue;
        set({ thumbnails: [...state.thumbnails, { attachmentId: a.id, src: dataUrl(imageType(a)!, bytes) }] });
      } catch {
        // A thumbnail that cannot be fetched is left out.
      }
    }
  };

  const offerRemoval = async (g: number, accountId: string, folder: string): Promise<void> => {
    const can = state.attachments.some((a) => !a.deleted) && (await deps.removal!.removable(accountId, folder));
    if (still(g) && can) set({ canRemove: true });
  };

  const fetchBytes = (id: string): Promise<Uint8Array> => deps.getAttachment(state.accountId!, state.messageId!, id);

  const downloadOne = async (g: number, a: AttachmentItem): Promise<void> => {
    set({ busy: true, confirm: null, error: null });
    try {
      const data = await fetchBytes(a.id);
      if (!still(g)) return;
      void deps.save({ filename: a.shown, mimeType: a.mimeType || 'application/octet-stream', data });
      set({ busy: false });
    } catch {
      if (still(g)) set({ busy: false, error: ATTACHMENT_ERROR });
    }
  };

  const downloadAll = async (g: number): Promise<void> => {
    set({ busy: true, confirm: null, error: null });
    const files: Array<{ filename: string; data: Uint8Array }> = [];
    try {
      for (const a of state.attachments.filter((x) => !x.deleted)) {
        const data = await fetchBytes(a.id);
        if (!still(g)) return;
        files.push({ filename: a.shown, data });
      }
    } catch {
      if (still(g)) set({ busy: false, error: ATTACHMENT_ERROR });
      return;
    }
    try {
      void deps.save(attachmentsArchive(state.subject, files));
      set({ busy: false });
    } catch (e) {
      set({ busy: false, error: e instanceof ZipTooLargeError ? e.message : ATTACHMENT_ERROR });
    }
  };

  // The running preview's stop signal: a closed or replaced preview stops drawing pages.
  let previewStop: AbortController | null = null;
  const stopPreview = (): void => {
    previewStop?.abort();
    previewStop = null;
  };

  const preview = async (g: number, a: AttachmentItem): Promise<void> => {
    const kind = a.preview!;
    stopPreview();
    const stop = (previewStop = new AbortController());
    set({ preview: { attachmentId: a.id, status: 'loading' }, message: null });
    const current = (): boolean => still(g) && state.preview?.attachmentId === a.id;
    try {
      const bytes = await fetchBytes(a.id);
      if (!current()) return;
      let ready: Preview;
      if (kind === 'image') ready = { attachmentId: a.id, status: 'ready', src: dataUrl(imageType(a)!, bytes) };
      else if (kind === 'text') ready = { attachmentId: a.id, status: 'ready', ...textPreview(bytes) };
      else if (kind === 'pdf') ready = { attachmentId: a.id, status: 'ready', ...(await deps.viewer!.pdfPages(bytes, stop.signal)) };
      else if (kind === 'docx') ready = { attachmentId: a.id, status: 'ready', ...(await deps.viewer!.docxHtml(bytes)) };
      else ready = { attachmentId: a.id, status: 'ready', ...(await deps.viewer!.xlsxSheets(bytes)) };
      if (current()) set({ preview: ready });
    } catch (e) {
      // A viewer's own French reason (an archive past its limits) is shown as it is.
      const reason = e instanceof Error && e.name === 'InvalidZipArchiveError' ? e.message : ATTACHMENT_ERROR;
      if (current()) set({ preview: { attachmentId: a.id, status: 'error', error: reason } });
    }
  };

  // An attached message replaces an open preview; a preview replaces it in turn.
  const openMessage = async (g: number, a: AttachmentItem): Promise<void> => {
    stopPreview();
    set({ message: { attachmentId: a.id, status: 'loading' }, preview: null });
    const current = (): boolean => still(g) && state.message?.attachmentId === a.id;
    let model: ReadingPaneModel | null = null;
    try {
      const bytes = await fetchBytes(a.id);
      if (!current()) return;
      model = readAttachedMessage(bytes, { messageId: state.messageId!, attachmentId: a.id });
    } catch {
      if (current()) set({ message: { attachmentId: a.id, status: 'error', error: ATTACHMENT_ERROR } });
      return;
    }
    if (current()) set({ message: model ? { attachmentId: a.id, status: 'ready', model } : { attachmentId: a.id, status: 'error', error: ATTACHED_MESSAGE_INVALID } });
  };

  const importContacts = async (g: number, a: AttachmentItem): Promise<void> => {
    set({ contacts: { attachmentId: a.id, status: 'pending', count: 0 } });
    const done = (status: ContactImport['status'], count = 0): void => {
      if (still(g) && state.contacts?.attachmentId === a.id) set({ contacts: { attachmentId: a.id, status, count } });
    };
    try {
      const cards = readCards(await fetchBytes(a.id));
      if (!still(g)) return;
      if (cards === null) return done('error');
      if (cards.length === 0) return done('none');
      const outcome = await deps.importCards!(cards, CONTACT_CARDS_LIMIT);
      if (outcome.imported > 0) done('imported', outcome.imported);
      else done(outcome.failed.length > 0 ? 'error' : 'none');
    } catch {
      done('error');
    }
  };

  // The stored message's state at show time, for the rewritten copy.
  let shownMessage: ShownMessage | null = null;
  const removal = async (g: number, attachmentId: string | null): Promise<void> => {
    const m = shownMessage!;
    const position = attachmentId === null ? null : state.attachments.findIndex((a) => a.id === attachmentId);
    set({ removal: { status: 'pending', attachmentId } });
    const status = await removeAttachmentsFlow(deps.removal!, {
      accountId: state.accountId!,
      messageId: state.messageId!,
      folder: m.folder ?? '',
      seen: m.seen !== false,
      flagged: m.flagged === true,
      tags: m.tags ?? [],
      headerMessageId: m.messageId ?? '',
      target: position === null || position < 0 ? { all: true } : { position },
      attachmentId,
    });
    if (still(g)) set({ removal: { status, attachmentId } });
  };

  const actions: ActionTable = {
    'attachment.download': (el) => {
      const a = item(el.getAttribute('data-attachment-id'));
      if (!a || state.busy || a.deleted) return;
      if (a.risk !== null) return set({ confirm: { attachmentId: a.id } });
      track(downloadOne(generation, a));
    },
    'attachment.downloadAll': () => {
      if (state.busy || state.attachments.filter((a) => !a.deleted).length < 2) return;
      if (state.attachments.some((a) => a.risk !== null && !a.deleted)) return set({ confirm: { all: true } });
      track(downloadAll(generation));
    },
    'attachment.confirmDownload': () => {
      const c = state.confirm;
      if (!c || state.busy) return;
      if ('all' in c) return track(downloadAll(generation));
      const a = item(c.attachmentId);
      if (a) track(downloadOne(generation, a));
    },
    'attachment.cancelDownload': () => set({ confirm: null }),
    'attachment.preview': (el) => {
      const a = item(el.getAttribute('data-attachment-id'));
      if (!a || a.preview === null || state.thumbnails.some((t) => t.attachmentId === a.id)) return;
      track(preview(generation, a));
    },
    'attachment.closePreview': () => {
      stopPreview();
      set({ preview: null });
    },
    'attachment.openMessage': (el) => {
      const a = item(el.getAttribute('data-attachment-id'));
      if (!a || !a.message || a.risk !== null) return;
      track(openMessage(generation, a));
    },
    'attachment.closeMessage': () => set({ message: null }),
    'attachment.importContacts': (el) => {
      const a = item(el.getAttribute('data-attachment-id'));
      if (!a || !a.cards || !state.canImportCards || state.contacts?.status === 'pending') return;
      track(importContacts(generation, a));
    },
    'message.removeAttachments': (el) => {
      if (!state.canRemove || state.removal?.status === 'pending') return;
      const chosen = el.getAttribute('data-attachment-id');
      const attachmentId = chosen === null || chosen === '' ? null : chosen;
      if (attachmentId !== null && !item(attachmentId)) return;
      // The same button again closes its question.
      if (state.removal?.status === 'confirm' && state.removal.attachmentId === attachmentId) return set({ removal: null });
      set({ removal: { status: 'confirm', attachmentId } });
    },
    'message.confirmRemoveAttachments': () => {
      const r = state.removal;
      if (!r || r.status !== 'confirm' || !state.canRemove) return;
      track(removal(generation, r.attachmentId));
    },
    'message.cancelRemoveAttachments': () => {
      if (state.removal?.status !== 'pending') set({ removal: null });
    },
  };

  return {
    actions,
    getModel: () => state,
    subscribe: (listener) => store.subscribe(() => listener()),
    show(open, message) {
      if (open.accountId === state.accountId && open.messageId === state.messageId && message.attachments === shownList) {
        // The same list, but the message's state may have moved on (marked read since it opened):
        // removal deposits the copy with the state it has now.
        shownMessage = message;
        return;
      }
      const sameMessage = open.accountId === state.accountId && open.messageId === state.messageId;
      generation++;
      stopPreview();
      shownList = message.attachments;
      shownMessage = message;
      // A removal's outcome stays for the message that replaced the original.
      const kept = sameMessage ? state.removal : deps.removal?.carried(open.accountId, open.messageId) ?? null;
      state = {
        ...empty(),
        accountId: open.accountId,
        messageId: open.messageId,
        subject: message.subject,
        attachments: message.attachments.map((a) => attachmentItem(a, deps.viewer !== undefined)),
        canImportCards: deps.importCards !== undefined,
        removal: kept && kept.status !== 'confirm' && kept.status !== 'pending' ? kept : null,
      };
      store.set(state);
      track(loadThumbnails(generation, open.accountId, open.messageId));
      if (deps.removal && message.folder) track(offerRemoval(generation, open.accountId, message.folder));
    },
    settled,
  };
}
