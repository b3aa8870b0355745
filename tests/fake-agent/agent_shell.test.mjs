// The agent bridge inside the real quillane-desktop, with the fake agent: error replies reach the
// page as rejection texts, the agent's standard error reaches the diagnostic log redacted, and
// closing the window stops an agent that ignores the end of its input, with its whole group.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDesktop } from '../e2e/harness.mjs';

const BINARY = process.env.QUILLANE_DESKTOP;

let desktop;
let session;

// Results as an agent may write them, byte for byte: the page must get the values JSON.parse gives.
const RESULTS = {
  accents: '{"sujet":"Résultats d\'analyses — Hôpital 🏥","de":"Zoë Lefèvre","vide":""}',
  echappes: '"ligne\\u00e9\\n\\t\\"cité\\" \\\\ \\/ \\u2028 \\ud83d\\ude00 \\u0000"',
  nombres: '[18446744073709551615,18446744073709551616,123456789012345678901234567890,-9007199254740993,1e300,0.1,-0,2.5E-3]',
  imbriques: '[[[[1,[2,[3,[]]]]]],{"a":[{"b":[null,true,false,{}]}]}]',
  espaces: ' { "a" : [ 1 , 2 ] ,\t"b" : "c" } ',
  doublon: '{"a":1,"a":2}',
  rien: 'null',
};

// Gone, or a zombie left to whoever inherited it.
function dead(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) === 'Z';
  } catch {
    return true;
  }
}

async function until(check, what, limitMs = 20000) {
  const end = Date.now() + limitMs;
  while (Date.now() < end) {
    if (await check()) return;
    await sleep(100);
  }
  throw new Error(`${what} did not happen`);
}

before(async () => {
  desktop = await startDesktop();
  const script = {
    onEof: 'ignore',
    methods: {
      refus: { error: { message: 'boîte introuvable' } },
      muet: { error: null },
      ...Object.fromEntries(Object.entries(RESULTS).map(([name, text]) => [name, { text }])),
    },
  };
  session = await desktop.session(BINARY, {
    env: {
      QUILLANE_AGENT_ENTRY: process.env.QUILLANE_FAKE_AGENT,
      QUILLANE_NODE_BIN: process.execPath,
      FAKE_AGENT_SCRIPT_JSON: JSON.stringify(script),
    },
  });
  await session.waitFor('return document.readyState === "complete";', 'entry page');
});

after(async () => {
  if (desktop) await desktop.cleanup();
});

test('agent errors reach the page as their texts', async () => {
  assert.deepEqual(await session.invoke('agent_call', { method: 'refus', params: {} }), { err: 'boîte introuvable' });
  assert.deepEqual(await session.invoke('agent_call', { method: 'muet', params: null }), {
    err: "erreur de l'agent local",
  });
  const echo = await session.invoke('agent_call', { method: 'echo', params: { b: [{ d: 1, c: 2 }], a: 'é' } });
  // The page's own boot also calls the agent, so only the line's form is fixed, not its id.
  assert.match(echo.ok?.line ?? '', /^\{"id":\d+,"method":"echo","params":\{"a":"é","b":\[\{"c":2,"d":1\}\]\}\}$/);
});

test('results reach the page value for value, whatever their text', async () => {
  for (const [method, text] of Object.entries(RESULTS)) {
    const same = await session.executeAsync(`
      const got = await window.__QUILLANE__.invoke('agent_call', { method: arguments[0], params: {} });
      return JSON.stringify(got) === JSON.stringify(JSON.parse(arguments[1]));`, method, text);
    assert.deepEqual(same, { ok: true }, method);
  }
  // A big answer both ways: 5 MiB of French text sent, then echoed back inside the result.
  const big = await session.executeAsync(`
    const body = 'Compte rendu : « élève », cœur, 10 µg — '.repeat(Math.ceil((5 << 20) / 44));
    const got = await window.__QUILLANE__.invoke('agent_call', { method: 'echo', params: { body } });
    return got.params.body === body && JSON.parse(got.line).params.body === body;`);
  assert.deepEqual(big, { ok: true });
});

test("the agent's standard error is in the diagnostic log, redacted", async () => {
  const text = 'connexion à imaps://jean@mail.exemple.fr:993/INBOX?x=1 pour marie.curie@exemple.fr';
  assert.deepEqual(await session.invoke('agent_call', { method: 'stderr', params: { text } }), { ok: true });
  let log = '';
  await until(async () => {
    log = (await session.invoke('read_diagnostic_log', {})).ok ?? '';
    return log.includes('connexion à');
  }, 'the pumped line');
  assert.match(log, /Z \[coque\] démarrage : construction à \d+ ms, greffons à \d+ ms, agent lancé à \d+ ms/);
  assert.match(log, /Z connexion à imaps:\/\/<hôte>\/INBOX\?<…> pour <adresse>\n/);
  assert.ok(!log.includes('exemple.fr'), log);
});

test('closing the window stops the agent and kills its group', async () => {
  const env = await session.invoke('agent_call', { method: 'env', params: null });
  const agentPid = env.ok.pid;
  assert.match(env.ok.dataDir, /eu\.quillane\.desktop\/agent$/);
  const child = await session.invoke('agent_call', { method: 'spawnChild', params: null });
  const childPid = child.ok.pid;
  assert.ok(!dead(agentPid) && !dead(childPid));
  await session.execute('window.__QUILLANE__.window.close(); return null;').catch(() => null);
  await until(() => dead(agentPid) && dead(childPid), 'the agent and its child ending');
});
