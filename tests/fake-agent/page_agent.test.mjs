// The fake agent's page methods, through its real process and protocol: answers in the forms the
// page's catalogue gives, state kept between calls, one-shot faults, events, and the call log.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { loadCatalogue } from './page-agent.mjs';

const here = dirname(fileURLToPath(import.meta.url));

function startAgent(script) {
  const child = spawn(process.execPath, [join(here, 'fake-agent.mjs')], {
    env: { ...process.env, FAKE_AGENT_SCRIPT_JSON: JSON.stringify(script) },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const replies = new Map();
  const events = [];
  let nextId = 1;
  let rest = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    rest += chunk;
    let nl;
    while ((nl = rest.indexOf('\n')) >= 0) {
      const line = JSON.parse(rest.slice(0, nl));
      rest = rest.slice(nl + 1);
      if (typeof line.id === 'number') replies.get(line.id)?.(line);
      else events.push(line);
    }
  });
  return {
    events,
    call(method, params = {}) {
      const id = nextId++;
      return new Promise((resolve) => {
        replies.set(id, resolve);
        child.stdin.write(JSON.stringify({ id, method, params }) + '\n');
      });
    },
    stop() {
      child.stdin.end();
      return new Promise((r) => child.once('exit', r));
    },
  };
}

const catalogue = loadCatalogue();
const ACCOUNT = {
  account: { id: 'account_1', type: 'imap', displayName: 'Cabinet', email: 'dr@cabinet.invalid' },
  identity: { color: '#3b6fd6' },
  includeInUnifiedInbox: true,
  specialFolderOverrides: {},
  order: 0,
  rules: [{ id: 'r1' }],
};

test('every catalogue method gets an answer of the form the page reads', async () => {
  assert.ok(catalogue, 'the catalogue compiles');
  const messages = {
    account_1: [{ id: 'm1', folder: 'INBOX', subject: 'Bonjour', from: 'a@b.invalid', to: ['dr@cabinet.invalid'], date: '2026-12-18T08:00:00Z', seen: false, body: { text: 'Corps' } }],
  };
  const agent = startAgent({ page: { accounts: [ACCOUNT], messages } });
  try {
    for (const [method, { params, answer }] of Object.entries(catalogue.AGENT_METHODS)) {
      const p = { ...catalogue.sample(params), accountId: 'account_1', messageId: 'm1', folder: 'INBOX' };
      const reply = await agent.call(method, p);
      if ('error' in reply) {
        // Only the state-backed methods may refuse, and only with a text.
        assert.equal(typeof reply.error.message, 'string', method);
        continue;
      }
      assert.equal(catalogue.mismatch(answer, reply.result), null, `${method}: ${JSON.stringify(reply.result)}`);
    }
  } finally {
    await agent.stop();
  }
});

test('state between calls: account records keep their rules, secrets are references, flags stick', async () => {
  const agent = startAgent({ page: { accounts: [ACCOUNT], messages: { account_1: [{ id: 'm1', folder: 'INBOX', subject: 's', from: 'f', to: [], date: 'd', seen: false }] } } });
  try {
    const { rules, ...withoutRules } = ACCOUNT;
    await agent.call('saveAccountRecord', { record: { ...withoutRules, identity: { color: '#3d9a57' } } });
    const [stored] = (await agent.call('listAccountRecords')).result;
    assert.deepEqual(stored.rules, rules);
    assert.equal(stored.identity.color, '#3d9a57');

    const { result } = await agent.call('setSecret', { value: 'mot de passe très secret' });
    assert.match(result.ref, /^fake-secret-\d+$/);

    assert.deepEqual((await agent.call('folderUnreadCounts', { accountId: 'account_1' })).result.INBOX, 1);
    await agent.call('setMessageFlags', { accountId: 'account_1', messageId: 'm1', flags: { seen: true } });
    assert.deepEqual((await agent.call('folderUnreadCounts', { accountId: 'account_1' })).result.INBOX, 0);
    assert.deepEqual((await agent.call('getSettings')).result, {});
    await agent.call('saveSettings', { settings: { appearance: { theme: 'dark' } } });
    assert.deepEqual((await agent.call('getSettings')).result, { appearance: { theme: 'dark' } });

    const log = (await agent.call('fakeCallLog')).result;
    assert.deepEqual(
      log.map((c) => c.method),
      ['saveAccountRecord', 'listAccountRecords', 'setSecret', 'folderUnreadCounts', 'setMessageFlags', 'folderUnreadCounts', 'getSettings', 'saveSettings', 'getSettings'],
    );
    assert.equal(log[2].params.value, '[secret]');
    assert.ok(!JSON.stringify(log).includes('très secret'));
  } finally {
    await agent.stop();
  }
});

test('one-shot rules, delays, events and the echo of unknown names', async () => {
  const agent = startAgent({
    page: {
      accounts: [ACCOUNT],
      once: { listAccountRecords: [{ result: [] }, { error: { message: 'agent occupé' } }], getSettings: [{ delayMs: 50 }] },
    },
  });
  try {
    assert.deepEqual((await agent.call('listAccountRecords')).result, []);
    assert.deepEqual((await agent.call('listAccountRecords')).error, { message: 'agent occupé' });
    assert.equal((await agent.call('listAccountRecords')).result.length, 1);
    assert.deepEqual((await agent.call('getSettings')).result, {});
    assert.deepEqual((await agent.call('tarnekInstallationIssuer')).result, { etat: 'refuse' });

    await agent.call('fakeEmit', { event: 'accounts-changed', payload: {} });
    assert.deepEqual(agent.events, [{ event: 'accounts-changed', payload: {} }]);

    assert.deepEqual((await agent.call('pasUneMethode', { a: 1 })).result.params, { a: 1 });
    await agent.call('fakeSeed', { accounts: [] });
    assert.deepEqual((await agent.call('listAccountRecords')).result, []);
  } finally {
    await agent.stop();
  }
});

test('the seed for trying the program by hand loads from a script file', async () => {
  const { readFileSync } = await import('node:fs');
  const agent = startAgent(JSON.parse(readFileSync(join(here, 'seeds/cabinet.json'), 'utf8')));
  try {
    const [record] = (await agent.call('listAccountRecords')).result;
    assert.equal(record.account.id, 'account_cabinet');
    assert.equal((await agent.call('addAccount', { accountId: 'account_cabinet' })).result.online, true);
    const inbox = (await agent.call('listMessages', { accountId: 'account_cabinet', folder: 'INBOX', options: {} })).result;
    assert.deepEqual(inbox.map((m) => [m.id, 'body' in m]), [['m-1', false], ['m-2', false]]);
    assert.match((await agent.call('getMessage', { accountId: 'account_cabinet', messageId: 'm-1' })).result.text, /bilan sanguin/);
  } finally {
    await agent.stop();
  }
});
