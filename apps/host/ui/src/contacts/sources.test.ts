import { describe, expect, it } from 'vitest';
import type { AgentCall } from '../agent/call';
import type { ElementRef, EventRef } from '../core/contract';
import { createContactsController } from './contacts-controller';
import { AddressBookService } from './service';
import { createContactSources } from './sources';

const noEvent: EventRef = { target: null, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault: () => undefined };
const form = (values: Record<string, string>): ElementRef => ({ getAttribute: (n) => values[n] ?? null, closest: () => null, getFormFieldValue: (n) => values[n], toggleAttribute: () => false });

function harness(answers: Record<string, (params: Record<string, unknown>) => unknown> = {}, heldElsewhere: (ref: string) => boolean = () => false) {
  const calls: { method: string; params: Record<string, unknown> }[] = [];
  const call: AgentCall = async (method, params) => {
    calls.push({ method, params });
    const answer = answers[method];
    if (answer) return answer(params);
    return method.endsWith('List') ? [] : null;
  };
  const secrets = new Map<string, string>();
  let n = 0;
  const store = {
    setSecret: async (v: string) => {
      const ref = `ref-${++n}`;
      secrets.set(ref, v);
      return ref;
    },
    deleteSecret: async (ref: string) => void secrets.delete(ref),
    getSecret: async () => '',
  };
  let group: Record<string, unknown> = {};
  const controller = createContactsController({ service: new AddressBookService({ call, collectRecipients: () => false }), readGroup: () => undefined, writeGroup: async () => undefined, locale: () => 'fr' });
  const sources = createContactSources({ controller, call, secrets: store, readGroup: () => group, writeGroup: async (p) => void (group = { ...group, ...p }), heldElsewhere, now: () => 1000 });
  return { controller, sources, calls, secrets, group: () => group };
}

describe('directories', () => {
  it('stores StartTLS with an empty port as 389, the bind password behind a reference only', async () => {
    const h = harness();
    await h.sources.actions['ldapDirectory']!(form({ name: '', host: 'ldap.chu.invalid', port: '', encryption: 'starttls', baseDn: 'ou=people,dc=chu', bindDn: 'cn=lecteur', password: 'secret du lecteur' }), noEvent);
    const [stored] = h.group()['directories'] as Record<string, unknown>[];
    expect(stored).toMatchObject({ name: 'ldap.chu.invalid', host: 'ldap.chu.invalid', port: 389, scope: 'sub', maxResults: 25, enabled: true, tls: { mode: 'starttls' }, passwordSecretRef: 'ref-1' });
    expect(String(stored!['id'])).toMatch(/^ldap_/);
    expect(JSON.stringify(h.group())).not.toContain('secret du lecteur');
    expect(h.secrets.get('ref-1')).toBe('secret du lecteur');
    expect(h.controller.getModel().directories.form).toBeNull();
  });

  it.each([
    [{ host: '' }],
    [{ host: 'ldap.invalid', port: '70000' }],
    [{ host: 'ldap.invalid', bindDn: 'cn=x', password: '' }],
  ])('refuses %j and stores nothing', async (values) => {
    const h = harness();
    h.sources.actions['contacts.directory.add']!(form({}), noEvent);
    await h.sources.actions['ldapDirectory']!(form(values), noEvent);
    expect(h.controller.getModel().directories.form).toEqual({ invalid: true });
    expect(h.group()['directories']).toBeUndefined();
    expect(h.secrets.size).toBe(0);
  });

  it.each([
    [{ ok: true }, null],
    [{ ok: false, reason: 'auth-failed' }, 'auth-failed'],
    [{ ok: false, reason: 'insecure' }, 'insecure'],
    [{ ok: false, reason: 'whatever' }, 'failed'],
    ['throw', 'failed'],
  ] as const)('a test answered %j shows %j', async (answer, reason) => {
    const h = harness({ directoryLdapTest: () => {
      if (answer === 'throw') throw new Error('down');
      return answer;
    } });
    await h.sources.actions['ldapDirectory']!(form({ host: 'ldap.invalid' }), noEvent);
    const id = h.controller.getModel().directories.directories[0]!.id;
    await h.sources.actions['contacts.directory.test']!(form({ 'data-directory-id': id }), noEvent);
    expect(h.controller.getModel().directories.test).toEqual({ id, reason });
  });

  it('removing a directory forgets its password', async () => {
    const h = harness();
    await h.sources.actions['ldapDirectory']!(form({ host: 'ldap.invalid', bindDn: 'cn=x', password: 'p' }), noEvent);
    const id = h.controller.getModel().directories.directories[0]!.id;
    await h.sources.actions['contacts.directory.remove']!(form({ 'data-directory-id': id }), noEvent);
    expect(h.group()['directories']).toEqual([]);
    expect(h.secrets.size).toBe(0);
  });
});

describe('CardDAV', () => {
  const books = { addressBookCardDavDiscover: () => [{ url: 'https://dav.invalid/ab/', displayName: 'Cabinet' }], addressBookCardDavSync: () => ({ createdLocally: 2, groups: { createdLocally: 1 } }) };

  it('discovers, chooses, synchronises and shows the counts; forgetting keeps a reference the calendar holds', async () => {
    const h = harness(books, (ref) => ref === 'ref-1');
    h.sources.actions['contacts.carddav.connect']!(form({}), noEvent);
    await h.sources.actions['carddavServer']!(form({ serverUrl: 'https://dav.invalid/', username: 'moi', password: 'pw' }), noEvent);
    expect(h.controller.getModel().carddav.found).toEqual([{ url: 'https://dav.invalid/ab/', displayName: 'Cabinet' }]);
    await h.sources.actions['contacts.carddav.choose']!(form({ 'data-carddav-url': 'https://dav.invalid/ab/' }), noEvent);
    const m = h.controller.getModel().carddav;
    expect(m.account).toMatchObject({ addressBookUrl: 'https://dav.invalid/ab/', credentialsSecretRef: 'ref-1', lastSyncAt: 1000 });
    expect(m.outcome).toMatchObject({ created: 2, groups: { created: 1, updated: 0 } });
    expect(h.secrets.get('ref-1')).toBe(JSON.stringify({ username: 'moi', password: 'pw' }));
    await h.sources.actions['contacts.carddav.forget']!(form({}), noEvent);
    expect(h.group()['carddav']).toBeUndefined();
    expect(h.secrets.has('ref-1')).toBe(true);
  });

  it('a refused discovery shows its error and forgets the pending credentials', async () => {
    const h = harness({ addressBookCardDavDiscover: () => [] });
    await h.sources.actions['carddavServer']!(form({ serverUrl: 'https://dav.invalid/', username: 'moi', password: 'pw' }), noEvent);
    expect(h.controller.getModel().carddav.error).toBe('discover');
    expect(h.secrets.size).toBe(0);
  });

  it('a second discovery drops the first one\'s credentials, and cancelling the form the second\'s', async () => {
    const h = harness(books);
    const server = form({ serverUrl: 'https://dav.invalid/', username: 'moi', password: 'pw' });
    await h.sources.actions['carddavServer']!(server, noEvent);
    await h.sources.actions['carddavServer']!(server, noEvent);
    expect([...h.secrets.keys()]).toEqual(['ref-2']);
    expect(h.sources.holdsSecret('ref-2')).toBe(true);
    await h.sources.actions['contacts.carddav.cancel']!(form({}), noEvent);
    expect(h.secrets.size).toBe(0);
    expect(h.controller.getModel().carddav.form).toBeNull();
  });

  it('connectServer answers already, none or connected', async () => {
    expect(await harness({ addressBookCardDavDiscover: () => [] }).sources.connectServer('https://dav.invalid/', 'r')).toBe('none');
    const h = harness(books);
    expect(await h.sources.connectServer('https://dav.invalid/', 'shared')).toBe('connected');
    expect(await h.sources.connectServer('https://dav.invalid/', 'shared')).toBe('already');
  });
});
