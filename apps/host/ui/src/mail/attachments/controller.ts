// The attachments of the open message: downloads one at a time (risky files asked first), the
// archive of all, previews one at a time and the inline image thumbnails. Every result is
// applied only while its message is still the open one. No document access here.
import { createModelStore } from '../../core/store';
import { createPendingWork } from './pending-work';
import type { ActionTable } from '../../core/contract';
import { base64Encode } from '../format/base64';
import { attachmentsArchive } from './archive';
import { imageType, isDeleted, previewKind, type PreviewKind } from './kinds';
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
}

export interface AttachmentsController {
  actions: ActionTable;
  getModel(): AttachmentsState;
  subscribe(listener: () => void): () => void;
  /** Shows the open message's attachments as the reading pane read them; a new message starts afresh. */
  show(open: { accountId: string; messageId: string }, message: { subject: string; attachments: readonly ListedAttachment[] }): void;
  /** Settles once the work started so far has ended (for tests). */
  settled(): Promise<void>;
}

/** An attachment as the message lists it. */
export interface ListedAttachment {
  readonly id: string;
  readonly filename: string;
  readonly mimeType: string;
  readonly size: number;
}

export const ATTACHMENT_ERROR = 'readingPane.attachments.error';

const empty = (): AttachmentsState => ({ accountId: null, messageId: null, subject: '', attachments: [], busy: false, confirm: null, error: null, preview: null, thumbnails: [] });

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
    set({ preview: { attachmentId: a.id, status: 'loading' } });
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
  };

  return {
    actions,
    getModel: () => state,
    subscribe: (listener) => store.subscribe(() => listener()),
    show(open, message) {
      if (open.accountId === state.accountId && open.messageId === state.messageId && message.attachments === shownList) return;
      generation++;
      stopPreview();
      shownList = message.attachments;
      state = {
        ...empty(),
        accountId: open.accountId,
        messageId: open.messageId,
        subject: message.subject,
        attachments: message.attachments.map((a) => attachmentItem(a, deps.viewer !== undefined)),
      };
      store.set(state);
      track(loadThumbnails(generation, open.accountId, open.messageId));
    },
    settled,
  };
}
