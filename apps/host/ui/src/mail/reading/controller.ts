// The reading pane's controller: opens the message selected in the list through the agent, keeps
// the open message's state (view mode, remote content shown, protection details) and drops the
// answers of a message no longer selected. It never touches the document.
import type { ActionTable, Controller, ElementRef } from '../../core/contract';
import { createModelStore } from '../../core/store';
import type { SettingsRecord } from '../../settings/record';
import type { SettingsChange } from '../../settings/service';
import { linksClickable, remoteContentAllowed, withRemoteContentSender } from '../display/body';
import { readFullMessage } from './message';
import { readingPaneModel, type ReadingPaneModel } from './model';

export type ViewMode = 'html' | 'text';

export type ReadingState =
  | { readonly phase: 'empty' }
  | { readonly phase: 'loading'; readonly rowId: string; readonly messageId: string }
  | { readonly phase: 'failed'; readonly rowId: string; readonly messageId: string }
  | {
    readonly phase: 'open';
    readonly rowId: string;
    readonly messageId: string;
    readonly model: ReadingPaneModel;
    readonly viewMode: ViewMode;
    readonly protectionOpen: boolean;
    /** Whether "always for this sender" is offered: the From line passed DMARC and the choice can be saved. */
    readonly canRememberSender: boolean;
  };

export interface ReadingDeps {
  /** The account and agent id of a listed message id (a unified id included), or null. */
  resolve(messageId: string): { accountId: string; messageId: string } | null;
  getMessage(accountId: string, messageId: string): Promise<unknown>;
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
}

/** The longest delay a "delay" mark-read waits, in seconds. */
export const MAX_MARK_READ_DELAY_S = 3600;

export interface ReadingController extends Controller<ReadingState> {
  /** Opens a row's newest message; an answer for an earlier selection is dropped. */
  openMessage(rowId: string, messageId: string, mayMarkRead?: boolean): Promise<void>;
  /** Empties the pane. */
  close(): void;
}

const section = (record: SettingsRecord | null, name: string): Record<string, unknown> => {
  const v = record?.[name];
  return typeof v === 'object' && v !== null ? (v as Record<string, unknown>) : {};
};

export function createReadingController(deps: ReadingDeps): ReadingController {
  const store = createModelStore<ReadingState>({ phase: 'empty' });
  // Each open counts; only the latest one may change the pane.
  let opening = 0;
  let message: ReturnType<typeof readFullMessage> = null;
  let clickable = false;
  let cancelMarkRead: (() => void) | null = null;
  const after = deps.after ?? ((ms: number, fn: () => void) => {
    const t = setTimeout(fn, ms);
    return () => clearTimeout(t);
  });

  const stopMarkRead = (): void => {
    cancelMarkRead?.();
    cancelMarkRead = null;
  };

  // "immediately" (the default) marks at once, "delay" after the set seconds if still open, else never.
  function scheduleMarkRead(ticket: number, target: { accountId: string; messageId: string }, reading: Record<string, unknown>): void {
    if (!deps.markRead) return;
    const mode = reading['markAsRead'] ?? 'immediately';
    const mark = (): void => {
      if (ticket !== opening) return;
      const s = store.get();
      if (s.phase === 'open') store.set({ ...s, model: { ...s.model, seen: true } });
      deps.markRead!(target.accountId, target.messageId).catch(() => undefined);
    };
    if (mode === 'immediately') mark();
    else if (mode === 'delay') {
      const raw = reading['markAsReadDelaySeconds'];
      const seconds = typeof raw === 'number' && Number.isFinite(raw) ? Math.min(MAX_MARK_READ_DELAY_S, Math.max(0, raw)) : 5;
      cancelMarkRead = after(seconds * 1000, mark);
    }
  }

  async function openMessage(rowId: string, messageId: string, mayMarkRead = true): Promise<void> {
    const ticket = ++opening;
    stopMarkRead();
    message = null;
    store.set({ phase: 'loading', rowId, messageId });
    let settings: SettingsRecord | null = null;
    try {
      settings = deps.getSettings ? await deps.getSettings() : null;
    } catch {
      // Unreadable settings: the safe defaults (remote content blocked, links not clickable).
    }
    let answer: unknown = null;
    let target: { accountId: string; messageId: string } | null = null;
    try {
      target = deps.resolve(messageId);
      if (!target) throw new Error('unknown message');
      answer = await deps.getMessage(target.accountId, target.messageId);
    } catch {
      answer = null;
    }
    if (ticket !== opening) return;
    const read = readFullMessage(answer, messageId);
    if (!read) {
      store.set({ phase: 'failed', rowId, messageId });
      return;
    }
    const security = section(settings, 'security');
    const allowed = remoteContentAllowed({
      pagePermits: deps.pagePermitsRemoteContent !== false,
      blockRemoteContent: typeof security['blockRemoteContent'] === 'boolean' ? security['blockRemoteContent'] : undefined,
      remoteContentSenders: Array.isArray(security['remoteContentSenders']) ? security['remoteContentSenders'].filter((s): s is string => typeof s === 'string') : undefined,
      sender: read.from,
    });
    clickable = linksClickable(typeof security['clickLinksInMessage'] === 'boolean' ? security['clickLinksInMessage'] : undefined, deps.externalLinksAvailable === true);
    message = read;
    const model = readingPaneModel(read, { remoteContentAllowed: allowed, linksClickable: clickable });
    const textOnly = security['plainTextOnly'] === true;
    store.set({ phase: 'open', rowId, messageId, model, viewMode: model.hasHtml && !textOnly ? 'html' : 'text', protectionOpen: false, canRememberSender: model.senderAuthenticated && deps.updateSettings !== undefined });
    if (!read.seen && mayMarkRead && target) scheduleMarkRead(ticket, target, section(settings, 'reading'));
  }

  // An action applies only to the open message.
  const openFor = (el: ElementRef): Extract<ReadingState, { phase: 'open' }> | null => {
    const s = store.get();
    return s.phase === 'open' && el.getAttribute('data-message-id') === s.messageId ? s : null;
  };

  const actions: ActionTable = {
    'message.showRemoteContent': (el) => {
      const s = openFor(el);
      if (!s || !message || s.model.remoteContentAllowed) return;
      store.set({ ...s, model: readingPaneModel(message, { remoteContentAllowed: true, linksClickable: clickable }) });
    },
    'message.showRemoteContentAlways': async (el) => {
      const s = openFor(el);
      if (!s || !message || !s.canRememberSender || !deps.updateSettings) return;
      const from = message.from;
      if (!s.model.remoteContentAllowed) store.set({ ...s, model: readingPaneModel(message, { remoteContentAllowed: true, linksClickable: clickable }) });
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
    'message.backToList': () => close(),
  };

  function close(): void {
    opening++;
    stopMarkRead();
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
  };
}
