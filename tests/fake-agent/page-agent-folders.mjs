// Folders and search of the fake agent: folder records with their rights and namespaces, the
// folder methods over the shared state (create, rename or move with "folder-transfer" events,
// delete, subscriptions, deposits, rules, compaction) and `searchMessages` answered by the page's
// own matcher, compiled from its TypeScript source as the catalogue is, so the fake agent and the
// page read criteria alike.
//
// Script members (under "page"): "folders" {accountId: [record, ...]} may carry `namespace`,
// `rights` and `bankTransfer`; "transfer": {steps, failWith} for moves between the mailbox and the
// online archive ("failWith" makes the move fail with that text); "rules" {accountId: count}.
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const MATCHER = resolve(here, '../../apps/host/ui/src/mail/search/matcher.ts');

export class Refusal extends Error {}

/** The page's matcher (compileCriteria, searchIn), or null when esbuild is absent. */
export function loadMatcher() {
  try {
    const require = createRequire(join(here, 'package.json'));
    const { buildSync } = require('esbuild');
    const out = buildSync({ entryPoints: [MATCHER], bundle: true, format: 'cjs', write: false, platform: 'node', logLevel: 'silent' });
    const module = { exports: {} };
    new Function('module', 'exports', out.outputFiles[0].text)(module, module.exports);
    return module.exports;
  } catch {
    return null;
  }
}

// Encoded words of a header (RFC 2047, "B" and "Q"), as a mail server's listing shows them decoded.
function decodeWords(value) {
  return value.replace(/=\?([^?]+)\?([bBqQ])\?([^?]*)\?=(\s+(?==\?))?/g, (_, charset, kind, text) => {
    const bytes = kind.toUpperCase() === 'B'
      ? Buffer.from(text, 'base64')
      : Buffer.from(text.replace(/_/g, ' ').replace(/=([0-9A-Fa-f]{2})/g, (_m, h) => String.fromCharCode(parseInt(h, 16))), 'latin1');
    try {
      return new TextDecoder(charset).decode(bytes);
    } catch {
      return bytes.toString('latin1');
    }
  });
}

function headersOf(raw) {
  const text = Buffer.from(raw, 'base64').toString('latin1');
  const end = text.search(/\r?\n\r?\n/);
  const head = (end < 0 ? text : text.slice(0, end)).replace(/\r?\n[ \t]+/g, ' ');
  const out = {};
  for (const line of head.split(/\r?\n/)) {
    const at = line.indexOf(':');
    if (at > 0) out[line.slice(0, at).trim().toLowerCase()] ??= decodeWords(line.slice(at + 1).trim());
  }
  return { headers: out, body: end < 0 ? '' : text.slice(end).trim() };
}

/**
 * The handlers over the page agent's state; `helpers` gives the folder list of an account (its
 * defaults made real on first change), the message list and the event writer.
 */
export function foldersHandlers(seed, { foldersOf, messagesOf, writeLine }, matcherLoader = loadMatcher) {
  let matcher;
  const theMatcher = () => (matcher === undefined ? (matcher = matcherLoader()) : matcher);
  let deposits = 0;
  return (state) => {
    const own = (accountId) => (state.folders[accountId] ??= foldersOf(accountId));
    const find = (accountId, path) => {
      const f = own(accountId).find((x) => x.path === path);
      if (!f) throw new Refusal(`Dossier introuvable : « ${path} »`);
      return f;
    };
    const record = (accountId, path, parentPath, extra = {}) => {
      const at = path.lastIndexOf('/');
      return { id: `${accountId}:${path}`, accountId, path, name: at < 0 ? path : path.slice(at + 1), delimiter: '/', parentPath, specialUse: null, subscribed: true, namespace: 'personal', rights: null, ...extra };
    };
    const under = (path, root) => path === root || path.startsWith(`${root}/`);
    const search = (accountId, criteria, limit) => {
      const m = theMatcher();
      if (!m) throw new Refusal('recherche indisponible : esbuild absent');
      const list = messagesOf(accountId);
      return m.searchIn(list, criteria ?? {}, typeof limit === 'number' ? { limit } : {}).map(({ body, raw, ...summary }) => summary);
    };
    return {
      listFolders: ({ accountId }) => own(accountId),
      createFolder: ({ accountId, name, parentPath }) => {
        if (typeof name !== 'string' || name === '' || /[/%*]/.test(name)) throw new Refusal('Nom de dossier refusé');
        const parent = parentPath ? find(accountId, parentPath) : null;
        const path = parent ? `${parent.path}/${name}` : name;
        if (own(accountId).some((f) => f.path.toLowerCase() === path.toLowerCase())) throw new Refusal('Le dossier existe déjà');
        own(accountId).push(record(accountId, path, parent ? parent.path : null, parent ? { namespace: parent.namespace } : {}));
        return { path };
      },
      renameFolder: ({ accountId, path, name, parentPath }) => {
        const f = find(accountId, path);
        const parent = parentPath ? find(accountId, parentPath) : null;
        const to = parent ? `${parent.path}/${name}` : name;
        if (under(to, path) && to !== path) throw new Refusal('Un dossier ne peut pas aller sous lui-même');
        const side = parent ? parent.namespace : 'personal';
        if (side !== f.namespace) {
          const steps = seed.transfer?.steps ?? 2;
          const moved = messagesOf(accountId).filter((m) => under(m.folder ?? '', path)).length;
          for (let i = 1; i <= steps; i++) {
            writeLine({ event: 'folder-transfer', payload: { accountId, progress: { done: Math.round((moved * i) / steps), total: moved } } });
          }
          if (seed.transfer?.failWith) throw new Refusal(seed.transfer.failWith);
        }
        for (const x of own(accountId)) {
          if (!under(x.path, path)) continue;
          const next = to + x.path.slice(path.length);
          const at = next.lastIndexOf('/');
          Object.assign(x, { id: `${accountId}:${next}`, path: next, name: at < 0 ? next : next.slice(at + 1), parentPath: at < 0 ? null : next.slice(0, at), namespace: side });
        }
        for (const m of messagesOf(accountId)) if (under(m.folder ?? '', path)) m.folder = to + m.folder.slice(path.length);
        return { path: to };
      },
      cancelFolderTransfer: () => null,
      deleteFolder: ({ accountId, path }) => {
        find(accountId, path);
        const trash = own(accountId).find((f) => f.specialUse === 'trash')?.path ?? 'Trash';
        for (const m of messagesOf(accountId)) if (under(m.folder ?? '', path)) m.folder = trash;
        state.folders[accountId] = own(accountId).filter((f) => !under(f.path, path));
      },
      setFolderSubscription: ({ accountId, path, subscribed }) => void (find(accountId, path).subscribed = subscribed !== false),
      depositMessages: ({ accountId, folder, messages }) => {
        find(accountId, folder);
        let deposited = 0;
        for (const item of messages ?? []) {
          const raw = item.dataBase64 ?? item.raw;
          if (typeof raw !== 'string') continue;
          const { headers, body } = headersOf(raw);
          deposits += 1;
          messagesOf(accountId).push({
            id: `depot-${deposits}`, folder, subject: headers.subject ?? '', from: headers.from ?? '', to: headers.to ? [headers.to] : [],
            date: new Date(Date.parse(headers.date ?? '') || Date.now()).toISOString(), seen: item.seen === true, messageId: headers['message-id'],
            raw, body: { text: body },
          });
          deposited += 1;
        }
        return { deposited, failed: (messages ?? []).length - deposited };
      },
      runRulesOnFolder: ({ accountId }) => ({ rules: seed.rules?.[accountId] ?? 0, changed: 0 }),
      compactFolders: ({ accountId }) => {
        const gone = messagesOf(accountId).filter((m) => m.deleted === true);
        state.messages[accountId] = messagesOf(accountId).filter((m) => m.deleted !== true);
        return { purged: gone.length, reclaimedBytes: gone.reduce((n, m) => n + (m.size ?? 0), 0), failed: 0 };
      },
      searchMessages: ({ accountId, criteria, limit }) => search(accountId, criteria, limit),
      searchFolderUnreadCounts: ({ accountId, searches }) => Object.fromEntries((searches ?? []).map((s) => [s.id, search(accountId, { ...s.criteria, unseenOnly: true }).length])),
    };
  };
}
