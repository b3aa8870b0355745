// Drafts, templates and scheduled tasks of the fake agent: stored as the page sends them (their
// attachments stay Base64, as a real agent keeps them) and listed in the order they were saved.
//
// Script members (under "page"): "drafts", "templates", "tasks": [record, ...] already stored;
// "contacts", "groups": the address book lists. Mail methods that composition reads and sends
// through (mailHandlers) serve what the seeded messages carry: `replyTo`, `listPost`, `cc`,
// `body.html`, `body.attachments[i].dataBase64` and `raw` (Base64 of the whole message).
// One-shot failures or delays (a refused send, a slow directory, a slow draft save or slow mail
// tips) go through "once".
// "sizeLimits": {accountId: bytes} what smtpSizeLimit answers (null for the others);
// "mailTips": {address: tip} merged into each recipient's answer of recipientMailTips (every
// recipient gets {address, mailboxFull: false} at least). The check switches are the seeded
// settings' `security` group.

class Refusal extends Error {}

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

function keyed(list) {
  const map = new Map();
  for (const r of list ?? []) if (typeof r?.id === 'string') map.set(r.id, clone(r));
  return map;
}

function store(map, what) {
  return {
    list: () => [...map.values()].map(clone),
    save: (record) => {
      if (typeof record?.id !== 'string') throw new Refusal(`${what} sans identifiant`);
      map.set(record.id, clone(record));
    },
    remove: ({ id }) => void map.delete(id),
  };
}

/** The handlers of the compose methods over their own seeded state. */
export function composeHandlers(seed) {
  const drafts = store(keyed(seed.drafts), 'brouillon');
  const templates = store(keyed(seed.templates), 'modèle');
  const taskMap = keyed(seed.tasks);
  const tasks = store(taskMap, 'tâche');
  return {
    Refusal,
    handlers: {
      draftList: drafts.list,
      draftSave: ({ draft }) => drafts.save(draft),
      draftRemove: drafts.remove,
      templateList: templates.list,
      templateSave: ({ template }) => templates.save(template),
      templateRemove: templates.remove,
      productivitySchedule: ({ task }) => tasks.save(task),
      productivityList: tasks.list,
      productivityGet: ({ id }) => clone(taskMap.get(id)) ?? null,
      productivityCancel: tasks.remove,
      smtpSizeLimit: ({ accountId }) => seed.sizeLimits?.[accountId] ?? null,
      recipientMailTips: ({ recipients }) =>
        (Array.isArray(recipients) ? recipients : []).map((address) => ({ address, mailboxFull: false, ...clone(seed.mailTips?.[String(address).toLowerCase()]) })),
      addressBookList: () => clone(seed.contacts ?? []),
      addressBookGroupList: () => clone(seed.groups ?? []),
      directoryLdapSearch: ({ query }) => {
        const q = String(query ?? '').toLowerCase();
        const entries = (seed.directory ?? []).filter((e) => `${e.displayName} ${(e.emails ?? []).join(' ')}`.toLowerCase().includes(q));
        return { ok: true, entries: clone(entries) };
      },
    },
  };
}

const b64 = (text) => Buffer.from(text, 'utf8').toString('base64');

/**
 * The mail methods of composition over the page agent's messages: attachments and raw messages
 * from their seeded bytes, and sent messages filed in Sent with their sender as the page gave it.
 */
export function mailHandlers({ findMessage, messagesOf }) {
  let sent = 0;
  return {
    getAttachment: ({ accountId, messageId, attachmentId }) => {
      const a = (findMessage(accountId, messageId).body?.attachments ?? []).find((x) => x.id === attachmentId);
      if (!a) throw new Refusal(`pièce jointe introuvable : ${attachmentId}`);
      return { dataBase64: a.dataBase64 ?? b64('pièce jointe de test') };
    },
    getRawMessage: ({ accountId, messageId }) => {
      const m = findMessage(accountId, messageId);
      return { dataBase64: m.raw ?? b64(`From: ${m.from}\r\nSubject: ${m.subject}\r\n\r\n${m.body?.text ?? ''}\r\n`) };
    },
    sendMessage: ({ accountId, message }) => {
      const messageId = `<compose-${++sent}@fake-agent.invalid>`;
      const from = message?.from && typeof message.from === 'object' ? message.from.address : String(message?.from ?? '');
      messagesOf(accountId).push({
        id: `sent-${sent}`,
        folder: 'Sent',
        messageId,
        subject: String(message?.subject ?? ''),
        from: String(from ?? ''),
        to: Array.isArray(message?.to) ? message.to : [],
        date: new Date().toISOString(),
        seen: true,
      });
      return { messageId };
    },
  };
}
