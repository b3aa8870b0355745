// The page's side of the fake agent: seeded state (accounts, folders, messages, settings, secrets
// kept behind references, identity session) and answers to the page's agent methods in the forms
// the page reads. Methods the state does not cover answer the smallest value of the shape that
// the page's method catalogue gives. Every call is logged for the tests; secrets never are.
//
// Script members (under "page" in the fake agent's script; "page": false turns all this off):
//   "accounts":  [account record, ...]             what listAccountRecords answers
//   "folders":   {accountId: [folder record, ...]}  default: INBOX, Drafts, Sent, Archive, Junk, Trash
//   "messages":  {accountId: [summary, ...]}        each with its `folder`; `body` {text, html} optional
//   "settings":  the stored settings record          default {}
//   "secrets":   {ref: value}                        references already issued
//   "issuer":    the answer of tarnekInstallationIssuer (default {"etat": "refuse"})
//   "session":   the stored identity session (default null)
//   "offline":   [accountId, ...]                    addAccount answers {online: false}
//   "pending":   {accountId: [pending action, ...]}
//   "firstSync": {accountId: status}
//   "quota":     {accountId: quota record}
//   "once":      {method: [rule, ...]}               one rule per call, in order, before the state
//                                                    answers (rules as in the script's "methods")
//   "callLog":   path of a file that gets one JSON line per call
//   "drafts", "templates", "tasks": see page-agent-compose.mjs
//   "releaseFeed", "offlineCache", "betaStatus": see page-agent-settings.mjs
//   "mailbox":   {accountId: {count, ...}}          a generated folder: see page-agent-mail.mjs
//   "calendars", "calendarEvents", "caldav…", "freeBusy", "published": see page-agent-calendar.mjs
//   "credentials", "discovery", "oauth", "vacation", ...: see page-agent-accounts.mjs
//   "contacts", "contactGroups", "carddav…", "ldap…": see page-agent-contacts.mjs
//   "taskLists", "taskItems", "taskServers", "taskEtags": see page-agent-tasks.mjs
//   "crValidation": see page-agent-health.mjs
//   a message's "full", "meetings", "similar": see page-agent-reading.mjs
//   "notebooks", "noteItems": see page-agent-notes.mjs
//   "feeds", "feedEntries", "feedSources", "opmlImport": see page-agent-feeds.mjs
//
// To try the program by hand: QUILLANE_AGENT_ENTRY=tests/fake-agent/fake-agent.mjs
// FAKE_AGENT_SCRIPT=tests/fake-agent/seeds/cabinet.json (one account, two messages).
//
// Control methods (not logged): fakeCallLog {clear} -> the calls so far [{method, params}];
// fakeState {} -> the state; fakeSeed {member: value, ...} replaces state members;
// fakeEmit {event, payload} writes that event line; {events: [{event, payload}, …]} writes them
// all at once (events that must reach the page together, whatever the load).
import { appendFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { accountsHandlers } from './page-agent-accounts.mjs';
import { composeHandlers, mailHandlers } from './page-agent-compose.mjs';
import { settingsHandlers } from './page-agent-settings.mjs';
import { generatedMessages, mailScreenHandlers } from './page-agent-mail.mjs';
import { calendarHandlers } from './page-agent-calendar.mjs';
import { contactsHandlers } from './page-agent-contacts.mjs';
import { foldersHandlers, Refusal as FolderRefusal } from './page-agent-folders.mjs';
import { attachmentsHandlers } from './page-agent-attachments.mjs';
import { tasksHandlers } from './page-agent-tasks.mjs';
import { healthHandlers } from './page-agent-health.mjs';
import { readingHandlers } from './page-agent-reading.mjs';
import { notesHandlers } from './page-agent-notes.mjs';
import { feedsHandlers } from './page-agent-feeds.mjs';
import { applyFollowUpFlags } from './page-agent-actions.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const CATALOGUE = resolve(here, '../../apps/host/ui/src/agent/catalogue/index.ts');

/**
 * The page's method catalogue, compiled from its TypeScript source (synchronously, so answers keep
 * their order); null when esbuild is absent.
 */
export function loadCatalogue() {
  try {
    const require = createRequire(join(here, 'package.json'));
    const { buildSync } = require('esbuild');
    const out = buildSync({ entryPoints: [CATALOGUE], bundle: true, format: 'cjs', write: false, platform: 'node', logLevel: 'silent' });
    const module = { exports: {} };
    new Function('module', 'exports', out.outputFiles[0].text)(module, module.exports);
    return module.exports;
  } catch {
    return null;
  }
}

const DEFAULT_FOLDERS = [
  ['INBOX', 'inbox'],
  ['Drafts', 'drafts'],
  ['Sent', 'sent'],
  ['Archive', 'archive'],
  ['Junk', 'junk'],
  ['Trash', 'trash'],
];

function folderRecords(accountId) {
  return DEFAULT_FOLDERS.map(([path, specialUse]) => ({
    id: `${accountId}:${path}`,
    accountId,
    path,
    name: path,
    delimiter: '/',
    parentPath: null,
    specialUse,
    subscribed: true,
  }));
}

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

class Refusal extends Error {}

export function createPageAgent(seed, writeLine, catalogueLoader = loadCatalogue) {
  let catalogue;
  const theCatalogue = () => (catalogue === undefined ? (catalogue = catalogueLoader()) : catalogue);
  const state = {
    accounts: clone(seed.accounts) ?? [],
    folders: clone(seed.folders) ?? {},
    messages: { ...(clone(seed.messages) ?? {}), ...generatedMessages(seed.mailbox) },
    settings: clone(seed.settings) ?? {},
    secrets: new Map(Object.entries(seed.secrets ?? {})),
    issuer: seed.issuer === undefined ? { etat: 'refuse' } : clone(seed.issuer),
    session: clone(seed.session) ?? null,
    offline: new Set(seed.offline ?? []),
    pending: clone(seed.pending) ?? {},
    firstSync: clone(seed.firstSync) ?? {},
    quota: clone(seed.quota) ?? {},
    once: clone(seed.once) ?? {},
    connected: new Set(),
    subscriptions: new Map(),
  };
  const calls = [];
  let secretCounter = 0;
  let subscriptionCounter = 0;

  const foldersOf = (accountId) => state.folders[accountId] ?? folderRecords(accountId);
  const messagesOf = (accountId) => (state.messages[accountId] ??= []);
  const findMessage = (accountId, id) => {
    const m = messagesOf(accountId).find((x) => x.id === id);
    if (!m) throw new Refusal(`message introuvable : ${id}`);
    return m;
  };
  const known = (accountId) => state.accounts.some((r) => r?.account?.id === accountId);
  const summaryOf = ({ body, full, ...summary }) => summary;

  function applyFlags(m, flags = {}) {
    if (typeof flags.seen === 'boolean') m.seen = flags.seen;
    if (typeof flags.flagged === 'boolean') m.flagged = flags.flagged;
    if (flags.tags && typeof flags.tags === 'object') {
      let tags = m.tags ?? [];
      for (const [k, on] of Object.entries(flags.tags)) {
        tags = tags.filter((t) => t.toLowerCase() !== k.toLowerCase());
        if (on) tags.push(k);
      }
      m.tags = tags;
    }
    applyFollowUpFlags(m, flags);
  }

  // Drafts, templates and scheduled tasks: their own file.
  const compose = composeHandlers(seed);
  const settingsArea = settingsHandlers(seed);
  const calendar = calendarHandlers(seed);
  const accounts = accountsHandlers(seed, {
    issue: (value) => {
      const ref = `fake-secret-${++secretCounter}`;
      state.secrets.set(ref, value);
      return ref;
    },
    value: (ref) => state.secrets.get(ref),
  });
  const contactsArea = contactsHandlers(seed);
  const health = healthHandlers(seed);

  let attachmentsArea;
  const handlers = {
    ...compose.handlers,
    ...settingsArea.handlers,
    ...accounts.handlers,
    ...calendar.handlers(state),
    ...contactsArea.handlers(state),
    ...tasksHandlers(seed).handlers,
    ...health.handlers,
    ...notesHandlers(seed).handlers,
    ...feedsHandlers(seed).handlers,
    // Settings, accounts and secrets.
    getSettings: () => state.settings,
    saveSettings: ({ settings }) => void (state.settings = clone(settings) ?? {}),
    listAccountRecords: () => [...state.accounts].sort((a, b) => (a.order ?? 0) - (b.order ?? 0)),
    saveAccountRecord: ({ record }) => {
      const id = record?.account?.id;
      if (typeof id !== 'string') throw new Refusal('enregistrement de compte sans identifiant');
      const i = state.accounts.findIndex((r) => r.account.id === id);
      const kept = i >= 0 && !('rules' in record) && 'rules' in state.accounts[i] ? { rules: state.accounts[i].rules } : {};
      const next = { ...clone(record), ...kept };
      if (i >= 0) state.accounts[i] = next;
      else state.accounts.push(next);
    },
    removeAccountRecord: ({ accountId }) => void (state.accounts = state.accounts.filter((r) => r.account.id !== accountId)),
    setSecret: ({ value }) => {
      if (typeof value !== 'string') throw new Refusal('secret absent');
      const ref = `fake-secret-${++secretCounter}`;
      state.secrets.set(ref, value);
      return { ref };
    },
    deleteSecret: ({ ref }) => void state.secrets.delete(ref),
    addAccount: ({ accountId }) => {
      state.connected.add(accountId);
      return { online: !state.offline.has(accountId) };
    },
    removeAccount: ({ accountId }) => void state.connected.delete(accountId),

    // Application sign-in.
    tarnekInstallationIssuer: () => state.issuer,
    loadTarnekSession: () => state.session,
    saveTarnekSession: ({ session }) => void (state.session = clone(session) ?? null),
    clearTarnekSession: () => void (state.session = null),

    // Mail.
    listFolders: ({ accountId }) => foldersOf(accountId),
    listMessages: ({ accountId, folder, options = {} }) => {
      const list = messagesOf(accountId).filter((m) => m.folder === folder).map(summaryOf);
      return typeof options.limit === 'number' ? list.slice(0, options.limit) : list;
    },
    folderUnreadCounts: ({ accountId }) => {
      const counts = {};
      for (const f of foldersOf(accountId)) counts[f.path] = 0;
      for (const m of messagesOf(accountId)) if (m.seen === false) counts[m.folder] = (counts[m.folder] ?? 0) + 1;
      return counts;
    },
    getMessage: ({ accountId, messageId }) => {
      const { body, ...summary } = findMessage(accountId, messageId);
      return { ...summary, text: body?.text ?? '', html: body?.html, attachments: body?.attachments ?? [] };
    },
    setMessageFlags: ({ accountId, messageId, flags }) => void applyFlags(findMessage(accountId, messageId), flags),
    setMessagesFlags: ({ accountId, messageIds, flags }) => {
      const failed = [];
      for (const id of messageIds ?? []) {
        const m = messagesOf(accountId).find((x) => x.id === id);
        if (m) applyFlags(m, flags);
        else failed.push(id);
      }
      return { failed };
    },
    deleteMessage: ({ accountId, messageId }) =>
      void (state.messages[accountId] = messagesOf(accountId).filter((m) => m.id !== messageId)),
    moveMessage: ({ accountId, messageId, destFolder }) => void (findMessage(accountId, messageId).folder = destFolder),
    moveMessages: ({ accountId, messageIds, destFolder }) => {
      const failed = [];
      for (const id of messageIds ?? []) {
        const m = messagesOf(accountId).find((x) => x.id === id);
        if (m) m.folder = destFolder;
        else failed.push(id);
      }
      return { failed };
    },
    markFolderRead: ({ accountId, folder }) => {
      for (const m of messagesOf(accountId)) if (m.folder === folder) m.seen = true;
    },
    subscribe: ({ accountId, folder }) => {
      const subscriptionId = `sub-${++subscriptionCounter}`;
      state.subscriptions.set(subscriptionId, { accountId, folder });
      return { subscriptionId };
    },
    unsubscribe: ({ subscriptionId }) => void state.subscriptions.delete(subscriptionId),
    checkMail: ({ accountId }) => ({ online: !state.offline.has(accountId) }),
    mailboxQuota: ({ accountId }) => state.quota[accountId] ?? { storage: { usedBytes: 0, limitBytes: 0 } },
    listPendingActions: ({ accountId }) => state.pending[accountId] ?? [],
    retryPendingActions: () => null,
    discardPendingAction: ({ accountId, actionId }) =>
      void (state.pending[accountId] = (state.pending[accountId] ?? []).filter((a) => a.id !== actionId)),
    firstSyncStatuses: () => state.firstSync,
    ...mailHandlers({ findMessage, messagesOf }),
    ...mailScreenHandlers(seed, { state, messagesOf, findMessage, summaryOf, foldersOf, applyFlags, writeLine }),
    ...foldersHandlers(seed, { foldersOf, messagesOf, writeLine })(state),
    ...readingHandlers(seed, { findMessage, messagesOf, state }),
    ...(attachmentsArea = attachmentsHandlers(seed, { findMessage, messagesOf })).handlers,
  };
  attachmentsArea.wrapDeposits(handlers);

  const control = {
    ...attachmentsArea.control,
    ...accounts.control,
    fakeCallLog: ({ clear } = {}) => {
      const copy = clone(calls);
      if (clear) calls.length = 0;
      return copy;
    },
    fakeState: () => ({
      ...state,
      secrets: [...state.secrets.keys()],
      offline: [...state.offline],
      connected: [...state.connected],
      subscriptions: Object.fromEntries(state.subscriptions),
      probes: settingsArea.state.probes,
    }),
    fakeSeed: (patch = {}) => {
      for (const [k, v] of Object.entries(patch)) {
        if (k === 'offline') state.offline = new Set(v);
        else if (k === 'secrets') state.secrets = new Map(Object.entries(v));
        else if (k in state) state[k] = clone(v);
      }
      return true;
    },
    fakeEmit: ({ event, payload, events }) => {
      for (const e of events ?? [{ event, payload }]) writeLine({ event: e.event, payload: e.payload ?? {} });
      return true;
    },
  };

  function redact(method, params) {
    if (method === 'setSecret' && params && typeof params === 'object') return { ...params, value: '[secret]' };
    return params;
  }

  return {
    /** True for the methods answered here: the state's, the control ones and the catalogue's. */
    handles(method) {
      return method in handlers || method in control || Boolean(theCatalogue()?.isAgentMethod(method));
    },
    /** Logs a page call (control methods excepted) before any rule of the script applies. */
    record(method, params) {
      if (method in control) return;
      const entry = { method, params: redact(method, clone(params) ?? null) };
      calls.push(entry);
      if (seed.callLog) {
        try {
          appendFileSync(seed.callLog, JSON.stringify(entry) + '\n');
        } catch {
          // The log file is a convenience; the in-memory log stays complete.
        }
      }
    },
    /** The next one-shot rule for a method, or undefined. */
    takeOnce(method) {
      const queue = state.once[method];
      return Array.isArray(queue) && queue.length > 0 ? queue.shift() : undefined;
    },
    /** Answers {result} or {error: {message}}. */
    answer(method, params) {
      const p = params && typeof params === 'object' ? params : {};
      try {
        if (method in control) return { result: control[method](p) ?? null };
        if (method in handlers) return { result: handlers[method](p) ?? null };
        const c = theCatalogue();
        const shape = c?.AGENT_METHODS[method]?.answer;
        return { result: shape ? c.sample(shape) : null };
      } catch (e) {
        const refused = e instanceof Refusal || e instanceof compose.Refusal || e instanceof calendar.Refusal || e instanceof settingsArea.Refusal || e instanceof accounts.Refusal || e instanceof health.Refusal || e instanceof FolderRefusal || e instanceof attachmentsArea.Refusal;
        return { error: { message: refused ? e.message : `erreur du faux agent : ${e?.message ?? e}` } };
      }
    },
  };
}
