// The contacts controller: the list, search, card, form and saving, groups, transfer and printing
// over the address book service. Address books and directories live in their own file and reach
// the model through `patch`. No document.
import type { ActionTable, Controller, ElementRef, EventRef } from '../core/contract';
import { createModelStore } from '../core/store';
import { readContactsFile } from './files';
import { contactFromForm, emptyContactForm, contactFormValues, mergeIntoForm, type ContactFormField, type ContactFormValues } from './form';
import { newContactId, photoFromBytes, sameAddress, type ContactGroup, type ContactRecord } from './model';
import type { AddressBookService } from './service';
import { writeContactsCsv } from './csv';
import { writeVcard, writeVcards } from './vcard';
import {
  CONTACTS_SORTS,
  addressToWrite,
  cardFileName,
  groupAddresses,
  listedContacts,
  readContactForm,
  sameGroupName,
  type ContactFormError,
  type ContactFormOpener,
  type ContactsModel,
  type ContactsNotice,
  type ContactsSort,
} from './contacts-model';

export const IMPORT_FILE_LIMIT = 5 * 1024 * 1024;
export const IMPORT_CONTACT_LIMIT = 5000;
export const GROUP_NAME_MAX = 120;
export const CONTACTS_ACCEPT = '.vcf,.csv,text/vcard,text/x-vcard,text/csv';
export const PHOTO_ACCEPT = 'image/jpeg,image/png,image/gif,image/webp';

export interface PickedContactsFile {
  filename: string;
  size: number;
  read(): Promise<Uint8Array>;
}

export interface ContactsDeps {
  service: AddressBookService;
  /** The settings group `contacts` and `views` as last read, and their patches. */
  readGroup: (group: 'contacts' | 'views') => Readonly<Record<string, unknown>> | undefined;
  writeGroup: (group: 'contacts' | 'views', patch: Readonly<Record<string, unknown>>) => Promise<void>;
  locale: () => string;
  pickFiles?: ((accept: string) => Promise<PickedContactsFile[]>) | null;
  /** The chosen photo already cropped and encoded; null when cancelled, empty when undecodable. */
  pickPhoto?: (() => Promise<Uint8Array | null>) | null;
  saveFile?: ((file: { name: string; type: string; bytes: Uint8Array }) => Promise<boolean>) | null;
  print?: ((model: ContactsModel) => Promise<void>) | null;
  /** Compose hand-offs; false when a message is already being written. */
  composeTo?: ((to: string[], bcc: boolean) => boolean) | null;
  composeWithAttachment?: ((file: { name: string; type: string; bytes: Uint8Array }) => boolean) | null;
}

export interface ContactsController extends Controller<ContactsModel> {
  search(query: string): void;
  startContact(values: ContactFormValues): void;
  openByEmail(address: string): Promise<void>;
  associate(values: ContactFormValues): void;
  patch(change: Partial<ContactsModel>): void;
  /** Runs one operation the Part's way: pending, notice cleared, lists read again afterwards. */
  run(op: () => Promise<((m: ContactsModel) => Partial<ContactsModel>) | void>, refresh?: boolean): Promise<void>;
  setNotice(notice: ContactsNotice | null): void;
}

const FIELD_KEYS: Partial<Record<ContactFormField, string>> = {
  displayName: 'contacts.form.error.displayName',
  primaryEmail: 'contacts.form.error.email',
  additionalEmails: 'contacts.form.error.email',
  birthday: 'contacts.form.error.birthday',
  photo: 'contacts.notice.photoInvalid',
};

const encoder = new TextEncoder();

export function createContactsController(deps: ContactsDeps): ContactsController {
  const { service } = deps;
  const store = createModelStore<ContactsModel>({
    contacts: [],
    groups: [],
    query: '',
    sort: 'displayName',
    groupFilter: null,
    selectedId: null,
    checkedIds: [],
    editing: false,
    form: null,
    formOpener: null,
    confirm: null,
    groupEditor: null,
    notice: null,
    duplicates: null,
    canUndoMerge: false,
    associate: null,
    pending: false,
    carddav: { account: null, form: null, found: null, status: null, error: null, outcome: null },
    directories: { directories: [], form: null, testing: null, test: null },
    canImport: Boolean(deps.pickFiles),
    canChoosePhoto: Boolean(deps.pickPhoto),
    canExport: Boolean(deps.saveFile),
    canPrint: Boolean(deps.print),
    canCompose: Boolean(deps.composeTo),
    canSendCard: Boolean(deps.composeWithAttachment),
  });
  const get = store.get;
  const patch = (change: Partial<ContactsModel>): void => store.set({ ...get(), ...change });
  const selected = (): ContactRecord | null => get().contacts.find((c) => c.id === get().selectedId) ?? null;

  const readLists = async (): Promise<void> => {
    const [contacts, groups] = await Promise.all([service.list(), service.listGroups()]);
    const m = get();
    const change: Partial<ContactsModel> = { contacts, groups };
    if (m.groupFilter && !groups.some((g) => g.id === m.groupFilter)) change.groupFilter = null;
    if (m.selectedId && !contacts.some((c) => c.id === m.selectedId)) Object.assign(change, { selectedId: null, form: null, editing: false });
    change.checkedIds = m.checkedIds.filter((id) => contacts.some((c) => c.id === id));
    patch(change);
  };

  const run: ContactsController['run'] = async (op, refresh = true) => {
    if (get().pending) return;
    patch({ pending: true, notice: null });
    let apply: ((m: ContactsModel) => Partial<ContactsModel>) | void = undefined;
    try {
      apply = await op();
    } catch {
      apply = () => ({ notice: { kind: 'error' } });
    }
    if (refresh) await readLists().catch(() => patch({ notice: { kind: 'error' } }));
    patch({ duplicates: null, ...(apply ? apply(get()) : {}), pending: false });
  };

  const load = async (): Promise<void> => {
    const contactsGroup = deps.readGroup('contacts') ?? {};
    const sort = contactsGroup['sort'];
    const change: Partial<ContactsModel> = {};
    if (typeof sort === 'string' && (CONTACTS_SORTS as readonly string[]).includes(sort)) change.sort = sort as ContactsSort;
    const last = deps.readGroup('views')?.['contactId'];
    if (!get().selectedId && !get().form && typeof last === 'string') change.selectedId = last;
    patch(change);
    await service.forget();
    await run(async () => undefined);
  };

  // A form opened from outside the panel (a message's sender) gives the keyboard to the sidebar's
  // new-contact button when it closes.
  const SIDEBAR_NEW: ContactFormOpener = { action: 'contacts.new', contactId: null, inMain: false };
  const openForm = (values: ContactFormValues, groupIds: string[], editing: boolean, formOpener: ContactFormOpener = SIDEBAR_NEW): void =>
    patch({ form: { values, groupIds, errors: [] }, formOpener, editing, confirm: null, notice: null });

  const newForm = (values: ContactFormValues = emptyContactForm(), from: ElementRef | null = null): void => {
    const m = get();
    patch({ selectedId: null, checkedIds: [] });
    const inMain = Boolean(from?.closest('[data-role="contacts-main"]'));
    openForm(values, m.groupFilter ? [m.groupFilter] : [], false, { action: 'contacts.new', contactId: null, inMain });
  };

  const rememberSelected = (id: string): void => void deps.writeGroup('views', { contactId: id }).catch(() => undefined);

  const formOf = (c: ContactRecord): ContactFormValues => contactFormValues(c);

  const select = (el: ElementRef, ev: EventRef): void => {
    const id = el.getAttribute('data-contact-id') ?? '';
    const m = get();
    const c = m.contacts.find((x) => x.id === id);
    if (!c) return;
    if (m.associate) {
      const values = mergeIntoForm(formOf(c), m.associate.values);
      patch({ associate: null, selectedId: c.id });
      openForm(values, groupIdsOf(c), true, { action: 'contacts.select', contactId: c.id, inMain: false });
      return;
    }
    if (ev.ctrlKey || ev.metaKey) {
      const base = m.checkedIds.length ? m.checkedIds : m.selectedId ? [m.selectedId] : [];
      const checkedIds = base.includes(id) ? base.filter((x) => x !== id) : [...base, id];
      patch({ checkedIds });
      return;
    }
    patch({ selectedId: id, checkedIds: [], form: null, formOpener: null, editing: false, confirm: null, notice: null });
    rememberSelected(id);
  };

  const groupIdsOf = (c: ContactRecord): string[] => get().groups.filter((g) => g.contactIds.includes(c.id)).map((g) => g.id);

  const saveContact = async (el: ElementRef): Promise<void> => {
    const m = get();
    if (!m.form || m.pending) return;
    const { values, groupIds } = readContactForm(el, m.groups.map((g) => g.id));
    const values2 = { ...values, photo: m.form.values.photo };
    const edited = m.editing ? selected() : null;
    const primary = values2.primaryEmail.trim();
    const holders = primary ? m.contacts.filter((c) => c.id !== edited?.id && c.emails.some((e) => sameAddress(e.address, primary))) : [];
    if (holders.some((c) => c.source !== 'collected')) {
      patch({ form: { values: values2, groupIds, errors: [{ field: 'primaryEmail', messageKey: 'contacts.quickAdd.alreadyExists' }] }, notice: { kind: 'duplicate' } });
      return;
    }
    const collected = holders.find((c) => c.source === 'collected') ?? null;
    const result = contactFromForm(values2, edited ?? collected, newContactId);
    if (!result.ok) {
      const errors: ContactFormError[] = result.errors.map((e) => ({ field: e.field, messageKey: FIELD_KEYS[e.field] ?? 'contacts.form.invalid' }));
      patch({ form: { values: values2, groupIds, errors } });
      return;
    }
    await run(async () => {
      const saved = await service.save(result.contact);
      for (const g of get().groups) {
        const wanted = groupIds.includes(g.id);
        const has = g.contactIds.includes(saved.id);
        if (wanted !== has) await service.saveGroup({ ...g, contactIds: wanted ? [...g.contactIds, saved.id] : g.contactIds.filter((x) => x !== saved.id) });
      }
      if (edited && collected && collected.id !== saved.id) await service.remove([collected.id]);
      rememberSelected(saved.id);
      return () => ({ selectedId: saved.id, form: null, editing: false, notice: { kind: 'saved' } });
    });
  };

  const keepTyped = (el: ElementRef): void => {
    const m = get();
    if (!m.form) return;
    const read = readContactForm(el.closest('form') ?? el, m.groups.map((g) => g.id));
    patch({ form: { ...m.form, values: { ...read.values, photo: m.form.values.photo }, groupIds: read.groupIds } });
  };

  const compose = (to: string[], bcc: boolean): void => {
    if (!to.length || !deps.composeTo) return;
    if (!deps.composeTo(to, bcc)) patch({ notice: { kind: 'composeBusy' } });
  };

  const filteredGroup = (): ContactGroup | null => get().groups.find((g) => g.id === get().groupFilter) ?? null;

  const exportAs = async (kind: 'vcf' | 'csv'): Promise<void> => {
    const saveFile = deps.saveFile;
    if (!saveFile) return;
    await run(async () => {
      const m = get();
      const kept = m.contacts.filter((c) => c.source !== 'collected');
      if (!kept.length) return;
      const namesOf = (c: ContactRecord): string[] => m.groups.filter((g) => g.contactIds.includes(c.id)).map((g) => g.name);
      const file = kind === 'vcf'
        ? { name: 'contacts.vcf', type: 'text/vcard', bytes: encoder.encode(`${writeVcards(kept, namesOf)}\r\n`) }
        : { name: 'contacts.csv', type: 'text/csv', bytes: encoder.encode(writeContactsCsv(kept)) };
      const done = await saveFile(file);
      return done ? () => ({ notice: { kind: 'exported', count: kept.length } }) : undefined;
    }, false);
  };

  const actions: ActionTable = {
    'contacts.select': select,
    'contacts.list': () => patch({ selectedId: null, checkedIds: [], form: null, formOpener: null, editing: false, confirm: null, notice: null }),
    'contacts.new': (el) => newForm(emptyContactForm(), el),
    'contacts.edit': () => {
      const c = selected();
      if (c) openForm(formOf(c), groupIdsOf(c), true, { action: 'contacts.edit', contactId: c.id, inMain: true });
    },
    'contacts.closeForm': () => patch({ form: null, editing: false }),
    contact: saveContact,
    'contacts.photo.choose': async (el) => {
      const pick = deps.pickPhoto;
      if (!pick || !get().form) return;
      keepTyped(el);
      const bytes = await pick().catch(() => new Uint8Array());
      const form = get().form;
      if (bytes === null || !form) return;
      const photo = bytes.length ? photoFromBytes(bytes) : null;
      if (!photo) patch({ notice: { kind: 'photoInvalid' } });
      else patch({ form: { ...form, values: { ...form.values, photo } }, notice: null });
    },
    'contacts.photo.remove': (el) => {
      keepTyped(el);
      const form = get().form;
      if (form) patch({ form: { ...form, values: { ...form.values, photo: '' } } });
    },
    'contacts.delete': (el) => {
      const id = el.getAttribute('data-contact-id');
      if (id && id === get().selectedId) patch({ confirm: 'delete' });
    },
    'contacts.confirmDelete': () => {
      const c = selected();
      if (!c) return;
      return run(async () => {
        await service.remove([c.id]);
        return () => ({ selectedId: null, form: null, editing: false, confirm: null, notice: { kind: 'deleted' } });
      });
    },
    'contacts.cancel': () => patch({ confirm: null }),
    'contacts.filterGroup': (el) => {
      const id = el.getAttribute('data-group-id') || null;
      patch({ groupFilter: id && get().groups.some((g) => g.id === id) ? id : null, groupEditor: null, confirm: null });
    },
    'contacts.newGroup': () => patch({ groupEditor: { name: '', invalid: false } }),
    'contacts.renameGroup': () => {
      const g = filteredGroup();
      if (g) patch({ groupEditor: { groupId: g.id, name: g.name, invalid: false } });
    },
    'contacts.cancelGroup': () => patch({ groupEditor: null }),
    contactGroup: async (el) => {
      const editor = get().groupEditor;
      if (!editor) return;
      const raw = el.getFormFieldValue('name');
      const name = (typeof raw === 'string' ? raw : '').trim().slice(0, GROUP_NAME_MAX);
      if (!name) {
        patch({ groupEditor: { ...editor, name, invalid: true } });
        return;
      }
      if (get().groups.some((g) => g.id !== editor.groupId && sameGroupName(g.name, name, deps.locale()))) {
        patch({ groupEditor: { ...editor, name, invalid: true }, notice: { kind: 'groupDuplicate' } });
        return;
      }
      const base = editor.groupId ? get().groups.find((g) => g.id === editor.groupId) : undefined;
      await run(async () => {
        const saved = await service.saveGroup(base ? { ...base, name } : { id: `group_${newContactId().slice(8)}`, name, contactIds: [] });
        return () => ({ groupEditor: null, groupFilter: saved.id, notice: { kind: 'groupSaved' } });
      });
    },
    'contacts.deleteGroup': () => {
      if (filteredGroup()) patch({ confirm: 'deleteGroup' });
    },
    'contacts.confirmDeleteGroup': () => {
      const g = filteredGroup();
      if (!g) return;
      return run(async () => {
        await service.removeGroup(g.id);
        return () => ({ groupFilter: null, confirm: null, notice: { kind: 'groupDeleted' } });
      });
    },
    'contacts.compose': (el) => {
      const c = get().contacts.find((x) => x.id === el.getAttribute('data-contact-id'));
      const a = c ? addressToWrite(c, el.getAttribute('data-address')) : null;
      if (a) compose([a], false);
    },
    'contacts.group.compose': () => {
      const g = filteredGroup();
      if (g) compose(groupAddresses(g, get().contacts), false);
    },
    'contacts.group.composeBcc': () => {
      const g = filteredGroup();
      if (g) compose(groupAddresses(g, get().contacts), true);
    },
    'contacts.sendCard': () => {
      const c = selected();
      const send = deps.composeWithAttachment;
      if (!c || !send) return;
      const { notes: _notes, ...withoutNotes } = c;
      const bytes = encoder.encode(`${writeVcard(withoutNotes)}\n\n`);
      if (!send({ name: cardFileName(c.displayName), type: 'text/vcard', bytes })) patch({ notice: { kind: 'composeBusy' } });
    },
    'contacts.import': () => {
      const pick = deps.pickFiles;
      if (!pick) return;
      return run(async () => {
        const files = await pick(CONTACTS_ACCEPT);
        if (!files.length) return;
        const decoder = new TextDecoder('utf-8');
        // A file over the limit is skipped by its size, never read into memory.
        const kept = await Promise.all(files.filter((f) => f.size <= IMPORT_FILE_LIMIT).map((f) => f.read()));
        const cards = kept.flatMap((data) => readContactsFile(decoder.decode(data)));
        const outcome = await service.importCards(cards, IMPORT_CONTACT_LIMIT);
        const skipped = outcome.skipped + outcome.failed.length;
        return () => ({ notice: outcome.imported ? { kind: 'imported', count: outcome.imported, skipped } : { kind: 'importEmpty' } });
      });
    },
    'contacts.export': () => exportAs('vcf'),
    'contacts.export.csv': () => exportAs('csv'),
    'contacts.print': () => {
      const print = deps.print;
      if (!print) return;
      return run(async () => {
        await print(get());
      }, false);
    },
    contactsSort: async (el) => {
      const v = el.getFormFieldValue('sort');
      if (typeof v !== 'string' || !(CONTACTS_SORTS as readonly string[]).includes(v)) return;
      patch({ sort: v as ContactsSort });
      await deps.writeGroup('contacts', { sort: v }).catch(() => patch({ notice: { kind: 'error' } }));
    },
    'contacts.purge': () => {
      if (get().contacts.some((c) => c.source === 'collected')) patch({ confirm: 'purge' });
    },
    'contacts.confirmPurge': () => {
      const ids = get().contacts.filter((c) => c.source === 'collected').map((c) => c.id);
      if (!ids.length) return;
      return run(async () => {
        await service.remove(ids);
        return () => ({ confirm: null, notice: { kind: 'purged', count: ids.length } });
      });
    },
    'contacts.selection.clear': () => patch({ checkedIds: [] }),
    'contacts.associate.cancel': () => patch({ associate: null }),
  };

  return {
    getModel: get,
    subscribe: store.subscribe,
    actions,
    load,
    patch,
    run,
    setNotice: (notice) => patch({ notice }),
    search: (query) => {
      if (query !== get().query) patch({ query });
    },
    startContact: (values) => newForm(values),
    async openByEmail(address) {
      if (get().pending) await readLists().catch(() => undefined);
      const c = get().contacts.find((x) => x.emails.some((e) => sameAddress(e.address, address)));
      patch({ selectedId: c?.id ?? null, form: null, editing: false, checkedIds: [], confirm: null });
      if (c) rememberSelected(c.id);
    },
    associate: (values) => patch({ associate: { values }, form: null, editing: false }),
  };
}

/** The list as shown, for the print-out and the tests. */
export { listedContacts };
