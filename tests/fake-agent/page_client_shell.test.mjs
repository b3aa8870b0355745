// The page's agent client inside the real quillane-desktop with the fake agent: settings written
// through the queue, account records, secret references, agent events through the bridge, mail
// calls, and the shell's "agent stopped" text read as its code.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { startDesktop } from '../e2e/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
let desktop;
let session;

async function probe(step) {
  const r = await session.executeAsync(`return await window.__pageClientProbe[arguments[0]]();`, step);
  if ('err' in r) throw new Error(r.err);
  return r.ok;
}

before(async () => {
  const bundle = await build({ entryPoints: [join(here, 'page-client-probe.mjs')], bundle: true, format: 'iife', write: false, logLevel: 'silent' });
  const script = JSON.parse(readFileSync(join(here, 'seeds/cabinet.json'), 'utf8'));
  desktop = await startDesktop();
  session = await desktop.session(process.env.QUILLANE_DESKTOP, {
    env: {
      QUILLANE_AGENT_ENTRY: process.env.QUILLANE_FAKE_AGENT,
      QUILLANE_NODE_BIN: process.execPath,
      FAKE_AGENT_SCRIPT_JSON: JSON.stringify(script),
    },
  });
  // The page's own frame reads the accounts first; the probe's rules are armed once it has.
  await session.waitFor('return document.querySelector("[data-role=message-list]") !== null;', 'the frame on the account');
  // The first reload finds the list empty once: no account may be lost to it.
  const once = { listAccountRecords: [{ result: script.page.accounts }, { result: [] }] };
  const armed = await session.invoke('agent_call', { method: 'fakeSeed', params: { once } });
  assert.deepEqual(armed, { ok: true });
  await session.execute(bundle.outputFiles[0].text + '; return null;');
});

after(async () => {
  if (desktop) await desktop.cleanup();
});

test('the client finds the agent and writes settings through it', async () => {
  assert.equal((await session.execute('return window.__pageClientProbe.hasAgent();')), true);
  assert.deepEqual(await probe('settings'), { locale: 'fr', theme: 'dark', storedTheme: 'dark', crValidation: true });
});

test('account records survive a momentarily empty list; typed secrets come back as references', async () => {
  assert.deepEqual(await probe('accounts'), { before: ['account_cabinet'], reload: { added: [], removed: [] }, ref: 'fake-secret-1' });
});

test('agent events reach the mail transport through the bridge', async () => {
  assert.deepEqual(await probe('events'), [['account_cabinet', false], ['pairing', 0]]);
});

test('mail calls go to the agent', async () => {
  assert.deepEqual(await probe('inbox'), {
    folders: ['INBOX', 'Drafts', 'Sent', 'Archive', 'Junk', 'Trash'],
    subjects: ["Résultats d'analyses de Mme Durand", 'Planning des gardes de janvier'],
  });
});

test("the shell's text for a stopped agent carries the code AgentStopped", async () => {
  const stopped = await probe('stopped');
  assert.equal(stopped?.code, 'AgentStopped');
  assert.match(stopped.message, /^agent local arrêté/);
});
