// Attachments and message actions of the fake agent: attachment bytes from fixture files, copies
// filed beside the seeded messages, rules and inbox focus overrides kept for the tests to read
// back (deposits: page-agent-folders.mjs; raw sends: page-agent-reading.mjs).
//
// Script members (under "page"): a message's `body.attachments[i].fixture`: a file (relative to
// tests/fake-agent/fixtures, or absolute) whose bytes `getAttachment` answers; a message's `raw`
// (Base64) is what `getRawMessage` answers (page-agent-compose.mjs). "savedRules": {accountId: [rule]}.
// Control method (not logged): fakeAttachmentsState {} -> {rules, focusOverrides}.
// A deposited message shows the text and lists the attachments its bytes hold, with the flag and
// tags it was deposited with (`wrapDeposits`).
import { readFileSync } from 'node:fs';
import { dirname, isAbsolute, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), 'fixtures');

class Refusal extends Error {}

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

// A parameter of a header value (RFC 2231 sections and encoding included) as text; null when absent.
function parameter(value, name) {
  const sections = [];
  let extended = false;
  const re = /;\s*([^=;\s]+)\s*=\s*("(?:[^"\\]|\\.)*"|[^;]*)/g;
  for (let m = re.exec(value); m !== null; m = re.exec(value)) {
    const at = /^([^*]+)(?:\*(\d+))?(\*)?$/.exec(m[1].toLowerCase());
    if (!at || at[1] !== name) continue;
    const raw = m[2].trim().replace(/^"(.*)"$/s, '$1');
    extended ||= at[3] === '*';
    sections[Number(at[2] ?? 0)] = at[3] ? raw.replace(/^[^']*'[^']*'/, '') : raw;
  }
  if (sections.length === 0) return null;
  const joined = sections.join('');
  // Extended values are percent-encoded UTF-8; plain ones are the header's own bytes.
  const bytes = extended ? Buffer.from(joined.replace(/%([0-9a-f]{2})/gi, (_m, h) => String.fromCharCode(parseInt(h, 16))), 'latin1') : Buffer.from(joined, 'latin1');
  return bytes.toString('utf8');
}

// The leaf parts of a message as Latin-1 text: their header fields and their bodies.
function leafParts(text, out = [], depth = 0) {
  const end = text.search(/\r?\n\r?\n/);
  const head = (end < 0 ? text : text.slice(0, end)).replace(/\r?\n[ \t]+/g, ' ');
  const body = end < 0 ? '' : text.slice(end).replace(/^\r?\n\r?\n/, '');
  const fields = {};
  for (const line of head.split(/\r?\n/)) {
    const at = line.indexOf(':');
    if (at > 0) fields[line.slice(0, at).trim().toLowerCase()] ??= line.slice(at + 1).trim();
  }
  const type = fields['content-type'] ?? 'text/plain';
  const mime = type.split(';')[0].trim().toLowerCase();
  const boundary = mime.startsWith('multipart/') ? parameter(type, 'boundary') : null;
  if (boundary === null || depth > 20) {
    out.push({ fields, mime, body });
    return out;
  }
  const delimiter = `--${boundary}`;
  const chunks = body.split(new RegExp(`(?:^|\\r?\\n)${delimiter.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`));
  for (const chunk of chunks.slice(1)) {
    if (chunk.startsWith('--')) break;
    leafParts(chunk.replace(/^[ \t]*\r?\n/, ''), out, depth + 1);
  }
  return out;
}

const bytesOf = (part) => {
  const encoding = (part.fields['content-transfer-encoding'] ?? '').toLowerCase();
  if (encoding === 'base64') return Buffer.from(part.body.replace(/[^A-Za-z0-9+/=]/g, ''), 'base64');
  if (encoding === 'quoted-printable') return Buffer.from(part.body.replace(/=\r?\n/g, '').replace(/=([0-9A-F]{2})/gi, (_m, h) => String.fromCharCode(parseInt(h, 16))), 'latin1');
  return Buffer.from(part.body, 'latin1');
};

/** The first plain text part of a raw message (Base64) that is not an attachment, as UTF-8 text. */
export function textOfRaw(rawBase64) {
  const text = leafParts(Buffer.from(rawBase64, 'base64').toString('latin1')).find((p) => p.mime === 'text/plain' && !/^attachment\b/i.test(p.fields['content-disposition'] ?? ''));
  return text ? bytesOf(text).toString('utf8').replace(/\r\n/g, '\n') : '';
}

/**
 * The attachments of a raw message (Base64): the leaf parts that are not its text and not an
 * inline picture, numbered "0", "1", … in order, with their decoded bytes.
 */
export function attachmentsOfRaw(rawBase64) {
  const list = [];
  for (const part of leafParts(Buffer.from(rawBase64, 'base64').toString('latin1'))) {
    const disposition = part.fields['content-disposition'] ?? '';
    const attachment = /^attachment\b/i.test(disposition);
    if (!attachment && ((part.mime === 'text/plain' || part.mime === 'text/html') || part.fields['content-id'])) continue;
    const bytes = bytesOf(part);
    const name = parameter(disposition, 'filename') ?? parameter(part.fields['content-type'] ?? '', 'name') ?? '';
    list.push({ id: String(list.length), filename: name, mimeType: part.mime, size: bytes.length, dataBase64: bytes.toString('base64') });
  }
  return list;
}

/** The handlers over the page agent's messages (`findMessage`, `messagesOf`). */
export function attachmentsHandlers(seed, { findMessage, messagesOf }) {
  const rules = new Map(Object.entries(clone(seed.savedRules) ?? {}));
  const focusOverrides = [];
  let counter = 0;
  const handlers = {
    getAttachment: ({ accountId, messageId, attachmentId }) => {
      const a = (findMessage(accountId, messageId).body?.attachments ?? []).find((x) => x.id === attachmentId);
      if (!a) throw new Refusal(`pièce jointe introuvable : ${attachmentId}`);
      if (a.fixture) return { dataBase64: readFileSync(isAbsolute(a.fixture) ? a.fixture : join(FIXTURES, a.fixture)).toString('base64') };
      return { dataBase64: a.dataBase64 ?? Buffer.from('pièce jointe de test').toString('base64') };
    },
    copyMessage: ({ accountId, messageId, destFolder }) => {
      const copy = { ...clone(findMessage(accountId, messageId)), id: `copie-${++counter}`, folder: destFolder };
      messagesOf(accountId).push(copy);
    },
    setInboxFocusOverride: ({ accountId, sender, focus }) => (focusOverrides.push({ accountId, sender, focus }), { applied: true }),
    listRules: ({ accountId }) => clone(rules.get(accountId) ?? []),
    saveRule: ({ accountId, rule }) => {
      const list = (rules.get(accountId) ?? []).filter((r) => r.id !== rule?.id);
      rules.set(accountId, [...list, clone(rule)]);
    },
    removeRule: ({ accountId, ruleId }) => void rules.set(accountId, (rules.get(accountId) ?? []).filter((r) => r.id !== ruleId)),
  };
  // The deposit handler given (another area's) is wrapped so that each new copy lists its parts.
  const wrapDeposits = (all) => {
    const deposit = all.depositMessages;
    all.depositMessages = (params) => {
      const before = messagesOf(params.accountId).length;
      const answer = deposit(params);
      // The copies come in the order given; each keeps its flag and tags as the agent stores them.
      const given = (params.messages ?? []).filter((item) => typeof (item.dataBase64 ?? item.raw) === 'string');
      messagesOf(params.accountId).slice(before).forEach((m, i) => {
        if (typeof m.raw === 'string') m.body = { ...m.body, text: textOfRaw(m.raw), attachments: attachmentsOfRaw(m.raw) };
        m.flagged = given[i]?.flagged === true;
        if (Array.isArray(given[i]?.tags) && given[i].tags.length > 0) m.tags = [...given[i].tags];
      });
      return answer;
    };
  };
  const control = {
    fakeAttachmentsState: () => ({ rules: Object.fromEntries(rules), focusOverrides: clone(focusOverrides) }),
  };
  return { Refusal, handlers, control, wrapDeposits };
}
