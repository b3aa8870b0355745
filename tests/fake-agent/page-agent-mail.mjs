// Generated mailboxes of the fake agent, so that a large inbox needs no committed file.
//
// Script member (under "page"): "mailbox": {accountId: {count, folder = "INBOX", seed = 1,
// from = now}}: that account's folder gets `count` message summaries made on the spot, newest
// first: conversations (replies name what they answer, with reply and forward prefixes),
// tags, sizes, read and flag states, and dates a few minutes apart written with mixed UTC offsets.

const SENDERS = [
  ['Dr Claire Marchand', 'claire.marchand@cabinet-marchand.fr'],
  ['Pr. Jean-Luc Dupont', 'jl.dupont@chu-exemple.fr'],
  ['Laboratoire Bio Val', 'resultats@biolab-val.fr'],
  ['Mme Sophie Lenoir', 'sophie.lenoir@exemple.fr'],
  ['', 'secretariat@clinique-du-parc.fr'],
  ['Informatique Médicale du Val', 'facturation@imv-exemple.fr'],
  ['LinkedIn', 'messages-noreply@linkedin.com'],
  ['Pharmacie Centrale', 'pharmacie.centrale@exemple.fr'],
  ['Dr Ahmed Benali', 'a.benali@maison-sante.fr'],
  ['Newsletter Santé', 'newsletter@infos-sante.fr'],
];
const TOPICS = [
  'Compte rendu de consultation', 'Résultats d’analyses', 'Planning des gardes', 'Facture n° 2026-%', 'Réunion de coordination',
  'Demande d’avis', 'Ordonnance à renouveler', 'Lettre de liaison', 'Formation continue', 'Mise à jour du logiciel',
];
const PREFIXES = ['Re: ', 'RE: ', 'TR : ', 'Fwd: ', 'Re[2]: '];
const OFFSETS = [0, 60, 120, -300, 330];
const TAGS = ['$label1', '$label2', '$label3', '$label4', '$label5', 'urgent'];

// A small seeded generator (mulberry32): the same seed gives the same mailbox.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pad = (n) => String(Math.abs(n)).padStart(2, '0');

/** The instant `ms` written as local time at `offset` minutes from UTC. */
function isoAt(ms, offset) {
  const local = new Date(ms + offset * 60_000).toISOString().slice(0, 19);
  return offset === 0 ? `${local}Z` : `${local}${offset < 0 ? '-' : '+'}${pad(Math.trunc(offset / 60))}:${pad(offset % 60)}`;
}

/** `count` summaries for one account's folder. */
export function generateMailbox(accountId, { count = 0, folder = 'INBOX', seed = 1, from } = {}) {
  const next = random(seed);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const start = typeof from === 'string' ? Date.parse(from) : Date.now();
  const out = [];
  for (let i = 0; i < count; i++) {
    const [name, address] = SENDERS[i % SENDERS.length];
    const at = start - i * 7 * 60_000 - Math.floor(next() * 60_000);
    const n = count - i;
    const topic = pick(TOPICS).replace('%', String(n).padStart(4, '0'));
    // About a third answer an older message still to be generated (higher index = older).
    const answers = i + 3 < count && next() < 0.33 ? i + 1 + Math.floor(next() * Math.min(40, count - i - 1)) : null;
    const tags = next() < 0.15 ? [pick(TAGS)] : [];
    const m = {
      id: `${accountId}-${n}`,
      uid: n,
      folder,
      messageId: `<gen-${n}@${accountId}.fake-agent.invalid>`,
      subject: answers === null ? topic : `${pick(PREFIXES)}${topic}`,
      from: name ? `${name} <${address}>` : address,
      to: ['dr.martin@cabinet.invalid'],
      ...(next() < 0.2 ? { cc: ['secretariat@cabinet.invalid'] } : {}),
      date: isoAt(at, pick(OFFSETS)),
      seen: next() > 0.2,
      flagged: next() < 0.05,
      hasAttachments: next() < 0.25,
      size: 1200 + Math.floor(next() * next() * 3_000_000),
      ...(tags.length ? { tags } : {}),
      snippet: `Message ${n} : ${topic.toLowerCase()}.`,
    };
    if (answers !== null) m.inReplyTo = `<gen-${count - answers}@${accountId}.fake-agent.invalid>`;
    if (m.flagged && next() < 0.5) m.flagDue = new Date(at + Math.floor(next() * 10) * 86_400_000).toISOString().slice(0, 10);
    out.push(m);
  }
  return out;
}

/** The generated messages of a script's "mailbox" member, by account. */
export function generatedMessages(spec) {
  const out = {};
  for (const [accountId, options] of Object.entries(spec ?? {})) out[accountId] = generateMailbox(accountId, options);
  return out;
}

// The mail screen's methods over the page agent's state: listings walked by `cursor` (the id of the
// last message of the previous page) or looked up by `messageId`, batch answers that refuse the ids
// of the script's "refuse" member ({accountId: [id, ...]}), copies, body prefetch,
// offline work, and "fakeNewMessage" {accountId, message}, which files a message and sends the
// "mail-change" event to the page's watches of that folder.
export function mailScreenHandlers(seed, { state, messagesOf, findMessage, summaryOf, foldersOf, applyFlags, writeLine }) {
  const refused = (accountId, id) => (seed.refuse?.[accountId] ?? []).includes(id);
  let copies = 0;
  const batch = (apply) => ({ accountId, messageIds }) => {
    const failed = [];
    for (const id of messageIds ?? []) {
      const m = messagesOf(accountId).find((x) => x.id === id);
      if (m && !refused(accountId, id)) apply(m);
      else failed.push(id);
    }
    return { failed };
  };
  return {
    listMessages: ({ accountId, folder, options = {} }) => {
      let list = messagesOf(accountId).filter((m) => m.folder === folder);
      if (typeof options.messageId === 'string') list = list.filter((m) => m.messageId === options.messageId);
      if (typeof options.cursor === 'string') {
        const at = list.findIndex((m) => m.id === options.cursor);
        list = at < 0 ? [] : list.slice(at + 1);
      }
      if (typeof options.limit === 'number') list = list.slice(0, options.limit);
      return list.map(summaryOf);
    },
    setMessagesFlags: ({ accountId, messageIds, flags }) => batch((m) => applyFlags(m, flags))({ accountId, messageIds }),
    moveMessages: ({ accountId, messageIds, destFolder }) => batch((m) => void (m.folder = destFolder))({ accountId, messageIds }),
    copyMessage: ({ accountId, messageId, destFolder }) => {
      const m = findMessage(accountId, messageId);
      messagesOf(accountId).push({ ...structuredClone(m), id: `${m.id}-copie-${++copies}`, folder: destFolder });
    },
    prefetchBodies: () => 0,
    syncOpenedFolder: () => null,
    setWorkOffline: () => null,
    clientFailure: () => null,
    fakeNewMessage: ({ accountId, message }) => {
      messagesOf(accountId).unshift({ folder: 'INBOX', ...message });
      for (const [subscriptionId, watch] of state.subscriptions) {
        if (watch.accountId === accountId && watch.folder === (message.folder ?? 'INBOX')) writeLine({ event: 'mail-change', payload: { subscriptionId, event: { kind: 'new' } } });
      }
      return true;
    },
  };
}
