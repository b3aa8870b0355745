// Contacts, groups, the CardDAV address book and LDAP directories of the fake agent. Contacts and
// groups are kept as the page saved them; CardDAV discovery, synchronisation and directory answers
// are scripted, faults included.
//
// Script members (under "page"):
//   "contacts":       [ContactRecord, ...]                      stored contacts
//   "contactGroups":  [ContactGroup, ...]                       stored groups
//   "carddavServers": {serverUrl: [{url, displayName}, ...]}     discovery answers (absent: refused)
//   "carddavSync":    {addressBookUrl: counts | "fail"}          sync answers (default all zero)
//   "carddavCards":   {addressBookUrl: [ContactRecord, ...]}     contacts the sync brings in
//   "ldapTests":      {host: {ok, reason}}                       directoryLdapTest answers (default ok)
//   "ldapEntries":    [{dn, displayName, emails}]                directoryLdapSearch matches
class Refusal extends Error {}

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));
const ZERO = { createdLocally: 0, updatedLocally: 0, deletedLocally: 0, deletedOnServer: 0, pushedToServer: 0, failed: 0, groups: { createdLocally: 0, updatedLocally: 0, deletedLocally: 0, pushedToServer: 0 } };

export function contactsHandlers(seed) {
  const contacts = clone(seed.contacts) ?? [];
  const groups = clone(seed.contactGroups) ?? [];
  const upsert = (list, item) => {
    const i = list.findIndex((x) => x.id === item.id);
    if (i >= 0) list[i] = item;
    else list.push(item);
  };
  const remove = (list, id) => {
    const i = list.findIndex((x) => x.id === id);
    if (i >= 0) list.splice(i, 1);
  };
  return {
    handlers: (state) => ({
      addressBookList: () => clone(contacts),
      addressBookSave: ({ contact }) => {
        if (typeof contact?.id !== 'string') throw new Refusal('contact sans identifiant');
        upsert(contacts, clone(contact));
      },
      addressBookDelete: ({ id }) => remove(contacts, id),
      addressBookGroupList: () => clone(groups),
      addressBookGroupSave: ({ group }) => {
        if (typeof group?.id !== 'string') throw new Refusal('groupe sans identifiant');
        upsert(groups, clone(group));
      },
      addressBookGroupDelete: ({ id }) => remove(groups, id),
      addressBookCardDavDiscover: ({ serverUrl, credentialsSecretRef }) => {
        if (!state.secrets.has(credentialsSecretRef)) throw new Refusal('identifiants inconnus');
        const found = seed.carddavServers?.[serverUrl];
        if (!found) throw new Refusal('aucun carnet');
        return clone(found);
      },
      addressBookCardDavSync: ({ addressBookUrl, credentialsSecretRef }) => {
        if (!state.secrets.has(credentialsSecretRef)) throw new Refusal('identifiants inconnus');
        const answer = seed.carddavSync?.[addressBookUrl];
        if (answer === 'fail') throw new Refusal('serveur injoignable');
        for (const c of seed.carddavCards?.[addressBookUrl] ?? []) upsert(contacts, clone(c));
        return { ...ZERO, ...clone(answer ?? {}) };
      },
      directoryLdapTest: ({ directory }) => clone(seed.ldapTests?.[directory?.host]) ?? { ok: true, reason: null },
      directoryLdapSearch: ({ query }) => {
        const q = String(query ?? '').toLowerCase();
        return { ok: true, entries: clone((seed.ldapEntries ?? []).filter((e) => e.displayName.toLowerCase().includes(q))) };
      },
    }),
  };
}
