// The address book service: one object shared by the areas that read or change contacts.
// Lists are read once from the agent and kept; every change runs in one queue, in order, each
// step seeing what the previous one left, and a failed step does not stop the next.
import type { AgentCall } from '../agent/call';
import { isValidEmail, newContactId, normaliseName, parseAddressText, sameAddress, validateContact, validateGroup } from './model';
import type { ContactGroup, ContactRecord } from './model';
import type { ParsedCard } from './vcard';

export interface Suggestion {
  contactId: string;
  displayName: string;
  email: string;
  members?: string[];
}

export interface DirectoryRef {
  id: string;
  enabled: boolean;
}

export interface AddressBookOptions {
  call: AgentCall;
  collectRecipients: () => boolean;
  directories?: () => Promise<DirectoryRef[]>;
  now?: () => number;
}

export interface ImportOutcome {
  imported: number;
  skipped: number;
  // Cards refused by validation (such as an impossible birthday): the others are still stored.
  failed: { displayName: string; message: string }[];
}

const MAX_SUGGESTIONS = 8;
const DIRECTORY_CACHE_MS = 10000;
const DIRECTORY_CACHE_SIZE = 32;

export class AddressBookService {
  private contacts: ContactRecord[] | null = null;
  private groups: ContactGroup[] | null = null;
  private queue: Promise<unknown> = Promise.resolve();
  private readonly directoryCache = new Map<string, { at: number; entries: Suggestion[] }>();

  constructor(private readonly o: AddressBookOptions) {}

  private async loadContacts(): Promise<ContactRecord[]> {
    if (!this.contacts) {
      const list = await this.o.call('addressBookList', {});
      this.contacts = Array.isArray(list) ? (list as ContactRecord[]) : [];
    }
    return this.contacts;
  }

  private async loadGroups(): Promise<ContactGroup[]> {
    if (!this.groups) {
      const list = await this.o.call('addressBookGroupList', {});
      this.groups = Array.isArray(list) ? (list as ContactGroup[]) : [];
    }
    return this.groups;
  }

  private enqueue<T>(step: () => Promise<T>): Promise<T> {
    const run = this.queue.then(step, step);
    this.queue = run.catch(() => undefined);
    return run;
  }

  /** Drops the kept lists: the next read asks the agent again (at load, after a synchronisation). */
  // Queued, so that a change under way finishes on the lists it started with.
  forget(): Promise<void> {
    return this.enqueue(async () => {
      this.contacts = null;
      this.groups = null;
    });
  }

  async list(): Promise<ContactRecord[]> {
    return structuredClone(await this.loadContacts());
  }

  async listGroups(): Promise<ContactGroup[]> {
    return structuredClone(await this.loadGroups());
  }

  private async store(contact: ContactRecord): Promise<ContactRecord> {
    const list = await this.loadContacts();
    const c = validateContact(contact);
    if (c.carddavHref) c.carddavDirty = true;
    await this.o.call('addressBookSave', { contact: c });
    const i = list.findIndex((x) => x.id === c.id);
    if (i >= 0) list[i] = c;
    else list.push(c);
    return c;
  }

  save(contact: ContactRecord): Promise<ContactRecord> {
    return this.enqueue(() => this.store(contact));
  }

  private async storeGroup(group: ContactGroup): Promise<ContactGroup> {
    const list = await this.loadGroups();
    const g = validateGroup(group);
    await this.o.call('addressBookGroupSave', { group: g });
    const i = list.findIndex((x) => x.id === g.id);
    if (i >= 0) list[i] = g;
    else list.push(g);
    return g;
  }

  saveGroup(group: ContactGroup): Promise<ContactGroup> {
    return this.enqueue(() => this.storeGroup(group));
  }

  removeGroup(id: string): Promise<void> {
    return this.enqueue(async () => {
      const list = await this.loadGroups();
      await this.o.call('addressBookGroupDelete', { id });
      this.groups = list.filter((g) => g.id !== id);
    });
  }

  private async drop(ids: string[]): Promise<void> {
    const list = await this.loadContacts();
    const groups = await this.loadGroups();
    for (const id of ids) {
      await this.o.call('addressBookDelete', { id });
      this.contacts = (this.contacts ?? list).filter((c) => c.id !== id);
    }
    for (const g of groups) {
      if (g.contactIds.some((id) => ids.includes(id))) await this.storeGroup({ ...g, contactIds: g.contactIds.filter((id) => !ids.includes(id)) });
    }
  }

  remove(ids: string[]): Promise<void> {
    return this.enqueue(() => this.drop(ids));
  }

  async knows(address: string): Promise<boolean> {
    const list = await this.loadContacts().catch(() => []);
    return list.some((c) => c.emails.some((e) => sameAddress(e.address, address)));
  }

  remember(addressTexts: string[]): Promise<void> {
    return this.enqueue(async () => {
      if (!this.o.collectRecipients()) return;
      for (const text of addressTexts) {
        const parsed = parseAddressText(text);
        if (!parsed || !isValidEmail(parsed.address)) continue;
        const list = await this.loadContacts();
        if (list.some((c) => c.emails.some((e) => sameAddress(e.address, parsed.address)))) continue;
        await this.store({
          id: newContactId(),
          displayName: parsed.name ?? parsed.address,
          emails: [{ address: parsed.address.trim(), label: null }],
          phones: [],
          groupIds: [],
          source: 'collected',
        });
      }
    });
  }

  addSender(senderText: string): Promise<'created' | 'already-exists'> {
    return this.enqueue(async () => {
      const parsed = parseAddressText(senderText);
      if (!parsed || !isValidEmail(parsed.address)) throw new Error('Expéditeur sans adresse.');
      const list = await this.loadContacts();
      const holders = list.filter((c) => c.emails.some((e) => sameAddress(e.address, parsed.address)));
      if (holders.some((c) => c.source !== 'collected')) return 'already-exists';
      const collected = holders[0];
      const name = parsed.name ?? parsed.address;
      if (collected) {
        const keepName = !collected.emails.some((e) => sameAddress(e.address, collected.displayName));
        await this.store({ ...collected, source: 'local', displayName: keepName ? collected.displayName : name });
      } else {
        await this.store({ id: newContactId(), displayName: name, emails: [{ address: parsed.address, label: null }], phones: [], groupIds: [], source: 'local' });
      }
      return 'created';
    });
  }

  importCards(cards: ParsedCard[], maximum: number): Promise<ImportOutcome> {
    return this.enqueue(async () => {
      const outcome: ImportOutcome = { imported: 0, skipped: 0, failed: [] };
      for (const card of cards) {
        const list = await this.loadContacts();
        const addresses = [...new Set(card.emails.map((e) => e.address.trim()).filter(isValidEmail))];
        const holders = list.filter((c) => c.emails.some((e) => addresses.some((a) => sameAddress(a, e.address))));
        if (outcome.imported >= maximum || !addresses.length || holders.some((c) => c.source !== 'collected')) {
          outcome.skipped++;
          continue;
        }
        const { categories, uid: _uid, ...fields } = card;
        const record: ContactRecord = {
          ...fields,
          id: holders[0]?.id ?? newContactId(),
          displayName: card.displayName.trim() || (addresses[0] ?? ''),
          emails: addresses.map((a) => ({ address: a, label: card.emails.find((e) => e.address.trim() === a)?.label ?? null })),
          phones: card.phones.filter((p) => p.number.trim()),
          groupIds: [],
          source: 'local',
        };
        try {
          await this.store(record);
        } catch (e) {
          // One bad card must not silently end an import whose earlier cards are already stored.
          outcome.failed.push({ displayName: record.displayName, message: e instanceof Error ? e.message : String(e) });
          continue;
        }
        outcome.imported++;
        for (const other of holders.slice(1)) await this.drop([other.id]);
        for (const name of categories) {
          const groups = await this.loadGroups();
          const g = groups.find((x) => x.name.trim().toLowerCase() === name.trim().toLowerCase());
          if (g) {
            if (!g.contactIds.includes(record.id)) await this.storeGroup({ ...g, contactIds: [...g.contactIds, record.id] });
          } else await this.storeGroup({ id: `group_${newContactId().slice(8)}`, name: name.trim(), contactIds: [record.id] });
        }
      }
      return outcome;
    });
  }

  async impersonatedContact(senderText: string): Promise<{ name: string; address: string } | null> {
    const parsed = parseAddressText(senderText);
    if (!parsed?.name || parsed.name.includes('@')) return null;
    const wanted = normaliseName(parsed.name);
    if (wanted.split(' ').length < 2) return null;
    const list = await this.loadContacts().catch(() => []);
    if (list.some((c) => c.emails.some((e) => sameAddress(e.address, parsed.address)))) return null;
    const c = list.find((x) => x.emails.length && !x.displayName.includes('@') && normaliseName(x.displayName) === wanted);
    return c ? { name: c.displayName, address: c.emails[0]?.address ?? '' } : null;
  }

  private async directoryEntries(q: string): Promise<Suggestion[]> {
    const key = q.toLowerCase();
    const now = (this.o.now ?? Date.now)();
    const hit = this.directoryCache.get(key);
    if (hit && now - hit.at < DIRECTORY_CACHE_MS) return hit.entries;
    let directories: DirectoryRef[];
    try {
      directories = (await this.o.directories?.()) ?? [];
    } catch {
      return [];
    }
    const entries: Suggestion[] = [];
    for (const d of directories.filter((x) => x.enabled)) {
      try {
        const r = (await this.o.call('directoryLdapSearch', { directory: d, query: q })) as {
          ok?: boolean;
          entries?: { dn: string; displayName: string; emails: string[] }[];
        };
        for (const e of (r?.ok ? (r.entries ?? []) : []).slice(0, MAX_SUGGESTIONS)) {
          const email = e.emails?.[0];
          if (email) entries.push({ contactId: `ldap:${d.id}:${e.dn}`, displayName: e.displayName, email });
        }
      } catch {
        // A failing directory contributes nothing.
      }
    }
    this.directoryCache.set(key, { at: now, entries });
    while (this.directoryCache.size > DIRECTORY_CACHE_SIZE) this.directoryCache.delete(this.directoryCache.keys().next().value as string);
    return entries;
  }

  // Never fails outward: a failed lookup answers an empty list.
  async suggest(query: string, present: string[]): Promise<Suggestion[]> {
    try {
      const q = query.trim().toLowerCase();
      if (!q) return [];
      const isPresent = (a: string) => present.some((p) => sameAddress(p, a));
      const contacts = await this.loadContacts();
      const groups = await this.loadGroups();
      const byId = new Map(contacts.map((c) => [c.id, c]));
      const groupSuggestions: Suggestion[] = groups
        .filter((g) => g.name.toLowerCase().includes(q))
        .sort((a, b) => Number(!a.name.toLowerCase().startsWith(q)) - Number(!b.name.toLowerCase().startsWith(q)) || a.name.localeCompare(b.name))
        .map((g) => {
          const members = [...new Set(g.contactIds.map((id) => byId.get(id)?.emails[0]?.address).filter((a): a is string => !!a && !isPresent(a)))];
          return { contactId: g.id, displayName: g.name, email: members.join(', '), members };
        })
        .filter((s) => s.members.length)
        .slice(0, MAX_SUGGESTIONS);
      const ranked: { cls: number; s: Suggestion }[] = [];
      for (const c of contacts) {
        if (!c.emails.length) continue;
        const name = c.displayName.toLowerCase();
        const first = c.emails.find((e) => e.address.toLowerCase().startsWith(q));
        const second = c.emails.find((e) => e.address.toLowerCase().includes(q));
        let cls = 0;
        let email = c.emails[0]?.address ?? '';
        if (name.startsWith(q) || (c.nickname ?? '').toLowerCase().startsWith(q) || first) {
          cls = 1;
          if (first) email = first.address;
        } else if (name.includes(q) || second) {
          cls = 2;
          if (second) email = second.address;
        }
        if (cls) ranked.push({ cls, s: { contactId: c.id, displayName: c.displayName, email } });
      }
      ranked.sort((a, b) => a.cls - b.cls || a.s.displayName.localeCompare(b.s.displayName));
      const contactSuggestions = ranked
        .slice(0, MAX_SUGGESTIONS + present.length)
        .map((r) => r.s)
        .filter((s) => !isPresent(s.email));
      let directory: Suggestion[] = [];
      if (q.length >= 3) {
        const offered = contactSuggestions.map((s) => s.email);
        directory = (await this.directoryEntries(query.trim())).filter((s) => !isPresent(s.email) && !offered.some((a) => sameAddress(a, s.email)));
      }
      return [...groupSuggestions, ...contactSuggestions, ...directory].slice(0, MAX_SUGGESTIONS);
    } catch {
      return [];
    }
  }
}
