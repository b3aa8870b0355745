// The contacts panel as the frame mounts it: the controller over the address book service, the
// settings groups `contacts` and `views`, the pickers, the save-file and print facilities and the
// compose hand-offs; its view; its background work; and the document glue (the search field and
// the sort select that applies on change).
import type { AgentCall } from '../agent/call';
import type { SecretStore } from '../agent/secrets';
import { createPrintFacility } from '../calendar/print';
import { pageFileChoice } from '../calendar/agenda-panel';
import type { ActionTable } from '../core/contract';
import type { PeriodicJob } from '../frame/periodic';
import type { Texts } from '../frame/texts-type';
import type { SafeHtml } from '../html';
import { pageFileSaver } from '../settings/area';
import type { ShellInvoke } from '../settings/panel/registry';
import type { SettingsService } from '../settings/service';
import { createContactsController, type ContactsController } from './contacts-controller';
import { sameAddress } from './model';
import { pagePhotoPicker } from './photo-picker';
import { contactsPrintDocument } from './print';
import { senderValues } from './sender';
import { createContactSources, type ContactSources } from './sources';
import { AddressBookService } from './service';
import { createContactMerging } from './merging';
import { contactsView } from './views/contacts-view';
import { attachPanelInputs } from '../view/panel-inputs';

export const CONTACTS_SYNC_FIRST_MS = 20_000;
export const CONTACTS_SYNC_EVERY_MS = 15 * 60_000;

export interface ContactsPanelDeps {
  call: AgentCall;
  settings: SettingsService;
  /** A settings group as the frame's own read gave it. */
  readGroup: (group: string) => Readonly<Record<string, unknown>> | undefined;
  doc: Document;
  texts: () => Texts;
  secrets: SecretStore;
  invoke?: ShellInvoke | undefined;
  /** The frame's compose hand-offs; each answers false when a message is already being written. */
  composeTo: (recipients: string[], bcc: boolean) => boolean;
  composeWithAttachment: (file: File) => boolean;
  /** Whether recipients of sent messages are collected. */
  collectRecipients?: () => boolean;
  /** Whether another area still holds a credentials reference (the calendar's accounts). */
  heldElsewhere?: (ref: string) => boolean;
  now?: () => number;
}

export interface ContactsPanel {
  controller: ContactsController;
  service: AddressBookService;
  sources: ContactSources;
  actions: ActionTable;
  render(texts: Texts): SafeHtml;
  jobs: PeriodicJob[];
  start(): Promise<void>;
  /** A contact from a message: "open", "add" or "associate" with the sender's text. */
  contactFromMessage(message: unknown): boolean;
  attach(container: Element): () => void;
}

interface ContactFromMessage {
  mode: 'open' | 'add' | 'associate';
  sender: string;
  text?: string | null;
}

function isContactFromMessage(v: unknown): v is ContactFromMessage {
  if (typeof v !== 'object' || v === null) return false;
  const m = v as Record<string, unknown>;
  return (m['mode'] === 'open' || m['mode'] === 'add' || m['mode'] === 'associate') && typeof m['sender'] === 'string';
}

export function createContactsPanel(deps: ContactsPanelDeps): ContactsPanel {
  const { call } = deps;
  const now = deps.now ?? Date.now;
  const service = new AddressBookService({ call, collectRecipients: deps.collectRecipients ?? (() => false) });
  const printer = createPrintFacility(deps.doc);
  const choose = pageFileChoice(deps.doc);
  const controller = createContactsController({
    service,
    readGroup: (group) => deps.readGroup(group),
    writeGroup: async (group, patch) => {
      await deps.settings.updateSettings({ [group]: { ...patch } });
    },
    locale: () => deps.texts().locale,
    pickFiles: async (accept) => (await choose(accept)).map((f) => ({ filename: f.name, size: f.size, read: async () => new Uint8Array(await f.arrayBuffer()) })),
    pickPhoto: pagePhotoPicker(deps.doc),
    saveFile: pageFileSaver(deps.doc, deps.invoke),
    print: (model) => printer.print(contactsPrintDocument(deps.texts(), model, now())),
    composeTo: (to, bcc) => deps.composeTo(to, bcc),
    composeWithAttachment: (file) => deps.composeWithAttachment(new File([file.bytes as BlobPart], file.name, { type: file.type })),
  });
  const sources = createContactSources({
    controller,
    call,
    secrets: deps.secrets,
    readGroup: () => deps.readGroup('contacts'),
    writeGroup: async (patch) => {
      await deps.settings.updateSettings({ contacts: { ...patch } });
    },
    ...(deps.heldElsewhere ? { heldElsewhere: deps.heldElsewhere } : {}),
    now,
  });
  const merging = createContactMerging({ controller, service });
  merging.start();
  let loaded: Promise<void> | null = null;
  const start = (): Promise<void> => {
    loaded ??= (async () => {
      sources.load();
      await controller.load();
    })().catch(() => undefined);
    return loaded;
  };
  // Failures of the quiet synchronisation show nowhere but in the section's own error line.
  const jobs: PeriodicJob[] = [
    { name: 'contacts-sync', firstMs: CONTACTS_SYNC_FIRST_MS, everyMs: CONTACTS_SYNC_EVERY_MS, run: async () => {
      await start();
      await sources.backgroundSync().catch(() => undefined);
    } },
  ];

  const attach = (container: Element): (() => void) =>
    attachPanelInputs(container, 'contacts', (el) => {
      if (el.getAttribute('data-role') === 'contact-search') controller.search(el.value);
    });


  return {
    controller,
    service,
    sources,
    actions: { ...controller.actions, ...sources.actions, ...merging.actions },
    render: (texts) => contactsView(texts, controller.getModel()),
    jobs,
    start,
    contactFromMessage(message) {
      if (!isContactFromMessage(message)) return false;
      const values = senderValues(message.sender, message.text ?? null);
      if (!values) return false;
      void start().then(async () => {
        if (message.mode === 'open') await controller.openByEmail(values.primaryEmail);
        else if (message.mode === 'associate') controller.associate(values);
        else {
          const holder = controller.getModel().contacts.find((c) => c.emails.some((e) => sameAddress(e.address, values.primaryEmail)) && c.source !== 'collected');
          if (holder) await controller.openByEmail(values.primaryEmail);
          else controller.startContact(values);
        }
      });
      return true;
    },
    attach,
  };
}
