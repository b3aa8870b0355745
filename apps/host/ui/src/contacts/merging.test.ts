import { describe, expect, test } from 'vitest';
import type { AgentCall } from '../agent/call';
import type { ElementRef, EventRef } from '../core/contract';
import { createContactsController } from './contacts-controller';
import { createContactMerging } from './merging';
import type { ContactGroup, ContactRecord } from './model';
import { AddressBookService } from './service';

const noEvent: EventRef = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };
const el = (attrs: Record<string, string> = {}): ElementRef => ({ getAttribute: (n) => attrs[n] ?? null, closest: () => null, getFormFieldValue: () => undefined, toggleAttribute: () => false });
const person = (id: string, displayName: string, address: string, extra: Partial<ContactRecord> = {}): ContactRecord => ({ id, displayName, emails: [{ address, label: null }], phones: [], groupIds: [], source: 'local', ...extra });

// An address book kept by a stand-in agent that can refuse one method, to see what a failed
// merge leaves behind.
function harness(refuse: string | null = null) {
  let contacts: ContactRecord[] = [
    person('a', 'Zoé Abel', 'zoe@cabinet.fr', { groupIds: ['g'], phones: [{ number: '01 02 03 04 05', label: null }] }),
    person('b', 'Z. Abel', 'zoe@cabinet.fr', { organization: 'MSP' }),
    person('c', 'Bruno Martin', 'bruno@labo.fr'),
  ];
  let groups: ContactGroup[] = [{ id: 'g', name: 'Garde', contactIds: ['a'] }, { id: 'h', name: 'Labo', contactIds: ['b'] }];
  const log: string[] = [];
  const call: AgentCall = async (method, params) => {
    if (method === refuse) throw new Error('refusé');
    const p = params as Record<string, unknown>;
    if (method === 'addressBookList') return structuredClone(contacts);
    if (method === 'addressBookGroupList') return structuredClone(groups);
    if (method === 'addressBookSave') {
      const c = p['contact'] as ContactRecord;
      log.push(`save:${c.id}`);
      contacts = [...contacts.filter((x) => x.id !== c.id), c];
    }
    if (method === 'addressBookDelete') {
      log.push(`delete:${String(p['id'])}`);
      contacts = contacts.filter((x) => x.id !== p['id']);
    }
    if (method === 'addressBookGroupSave') {
      const g = p['group'] as ContactGroup;
      groups = [...groups.filter((x) => x.id !== g.id), g];
    }
    return null;
  };
  const service = new AddressBookService({ call, collectRecipients: () => false });
  const controller = createContactsController({ service, readGroup: () => undefined, writeGroup: async () => undefined, locale: () => 'fr' });
  const merging = createContactMerging({ controller, service });
  merging.start();
  const act = async (name: string, attrs: Record<string, string> = {}) => merging.actions[name]!(el(attrs), noEvent);
  return { controller, act, log, contacts: () => contacts, groups: () => groups };
}

describe('merging duplicates', () => {
  test('the merged card is saved with every membership before the other card goes; undo puts both back', async () => {
    const h = harness();
    await h.controller.load();
    expect(h.controller.getModel().duplicateSuggestion).toBe(1);
    await h.act('contacts.duplicates');
    await h.act('contacts.duplicates.merge', { 'data-duplicate-index': '0' });
    expect(h.log).toEqual(['save:a', 'delete:b']);
    expect(h.contacts().map((c) => c.id).sort()).toEqual(['a', 'c']);
    expect(h.groups().find((g) => g.id === 'h')?.contactIds).toEqual(['a']);
    expect(h.controller.getModel().notice).toEqual({ kind: 'merged', count: 1, skipped: 1 });
    expect(h.controller.getModel().duplicateSuggestion).toBeUndefined();

    await h.act('contacts.duplicates.undo');
    expect(h.contacts().map((c) => c.id).sort()).toEqual(['a', 'b', 'c']);
    expect(h.contacts().find((c) => c.id === 'a')?.groupIds).toEqual(['g']);
    expect(h.groups().find((g) => g.id === 'h')?.contactIds).toEqual(['b']);
    expect(h.controller.getModel()).toMatchObject({ canUndoMerge: false, notice: { kind: 'mergeUndone' } });
  });

  test('when the merged card cannot be saved, nothing is removed', async () => {
    const h = harness('addressBookSave');
    await h.controller.load();
    await h.act('contacts.duplicates');
    await h.act('contacts.duplicates.merge', { 'data-duplicate-index': '0' });
    expect(h.contacts().map((c) => c.id).sort()).toEqual(['a', 'b', 'c']);
    expect(h.controller.getModel().notice).toEqual({ kind: 'error' });
  });

  test('a selection of two cards opens as chosen cards; "later" hides the banner until the next start', async () => {
    const h = harness();
    await h.controller.load();
    h.controller.patch({ checkedIds: ['a', 'c'] });
    await h.act('contacts.mergeSelected');
    expect(h.controller.getModel().duplicates?.map((g) => [g.reason, g.value, g.contacts.length])).toEqual([['manual', '2', 2]]);
    await h.act('contacts.duplicates.close');
    await h.act('contacts.duplicates.later');
    expect(h.controller.getModel().duplicateSuggestion).toBeUndefined();
    await h.controller.load();
    expect(h.controller.getModel().duplicateSuggestion).toBeUndefined();
  });

  test('no duplicates: the notice says so and no dialog opens', async () => {
    const h = harness();
    await h.controller.load();
    await h.act('contacts.duplicates');
    await h.act('contacts.duplicates.merge', { 'data-duplicate-index': '0' });
    await h.act('contacts.duplicates');
    expect(h.controller.getModel()).toMatchObject({ duplicates: null, notice: { kind: 'noDuplicates' } });
  });
});
