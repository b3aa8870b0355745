// Attachments and message actions of the fake agent: attachment bytes from fixture files, copies
// filed beside the seeded messages, rules and inbox focus overrides kept for the tests to read
// back (deposits: page-agent-folders.mjs; raw sends: page-agent-reading.mjs).
//
// Script members (under "page"): a message's `body.attachments[i].fixture`: a file (relative to
// tests/fake-agent/fixtures, or absolute) whose bytes `getAttachment` answers; a message's `raw`
// (Base64) is what `getRawMessage` answers (page-agent-compose.mjs). "savedRules": {accountId: [rule]}.
// Control method (not logged): fakeAttachmentsState {} -> {rules, focusOverrides}.
import { readFileSync } from 'node:fs';
import { dirname, isAbsolute, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), 'fixtures');

class Refusal extends Error {}

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)));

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
  const control = {
    fakeAttachmentsState: () => ({ rules: Object.fromEntries(rules), focusOverrides: clone(focusOverrides) }),
  };
  return { Refusal, handlers, control };
}
