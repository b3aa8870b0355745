// The agenda panel as the frame mounts it: the controller built over the agent, the settings
// group `calendar`, the address book and the print facility; its view; its background work; and
// the glue the document needs (drag and drop of chips, selects that save on change).
import { callAction } from '../actions';
import type { AgentCall } from '../agent/call';
import type { ContactRecord } from '../contacts/model';
import type { ActionTable } from '../core/contract';
import type { PeriodicJob } from '../frame/periodic';
import type { Texts } from '../frame/texts-type';
import { eventValuesFromMessage, type MessageForEvent } from '../dates/meeting';
import type { SafeHtml } from '../html';
import type { SettingsService } from '../settings/service';
import type { SecretStore } from '../agent/secrets';
import type { AccountEntry } from '../settings/accounts';
import { pageFileSaver } from '../settings/area';
import type { ShellInvoke } from '../settings/panel/registry';
import { createAgendaController, type AgendaController } from './agenda-controller';
import { readDay } from './days';
import { warmZoneLabels } from './options';
import { createEventEditor, type EventEditor } from './event-editor';
import { createInvitationOperations, createInvitationSender, type InvitationOperations, type SendingIdentity } from './invitations';
import { createItemWriter } from './items';
import { agendaPrintDocument, createPrintFacility } from './print';
import { createCalendarSources, type CalendarSources, type PickedFile } from './sources';
import { createCalendarStore } from './store';
import { agendaView } from './views/agenda-view';
import { editorView } from './views/editor-view';
import { sourcesView } from './views/sources-view';

/**
 * The organizer identity: the account shown in the mail view, else the first real account; its
 * address and its sender name, else the account's display name.
 */
export function organizerIdentity(accounts: readonly AccountEntry[], shown: readonly string[]): SendingIdentity | null {
  const withAddress = accounts.filter((a) => typeof a.account['email'] === 'string' && (a.account['email'] as string).includes('@'));
  const entry = withAddress.find((a) => shown.includes(a.account.id)) ?? withAddress[0];
  if (!entry) return null;
  const text = (v: unknown): string | null => (typeof v === 'string' && v.trim() ? v.trim() : null);
  return { accountId: entry.account.id, address: (entry.account['email'] as string).trim(), name: text(entry.identity['fromName']) ?? text(entry.account['displayName']) };
}

export const AGENDA_DRAG_TYPE = 'application/x-quillane-agenda-event';
export const STARTUP_BACKGROUND_SYNC_DELAY_MS = 20_000;
export const BACKGROUND_SYNC_EVERY_MS = 15 * 60_000;
const NOW_LINE_EVERY_MS = 60_000;

export interface AgendaPanelDeps {
  call: AgentCall;
  settings: SettingsService;
  /** The settings group `calendar` as the frame's own read gave it (the agenda reads no more). */
  readOptions: () => Readonly<Record<string, unknown>> | undefined;
  doc: Document;
  texts: () => Texts;
  secrets: SecretStore;
  /** The shell's commands, for its save dialog; without them a file is saved as a download. */
  invoke?: ShellInvoke | undefined;
  /** The organizer identity with its account, or null without a real account. */
  identity: () => SendingIdentity | null;
  /** The raw-message send of the identity's account, when the mail transport offers it. */
  sendRaw?: ((accountId: string, message: { to: string[]; messageId: string; raw: string }) => Promise<void>) | null;
  /** Whether another area still holds a credentials reference (task lists, the address book). */
  heldElsewhere?: (ref: string) => boolean;
  /** The contacts of the address book (the contacts area's own service), for the birthdays. */
  contacts?: () => Promise<ContactRecord[]>;
  now?: () => number;
}

export interface AgendaPanel {
  controller: AgendaController;
  editor: EventEditor;
  invitations: InvitationOperations;
  sources: CalendarSources;
  /** Opens a new event drawn from a message (subject, dates and times, meeting link); false when it is not one. */
  createEventFromMessage(message: unknown): boolean;
  /** Follows the accounts: the attendee field shows only with an organizer identity. */
  identityChanged(): void;
  actions: ActionTable;
  render(texts: Texts): SafeHtml;
  /** The periodic work: the badge at mount, then sync 20 s after start and every 15 min. */
  jobs: PeriodicJob[];
  /** Loads once the frame's settings are read: the badge is counted then. */
  start(): Promise<void>;
  /** Installs drag and drop and the change hooks on the other-panels view; answers the undo. */
  attach(container: Element): () => void;
}

export function createAgendaPanel(deps: AgendaPanelDeps): AgendaPanel {
  const { call, settings } = deps;
  const printer = createPrintFacility(deps.doc);
  const now = deps.now ?? Date.now;
  const store = createCalendarStore(call);
  // The sources are built over the controller; the controller reaches them through these.
  let sources: CalendarSources | null = null;
  const writeGroup = async (patch: Readonly<Record<string, unknown>>): Promise<void> => {
    await settings.updateSettings({ calendar: { ...patch } });
  };
  const openLink = async (url: string): Promise<void> => {
    await call('openExternalLink', { url });
  };
  const controller = createAgendaController({
    store,
    options: { read: async () => deps.readOptions(), write: writeGroup },
    loadSections: () => sources?.load(),
    syncSources: async () => {
      await sources?.backgroundSync();
    },
    contacts: deps.contacts ?? null,
    printer,
    printDocument: (model) => agendaPrintDocument(deps.texts(), model, now()),
    openLink,
    now,
  });
  sources = createCalendarSources({
    agenda: controller,
    call,
    store,
    secrets: deps.secrets,
    readGroup: deps.readOptions,
    writeGroup,
    pickFiles: pageFilesPicker(deps.doc),
    saveFile: pageFileSaver(deps.doc, deps.invoke),
    ...(deps.heldElsewhere ? { heldElsewhere: deps.heldElsewhere } : {}),
    now,
  });
  const theSources = sources;
  const writer = createItemWriter(call, store, (calendar) => theSources.accountFor(calendar));
  const sendRaw = deps.sendRaw;
  const sender = sendRaw ? createInvitationSender({ identity: deps.identity, sendRaw, texts: deps.texts, now }) : null;
  const editor = createEventEditor({ agenda: controller, store, writer, invitations: sender, freeBusy: theSources.freeBusy, openLink, now });
  const invitations = createInvitationOperations({ agenda: controller, store, writer, identity: deps.identity, now });
  const identityChanged = (): void => {
    const invitationsOn = Boolean(sender && deps.identity());
    if (controller.getModel().invitations !== invitationsOn) controller.patch({ invitations: invitationsOn });
  };
  const actions: ActionTable = {
    ...controller.actions,
    ...editor.actions,
    ...theSources.actions,
    'agenda.search.open': async (el, ev) => {
      await controller.actions['agenda.search.open']!(el, ev);
      await editor.actions['agenda.search.open']!(el, ev);
    },
  };
  let loaded: Promise<void> | null = null;
  const start = (): Promise<void> => {
    identityChanged();
    loaded ??= controller.load().catch(() => undefined).then(() => {
      controller.refreshToday();
      const m = controller.getModel();
      warmZoneLabels(m.timeZones, m.now);
    });
    return loaded;
  };
  const jobs: PeriodicJob[] = [
    { name: 'agenda-today', firstMs: 0, everyMs: NOW_LINE_EVERY_MS, run: async () => {
      if (!loaded) return;
      await loaded;
      // Typed values live in the editor's fields until saved: no redraw under them.
      if (!controller.getModel().editor) controller.tick();
    } },
    { name: 'agenda-sync', firstMs: STARTUP_BACKGROUND_SYNC_DELAY_MS, everyMs: BACKGROUND_SYNC_EVERY_MS, run: async () => {
      controller.refreshToday();
      await controller.backgroundSync();
    } },
  ];

  const attach = (container: Element): (() => void) => {
    const inAgenda = (el: Element | null): Element | null => (el && el.closest('[data-panel="agenda"]') ? el : null);
    let hovered: Element | null = null;
    const unmark = (): void => {
      hovered?.removeAttribute('data-drop-target');
      hovered = null;
    };
    const onDragStart = (e: Event): void => {
      const ev = e as DragEvent;
      const chip = inAgenda(ev.target instanceof Element ? ev.target.closest('.agenda-chip[draggable="true"]') : null);
      if (!chip || !ev.dataTransfer) return;
      const payload = { id: chip.getAttribute('data-event-id'), occurrence: chip.getAttribute('data-occurrence'), day: chip.getAttribute('data-from-day') };
      ev.dataTransfer.setData(AGENDA_DRAG_TYPE, JSON.stringify(payload));
      ev.dataTransfer.effectAllowed = 'copyMove';
    };
    const dropCell = (e: Event): Element | null => {
      const ev = e as DragEvent;
      if (!ev.dataTransfer || ![...ev.dataTransfer.types].includes(AGENDA_DRAG_TYPE)) return null;
      return inAgenda(ev.target instanceof Element ? ev.target.closest('[data-drop-day]') : null);
    };
    const onDragOver = (e: Event): void => {
      const cell = dropCell(e);
      if (!cell) return;
      e.preventDefault();
      const ev = e as DragEvent;
      if (ev.dataTransfer) ev.dataTransfer.dropEffect = ev.ctrlKey || ev.altKey ? 'copy' : 'move';
      if (hovered !== cell) {
        unmark();
        hovered = cell;
        cell.setAttribute('data-drop-target', 'true');
      }
    };
    const onDragLeave = (e: Event): void => {
      const ev = e as DragEvent;
      if (hovered && !(ev.relatedTarget instanceof Node && hovered.contains(ev.relatedTarget))) unmark();
    };
    const onDrop = (e: Event): void => {
      const cell = dropCell(e);
      unmark();
      if (!cell) return;
      e.preventDefault();
      const ev = e as DragEvent;
      let data: { id?: unknown; occurrence?: unknown; day?: unknown };
      try {
        data = JSON.parse(ev.dataTransfer?.getData(AGENDA_DRAG_TYPE) ?? '') as typeof data;
      } catch {
        return;
      }
      const day = cell.getAttribute('data-drop-day') ?? '';
      if (typeof data.id !== 'string' || !readDay(day)) return;
      callAction([actions], 'agenda.dropEvent', {
        'data-event-id': data.id,
        'data-occurrence': typeof data.occurrence === 'string' ? data.occurrence : '',
        'data-from-day': typeof data.day === 'string' ? data.day : '',
        'data-day': day,
        'data-copy': String(ev.ctrlKey || ev.altKey),
      });
    };
    // Choosing in these selects saves at once, without a submit button.
    const onChange = (e: Event): void => {
      const select = e.target instanceof HTMLSelectElement ? e.target : null;
      const form = select?.form;
      if (!select || !form || !inAgenda(form)) return;
      const name = form.getAttribute('data-form');
      if (name === 'agendaDefaultCalendar' || select.hasAttribute('data-submit-on-change')) form.requestSubmit();
    };
    const pairs: Array<[string, EventListener]> = [['dragstart', onDragStart], ['dragover', onDragOver], ['dragleave', onDragLeave], ['drop', onDrop], ['change', onChange]];
    for (const [type, fn] of pairs) container.addEventListener(type, fn);
    return () => {
      for (const [type, fn] of pairs) container.removeEventListener(type, fn);
    };
  };

  return {
    controller,
    editor,
    invitations,
    sources: theSources,
    identityChanged,
    createEventFromMessage(message) {
      if (!isMessageForEvent(message)) return false;
      const texts = deps.texts();
      void editor.startEvent(eventValuesFromMessage(message, texts.locale, (key, params) => texts.t(key, params))).catch(() => undefined);
      return true;
    },
    actions,
    render: (texts) => {
      const model = controller.getModel();
      return agendaView(texts, model, { editor: editorView(texts, model), sections: sourcesView(texts, model) });
    },
    jobs,
    start,
    attach,
  };
}

/** Asks for files through a hidden multiple-file input; an empty list when none was picked. */
export function pageFilesPicker(doc: Document): (accept: string) => Promise<PickedFile[]> {
  const choose = pageFileChoice(doc);
  return async (accept) =>
    Promise.all((await choose(accept)).map(async (f) => ({ filename: f.name, mimeType: f.type || 'application/octet-stream', data: new Uint8Array(await f.arrayBuffer()) })));
}

/** The chosen files unread, so a caller can refuse one by its size before holding its bytes. */
export function pageFileChoice(doc: Document): (accept: string) => Promise<File[]> {
  return (accept) =>
    new Promise((resolve) => {
      const input = doc.createElement('input');
      input.type = 'file';
      input.accept = accept;
      input.multiple = true;
      input.hidden = true;
      let done = false;
      const finish = (files: readonly File[]): void => {
        if (done) return;
        done = true;
        input.remove();
        resolve([...files]);
      };
      input.addEventListener('change', () => finish([...(input.files ?? [])]), { once: true });
      input.addEventListener('cancel', () => finish([]), { once: true });
      doc.body.append(input);
      input.click();
    });
}

function isMessageForEvent(v: unknown): v is MessageForEvent {
  if (typeof v !== 'object' || v === null) return false;
  const m = v as Record<string, unknown>;
  return ['subject', 'from', 'date', 'text'].every((k) => typeof m[k] === 'string') && Array.isArray(m['categories']) && (m['categories'] as unknown[]).every((c) => typeof c === 'string');
}
