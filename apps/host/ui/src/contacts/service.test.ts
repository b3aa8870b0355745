import { describe, expect, it } from 'vitest';
import type { AgentCall } from '../agent/call';
import type { ContactGroup, ContactRecord } from './model';
import { normaliseDirectory } from './directories';
import { AddressBookService } from './service';
import { readVcards } from './vcard';

// An in-memory agent store with the address book methods; directory searches answer a table.
function memoryAgent(seed: ContactRecord[] = [], directory: Record<string, unknown> = {}) {
  const contacts = new Map(seed.map((c) => [c.id, c]));
  const groups = new Map<string, ContactGroup>();
  const calls: string[] = [];
  const call: AgentCall = async (method, params) => {
    calls.push(method);
    switch (method) {
      case 'addressBookList':
        return [...contacts.values()];
      case 'addressBookGroupList':
        return [...groups.values()];
      case 'addressBookSave':
        contacts.set((params.contact as ContactRecord).id, params.contact as ContactRecord);
        return null;
      case 'addressBookDelete':
        contacts.delete(params.id as string);
        return null;
      case 'addressBookGroupSave':
        groups.set((params.group as ContactGroup).id, params.group as ContactGroup);
        return null;
      case 'addressBookGroupDelete':
        groups.delete(params.id as string);
        return null;
      case 'directoryLdapSearch':
        return directory;
      default:
        throw new Error(`unexpected ${method}`);
    }
  };
  return { call, contacts, groups, calls };
}

const local = (id: string, name: string, address: string): ContactRecord => ({
  id, displayName: name, emails: [{ address, label: null }], phones: [], groupIds: [], source: 'local',
});

describe('address book service', () => {
  it('imports cards in order, reports a bad birthday and keeps going', async () => {
    const agent = memoryAgent([{ ...local('old', 'old@x.org', 'old@x.org'), source: 'collected' }]);
    const book = new AddressBookService({ call: agent.call, collectRecipients: () => true });
    const cards = readVcards(
      'BEGIN:VCARD\nFN:Old Friend\nEMAIL:OLD@x.org\nCATEGORIES:Amis\nEND:VCARD\n' +
        'BEGIN:VCARD\nFN:No Mail\nTEL:0102\nEND:VCARD\n' +
        'BEGIN:VCARD\nFN:Third\nEMAIL:t@x.org\nCATEGORIES:amis\nEND:VCARD\n',
    );
    const bad = { ...cards[2]!, displayName: 'Bad Day', emails: [{ address: 'bad@x.org', label: null }], birthday: '2023-02-30' };
    const r = await book.importCards([cards[0]!, cards[1]!, bad, cards[2]!], 10);
    expect(r).toEqual({ imported: 2, skipped: 1, failed: [{ displayName: 'Bad Day', message: 'Anniversaire invalide : "2023-02-30".' }] });
    expect(agent.contacts.get('old')).toMatchObject({ displayName: 'Old Friend', source: 'local' });
    const groups = [...agent.groups.values()];
    expect(groups).toHaveLength(1);
    expect(groups[0]?.contactIds).toHaveLength(2);
  });

  it('queues changes in order and keeps going after a failed one', async () => {
    const agent = memoryAgent();
    const book = new AddressBookService({ call: agent.call, collectRecipients: () => true });
    const first = book.save(local('a', 'Ann', 'ann@x.org'));
    const failing = book.save(local('b', '', 'b@x.org'));
    const third = book.remember(['"Bob B" <bob@x.org>', 'ann@x.org', 'not an address']);
    await expect(failing).rejects.toThrow('Nom du contact requis.');
    await first;
    await third;
    expect((await book.list()).map((c) => [c.displayName, c.source])).toEqual([['Ann', 'local'], ['Bob B', 'collected']]);
    expect(await book.addSender('Bob <bob@x.org>')).toBe('created');
    expect(await book.addSender('ann@x.org')).toBe('already-exists');
    await expect(book.addSender('  ')).rejects.toThrow('Expéditeur sans adresse.');
  });

  it('suggests contacts, never asks a directory for short queries and spots a borrowed name', async () => {
    const agent = memoryAgent([local('a', 'Anne Marie', 'anne@x.org'), local('b', 'Jo Anne', 'jo@x.org')], {
      ok: true,
      entries: [{ dn: 'cn=z', displayName: 'Annick Z', emails: ['annick@corp.org'] }],
    });
    const book = new AddressBookService({ call: agent.call, collectRecipients: () => false, directories: async () => [{ id: 'd1', enabled: true }] });
    expect((await book.suggest('an', [])).map((s) => s.email)).toEqual(['anne@x.org', 'jo@x.org']);
    expect(agent.calls).not.toContain('directoryLdapSearch');
    expect((await book.suggest('ann', ['jo@x.org'])).map((s) => s.contactId)).toEqual(['a', 'ldap:d1:cn=z']);
    expect(await book.impersonatedContact('"Anne-Marie" <evil@bad.org>')).toEqual({ name: 'Anne Marie', address: 'anne@x.org' });
    expect(await book.impersonatedContact('Anne Marie <anne@x.org>')).toBeNull();
  });
});

describe('LDAP directory records', () => {
  it('fills defaults, chooses the TLS mode and refuses a bind without its secret', () => {
    expect(normaliseDirectory({ id: ' d ', host: ' ldap.example.org ', port: 389, maxResults: 1000, attributes: { email: ['MAIL', ''] } })).toMatchObject({
      id: 'd', name: 'ldap.example.org', port: 389, scope: 'sub', maxResults: 200, enabled: true,
      tls: { mode: 'starttls', minVersion: 'TLS1.2', rejectUnauthorized: true },
      attributes: { email: ['mail'], familyName: ['sn'] },
    });
    expect(normaliseDirectory({ id: 'd', host: 'h', port: 70000, tls: { mode: 'x', minVersion: 'TLS1.3', rejectUnauthorized: false } })?.tls).toEqual({
      mode: 'implicit-tls', minVersion: 'TLS1.3', rejectUnauthorized: true,
    });
    expect(normaliseDirectory({ id: 'd', host: 'h', bindDn: 'cn=admin' })).toBeNull();
    expect(normaliseDirectory({ host: 'h' })).toBeNull();
  });
});
