import { describe, expect, it } from 'vitest';
import type { AgentCall } from '../agent/call';
import type { ElementRef, EventRef } from '../core/contract';
import { createContactsController, type ContactsDeps } from './contacts-controller';
import { cardFileName, directoryPort, listedContacts, readContactForm, type ContactsModel } from './contacts-model';
import type { ContactGroup, ContactRecord } from './model';
import { AddressBookService } from './service';

const person = (id: string, displayName: string, extra: Partial<ContactRecord> = {}): ContactRecord => ({
  id, displayName, emails: [], phones: [], groupIds: [], source: 'local', ...extra,
});

const BOOK: ContactRecord[] = [
  person('1', 'Élodie Durand', { givenName: 'Élodie', familyName: 'Durand', emails: [{ address: 'e.durand@cabinet.fr', label: null }] }),
  person('2', 'andré Martin', { givenName: 'André', familyName: 'Martin', organization: 'Hôpital Nord' }),
  person('3', '3M Santé'),
  person('4', 'Zoé Abel', { givenName: 'Zoé', familyName: 'Abel', phones: [{ number: '06 12 34 56 78', label: 'cell' }] }),
  person('5', 'Dr Petit', { jobTitle: 'Cardiologue' }),
];

const base = (over: Partial<ContactsModel> = {}) => ({ contacts: BOOK, groups: [] as ContactGroup[], query: '', sort: 'displayName' as const, groupFilter: null, ...over });

describe('the list', () => {
  it.each([
    ['displayName', ['3M Santé', 'andré Martin', 'Dr Petit', 'Élodie Durand', 'Zoé Abel'], ['#', 'A', 'D', 'E', 'Z']],
    ['givenName', ['3M Santé', 'André Martin', 'Dr Petit', 'Élodie Durand', 'Zoé Abel'], ['#', 'A', 'D', 'E', 'Z']],
    ['familyName', ['3M Santé', 'Abel Zoé', 'Dr Petit', 'Durand Élodie', 'Martin André'], ['#', 'A', 'D', 'M']],
  ] as const)('sorts by %s with accent-blind letter headings', (sort, keys, headings) => {
    const rows = listedContacts(base({ sort }), 'fr');
    const shown = rows.map((r) => (sort === 'displayName' ? r.contact.displayName : sort === 'givenName' ? [r.contact.givenName, r.contact.familyName].filter(Boolean).join(' ') || r.contact.displayName : [r.contact.familyName, r.contact.givenName].filter(Boolean).join(' ') || r.contact.displayName));
    expect(shown).toEqual(keys);
    expect(rows.map((r) => r.heading).filter(Boolean)).toEqual(headings);
  });

  it.each([
    ['elodie', ['1']],
    ['ANDRE hopital', ['2']],
    ['cabinet.fr', ['1']],
    ['06 12', ['4']],
    ['cardio', ['5']],
    ['durand zz', []],
    ['  ', ['3', '2', '5', '1', '4']],
  ])('search %j finds %j, without headings while searching', (query, ids) => {
    const rows = listedContacts(base({ query }), 'fr');
    expect(rows.map((r) => r.contact.id)).toEqual(ids);
    if (query.trim()) expect(rows.every((r) => r.heading === null)).toBe(true);
  });

  it('keeps only the filtered group', () => {
    const rows = listedContacts(base({ groups: [{ id: 'g', name: 'Garde', contactIds: ['4', 'gone'] }], groupFilter: 'g' }), 'fr');
    expect(rows.map((r) => r.contact.id)).toEqual(['4']);
  });
});

function formRef(values: Record<string, string | boolean>): ElementRef {
  return { getAttribute: () => null, closest: () => null, getFormFieldValue: (n) => values[n], toggleAttribute: () => false };
}

describe('reading the form', () => {
  it('reads numbered rows until one is missing and the checked groups only', () => {
    const read = readContactForm(formRef({
      givenName: 'Jeanne', displayName: '', primaryEmail: 'j@x.fr', birthday: '2000-02-29', birthdayNoYear: true,
      'email:0': 'a@x.fr, b@x.fr', 'emailLabel:0': 'work', 'email:1': '', 'emailLabel:1': '', 'email:3': 'lost@x.fr',
      'phone:0': '01 02', 'phoneLabel:0': 'fax', 'group:g1': true, 'group:g2': false,
    }), ['g1', 'g2', 'g3']);
    expect(read.values.additionalEmails).toEqual([{ address: 'a@x.fr, b@x.fr', label: 'work' }, { address: '', label: '' }]);
    expect(read.values.phones).toEqual([{ number: '01 02', label: 'fax' }]);
    expect(read.values.birthdayNoYear).toBe(true);
    expect(read.values.familyName).toBe('');
    expect(read.groupIds).toEqual(['g1']);
  });
});

it.each([
  ['Dr Jeanne Martin', 'Dr Jeanne Martin.vcf'],
  ['a/b:c*d?"e"<f>|g', 'a b c d e f g.vcf'],
  ['  ..Secret..  ', 'Secret.vcf'],
  ['///', 'contact.vcf'],
  ['x'.repeat(100), `${'x'.repeat(80)}.vcf`],
])('card file name of %j', (name, file) => expect(cardFileName(name)).toBe(file));

it.each([
  ['', 'starttls', 389],
  ['', 'implicit-tls', 636],
  ['10389', 'starttls', 10389],
  ['0', 'implicit-tls', null],
  ['65536', 'implicit-tls', null],
  ['12a', 'starttls', null],
] as const)('directory port %j with %s gives %j', (text, mode, port) => expect(directoryPort(text, mode)).toBe(port));

// A controller over an in-memory agent store.
function harness(seed: ContactRecord[], groups: ContactGroup[] = [], more: Partial<ContactsDeps> = {}) {
  const contacts = new Map(seed.map((c) => [c.id, structuredClone(c)]));
  const stored = new Map(groups.map((g) => [g.id, structuredClone(g)]));
  const call: AgentCall = async (method, params) => {
    if (method === 'addressBookList') return [...contacts.values()];
    if (method === 'addressBookGroupList') return [...stored.values()];
    if (method === 'addressBookSave') contacts.set((params.contact as ContactRecord).id, params.contact as ContactRecord);
    if (method === 'addressBookDelete') contacts.delete(params.id as string);
    if (method === 'addressBookGroupSave') stored.set((params.group as ContactGroup).id, params.group as ContactGroup);
    return null;
  };
  const settings: Record<string, Record<string, unknown>> = {};
  const controller = createContactsController({
    service: new AddressBookService({ call, collectRecipients: () => false }),
    readGroup: (g) => settings[g],
    writeGroup: async (g, patch) => void (settings[g] = { ...settings[g], ...patch }),
    locale: () => 'fr',
    ...more,
  });
  return { controller, contacts, stored, settings };
}
const noEvent: EventRef = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };
const el = (attrs: Record<string, string>): ElementRef => ({ getAttribute: (n) => attrs[n] ?? null, closest: () => null, getFormFieldValue: () => undefined, toggleAttribute: () => false });

describe('saving the form', () => {
  const collected = person('c', 'jeanne@cabinet.fr', { source: 'collected', emails: [{ address: 'jeanne@cabinet.fr', label: null }] });
  const saved = person('s', 'Paul Roux', { emails: [{ address: 'paul@cabinet.fr', label: null }] });

  it('turns the collected contact holding the address into the new local one', async () => {
    const h = harness([collected, saved], [{ id: 'g', name: 'Garde', contactIds: [] }]);
    await h.controller.load();
    h.controller.actions['contacts.new']!(el({}), noEvent);
    await h.controller.actions['contact']!(formRef({ givenName: 'Jeanne', familyName: 'Martin', primaryEmail: 'Jeanne@cabinet.fr', 'group:g': true }), noEvent);
    const m = h.controller.getModel();
    expect(m.notice?.kind).toBe('saved');
    expect([...h.contacts.keys()].sort()).toEqual(['c', 's']);
    expect(h.contacts.get('c')).toMatchObject({ source: 'local', displayName: 'Jeanne Martin', givenName: 'Jeanne' });
    expect(h.stored.get('g')?.contactIds).toEqual(['c']);
    expect(m.selectedId).toBe('c');
    expect(h.settings['views']).toEqual({ contactId: 'c' });
  });

  it('refuses an address another saved contact holds, keeping what was typed', async () => {
    const h = harness([collected, saved]);
    await h.controller.load();
    h.controller.actions['contacts.new']!(el({}), noEvent);
    await h.controller.actions['contact']!(formRef({ displayName: 'Autre Paul', primaryEmail: 'PAUL@cabinet.fr' }), noEvent);
    const m = h.controller.getModel();
    expect(m.notice?.kind).toBe('duplicate');
    expect(m.form?.errors).toEqual([{ field: 'primaryEmail', messageKey: 'contacts.quickAdd.alreadyExists' }]);
    expect(m.form?.values.displayName).toBe('Autre Paul');
    expect(h.contacts.size).toBe(2);
  });

  it('editing a contact to a collected address removes the collected twin', async () => {
    const h = harness([collected, saved]);
    await h.controller.load();
    h.controller.actions['contacts.select']!(el({ 'data-contact-id': 's' }), noEvent);
    h.controller.actions['contacts.edit']!(el({}), noEvent);
    await h.controller.actions['contact']!(formRef({ displayName: 'Paul Roux', primaryEmail: 'jeanne@cabinet.fr' }), noEvent);
    expect([...h.contacts.keys()]).toEqual(['s']);
    expect(h.controller.getModel().contacts.map((c) => c.id)).toEqual(['s']);
  });

  it('marks invalid fields with their keys and saves nothing', async () => {
    const h = harness([]);
    await h.controller.load();
    h.controller.actions['contacts.new']!(el({}), noEvent);
    await h.controller.actions['contact']!(formRef({ primaryEmail: 'pas-une-adresse', birthday: '2023-02-30', 'email:0': 'ok@x.fr, faux' }), noEvent);
    expect(h.controller.getModel().form?.errors.map((e) => [e.field, e.messageKey])).toEqual([
      ['displayName', 'contacts.form.error.displayName'],
      ['primaryEmail', 'contacts.form.error.email'],
      ['additionalEmails', 'contacts.form.error.email'],
      ['birthday', 'contacts.form.error.birthday'],
    ]);
    expect(h.contacts.size).toBe(0);
  });
});

describe('selection and groups', () => {
  it('control-click starts the multi-selection from the shown card', async () => {
    const h = harness([person('a', 'A'), person('b', 'B')]);
    await h.controller.load();
    h.controller.actions['contacts.select']!(el({ 'data-contact-id': 'a' }), noEvent);
    h.controller.actions['contacts.select']!(el({ 'data-contact-id': 'b' }), { ...noEvent, ctrlKey: true });
    expect(h.controller.getModel().checkedIds).toEqual(['a', 'b']);
  });

  it('refuses a group name equal to another one but for case and accents', async () => {
    const h = harness([], [{ id: 'g', name: 'Équipe', contactIds: [] }]);
    await h.controller.load();
    h.controller.actions['contacts.newGroup']!(el({}), noEvent);
    await h.controller.actions['contactGroup']!(formRef({ name: ' equipe ' }), noEvent);
    expect(h.controller.getModel().notice?.kind).toBe('groupDuplicate');
    expect(h.stored.size).toBe(1);
  });
});

describe('import', () => {
  const MiB = 1024 * 1024;
  const vcard = (name: string, address: string) => new TextEncoder().encode(`BEGIN:VCARD\r\nVERSION:3.0\r\nFN:${name}\r\nEMAIL:${address}\r\nEND:VCARD\r\n`);

  it.each([
    ['a file over 5 MiB is skipped unread beside a small one', [6 * MiB, 100], ['small.vcf'], { kind: 'imported', count: 1, skipped: 0 }],
    ['a single file over 5 MiB imports nothing', [5 * MiB + 1], [], { kind: 'importEmpty' }],
    ['a file of exactly 5 MiB is read', [5 * MiB], ['big.vcf'], { kind: 'imported', count: 1, skipped: 0 }],
  ])('%s', async (_name, sizes, readNames, notice) => {
    const read: string[] = [];
    const files = sizes.map((size, i) => {
      const filename = size > 100 ? 'big.vcf' : 'small.vcf';
      return { filename, size, read: async () => (read.push(filename), vcard(`Contact ${i}`, `c${i}@cabinet.fr`)) };
    });
    const h = harness([], [], { pickFiles: async () => files });
    await h.controller.load();
    await h.controller.actions['contacts.import']!(el({}), noEvent);
    expect(read).toEqual(readNames);
    expect(h.controller.getModel().notice).toEqual(notice);
    expect(h.contacts.size).toBe(readNames.length);
  });
});
