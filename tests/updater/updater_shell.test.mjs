// The updater in the real program (its test build: the test's update origin and authority, the
// build's test key), marked as an AppImage, against a loopback HTTPS update server, with the fake
// agent answering the three update methods. Packages are stub scripts signed by Debian's minisign.
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readFileSync, renameSync, writeFileSync, chmodSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDesktop, tempDir, waitForBusNameGone } from '../e2e/harness.mjs';

const BINARY = process.env.QUILLANE_DESKTOP_TEST;
const KEY = process.env.UPDATE_TEST_KEY;
const SERVER = process.env.UPDATE_SERVER;
const MARK = process.env.MARK_PACKAGE_KIND;
const ID = 'eu.quillane.desktop';

let desktop;
let work;
let server;
let origin;
let routes = {};
const programs = {};
const open = [];  // sessions of the running test, closed after it whatever its outcome

function route(path, rule) {
  routes[path] = rule;
  writeFileSync(join(work, 'routes.json.new'), JSON.stringify(routes));
  renameSync(join(work, 'routes.json.new'), join(work, 'routes.json'));
}

function requests() {
  const file = join(work, 'requests.log');
  if (!existsSync(file)) return [];
  return readFileSync(file, 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l).path);
}

// A stub program standing for a release: it writes its process id and arguments, then ends.
function stub(version) {
  return `#!/bin/sh\necho "${version} $$ $*" > "${join(work, 'stub-ran')}"\n`;
}

// Publishes `version` under `path` with its package signed by the test key.
function publish(version, path = '/desktop/latest.json', extra = []) {
  const file = join(work, `paquet-${version}`);
  writeFileSync(file, stub(version));
  execFileSync('minisign', ['-S', '-s', KEY, '-m', file, '-x', `${file}.minisig`, ...extra], { stdio: 'ignore' });
  route(`/p/${version}`, { file });
  route(path, {
    body: JSON.stringify({
      version: `v${version}`,
      notes: `Notes ${version}`,
      pub_date: '2026-12-19T08:00:00Z',
      platforms: {
        'linux-x86_64-appimage': {
          url: `${origin}/p/${version}`,
          signature: readFileSync(`${file}.minisig`).toString('base64'),
        },
      },
    }),
  });
}

const dataDir = () => join(desktop.env.XDG_DATA_HOME, ID);
const health = () => JSON.parse(readFileSync(join(dataDir(), 'update-health.json'), 'utf8'));
const logText = () => {
  const file = join(dataDir(), 'logs', 'agent.log');
  return existsSync(file) ? readFileSync(file, 'utf8') : '';
};
const appimage = () => join(work, 'Quillane.AppImage');

function env(agent = {}, extra = {}) {
  return {
    QUILLANE_AGENT_ENTRY: process.env.QUILLANE_FAKE_AGENT,
    QUILLANE_NODE_BIN: process.execPath,
    FAKE_AGENT_SCRIPT_JSON: JSON.stringify({
      methods: { updateCheckEveryMs: { result: 3600000 }, updateShouldInstall: { result: false }, ...agent },
      page: { callLog: join(work, 'calls.log') },
    }),
    QUILLANE_TEST_UPDATE_ORIGIN: origin,
    QUILLANE_TEST_UPDATE_CA: join(work, 'ca.pem'),
    APPIMAGE: appimage(),
    no_proxy: '127.0.0.1',
    ...extra,
  };
}

async function start(kind, agent, extra) {
  await waitForBusNameGone(ID);
  const session = await desktop.session(programs[kind], { env: env(agent, extra) });
  open.push(session);
  await session.waitFor('return document.readyState === "complete";', 'entry page');
  await session.execute(`
    window.__seen = [];
    for (const e of ['quillane://update-downloading', 'quillane://update-ready', 'quillane://update-error',
                     'quillane://update-rollback-started']) {
      window.__QUILLANE__.listen(e, (m) => window.__seen.push([m.event, m.payload]));
    }`);
  return session;
}

// The shell's process id: the fake agent's parent.
async function shellPid(session) {
  const r = await session.invoke('agent_call', { method: 'env', params: null });
  const stat = readFileSync(`/proc/${r.ok.pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
}

// Until `pid` has ended (or is a zombie waiting for its parent).
async function waitGone(pid, limitMs = 40000) {
  const running = () => {
    try {
      return !readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z ');
    } catch {
      return false;
    }
  };
  const end = Date.now() + limitMs;
  while (running()) {
    if (Date.now() > end) throw new Error(`process ${pid} still running`);
    await sleep(100);
  }
}

// A file the update server's "hold" rule waits for: open() lets the held answer go.
function gate(name) {
  const path = join(work, `gate-${name}`);
  return { path, open: () => writeFileSync(path, '') };
}

async function until(fn, what, limitMs = 40000) {
  const end = Date.now() + limitMs;
  for (;;) {
    const v = fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await sleep(200);
  }
}

before(async () => {
  desktop = await startDesktop();
  work = tempDir('quillane-updater-');
  const ssl = (args) => spawnSync('openssl', args, { cwd: work, stdio: 'ignore' });
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes'];
  ssl(['req', '-x509', ...ec, '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=essai',
       '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign']);
  ssl(['req', ...ec, '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=127.0.0.1']);
  writeFileSync(join(work, 'server.ext'), 'subjectAltName=IP:127.0.0.1\n');
  ssl(['x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial', '-days', '2',
       '-out', 'server.pem', '-extfile', 'server.ext']);
  route('/desktop/latest.json', { status: 204 });
  server = spawn('/usr/bin/python3', [SERVER, join(work, 'routes.json'), join(work, 'requests.log'),
                                      join(work, 'server.pem'), join(work, 'server.key')], { stdio: ['ignore', 'pipe', 'inherit'] });
  origin = await new Promise((resolve) => server.stdout.once('data', (d) => resolve(`https://127.0.0.1:${String(d).trim()}`)));
  // Copies of the one test build, each marked as packaging would.
  for (const kind of ['appimage', 'deb', 'rpm']) {
    mkdirSync(join(work, kind));
    programs[kind] = join(work, kind, 'quillane-desktop');
    copyFileSync(BINARY, programs[kind]);
    chmodSync(programs[kind], 0o755);
    execFileSync('/usr/bin/python3', [MARK, programs[kind], kind]);
  }
  writeFileSync(appimage(), '#!/bin/sh\nexit 0\n');
  chmodSync(appimage(), 0o755);
});

afterEach(async () => {
  for (const s of open.splice(0)) await s.close();
});

after(async () => {
  server?.kill('SIGKILL');
  if (desktop) await desktop.cleanup();
});

test('a manual check sends its events in order, and the first cycle writes its line after 30 s', async () => {
  publish('0.1.300');
  const launched = Math.floor(Date.now() / 1000) * 1000;
  const session = await start('appimage');
  const r = await session.invoke('check_update_now', {});
  assert.deepEqual(r, { ok: { status: 'ready', version: '0.1.300' } });
  assert.deepEqual(await session.execute('return window.__seen;'), [
    ['quillane://update-downloading', '0.1.300'],
    ['quillane://update-ready', { notes: 'Notes 0.1.300', version: '0.1.300' }],
  ]);
  assert.deepEqual(await session.invoke('pending_update_version', {}), { ok: '0.1.300' });
  // Pending: answered without asking the server again.
  const asked = requests().length;
  assert.deepEqual(await session.invoke('check_update_now', {}), { ok: { status: 'ready', version: '0.1.300' } });
  assert.equal(requests().length, asked);
  assert.deepEqual(await session.invoke('update_managed_by', {}), { ok: null });
  assert.equal(health().boot_attempts, 1);

  const line = await until(() => logText().match(/recherche prévue (\S+) faite (\S+) \(retard (-?\d+) s\) — (.*) ; prochaine dans (\d+) s \((.*)\)/), 'first cycle', 45000);
  // Planned 30 s after the task started, which was after the launch.
  assert.ok(Date.parse(line[1]) >= launched + 30000, `${line[1]} planned 30 s after ${new Date(launched).toISOString()}`);
  assert.equal(line[4], '0.1.300 trouvée, déjà téléchargée et en attente — pas de nouveau téléchargement');
  assert.equal(line[5], '3600');
  assert.equal(line[6], 'agent');
  const calls = readFileSync(join(work, 'calls.log'), 'utf8');
  assert.match(calls, /\{"method":"updateCheckEveryMs","params":\{"currentVersion":"0\.1\.205"\}\}/);
  await session.close();
});

test('restart_now replaces the file at APPIMAGE and runs it in the same process', async () => {
  publish('0.1.301');
  const session = await start('appimage');
  assert.deepEqual(await session.invoke('check_update_now', {}), { ok: { status: 'ready', version: '0.1.301' } });
  const pid = await shellPid(session);
  // The program restarts under the script's feet: its answer may never come.
  await session.executeAsync('window.__QUILLANE__.invoke("restart_now"); return null;').catch(() => {});
  const ran = await until(() => existsSync(join(work, 'stub-ran')) && readFileSync(join(work, 'stub-ran'), 'utf8'), 'stub');
  // A restart by exec keeps the process id: the stub ran as the shell's own process.
  assert.equal(ran.split(' ')[1], String(pid));
  assert.match(ran, /^0\.1\.301 /);
  assert.equal(readFileSync(appimage(), 'utf8'), stub('0.1.301'));
  assert.match(logText(), /0\.1\.301 : installation demandée \(redémarrer maintenant\), écriture et lancement de l'installeur/);
  await session.close();
});

test('closing the window with an update pending asks the agent; refusals are counted', async () => {
  const cases = [
    ['refuses', { updateMayInstallAtExit: { result: false } }, 'refused', 'refusée par l\'agent (arrêtée, révoquée ou hors palier dans le flux signé)'],
    ['answers 1', { updateMayInstallAtExit: { result: 1 } }, 'malformed', 'réponse de l\'agent hors forme'],
    ['hangs', { updateMayInstallAtExit: { silent: true } }, 'unreachable', 'agent injoignable (délai dépassé)'],
    ['is dead', {}, 'unreachable', 'agent injoignable (agent local arrêté)'],
  ];
  let n = health().exit_refusals?.consecutive ?? 0;
  for (const [what, agent, cause, text] of cases) {
    publish('0.1.310');
    const session = await start('appimage', agent);
    assert.deepEqual(await session.invoke('check_update_now', {}), { ok: { status: 'ready', version: '0.1.310' } }, what);
    const pid = await shellPid(session);
    if (what === 'is dead') await session.executeAsync('window.__QUILLANE__.invoke("agent_call", {method: "exit", params: {code: 0}}).catch(() => {}); return null;');
    const closedAt = Date.now();
    await session.executeAsync('window.__QUILLANE__.window.close(); return null;').catch(() => {});
    await waitGone(pid);
    if (what === 'hangs') assert.ok(Date.now() - closedAt >= 14000, what);
    n += 1;
    const r = health().exit_refusals;
    assert.equal(r.consecutive, n, what);
    assert.equal(r.version, '0.1.310', what);
    assert.equal(r.cause, cause, what);
    assert.equal(r.alert, n >= 3, what);
    const alert = n >= 3 ? ` — ALERTE : ${n} fermetures de suite sans installer` : '';
    assert.ok(logText().includes(`[coque] mise à jour : 0.1.310 NON installée à la fermeture — ${text}${alert}\n`), what);
    await session.close();
  }
  // The agent's yes: installed at exit, the record's refusals unchanged.
  publish('0.1.311');
  const session = await start('appimage', { updateMayInstallAtExit: { result: true } });
  assert.deepEqual(await session.invoke('check_update_now', {}), { ok: { status: 'ready', version: '0.1.311' } });
  // The member order as the page sees it (WebDriver's own transfer does not keep it).
  const refusals = await session.executeAsync(`
    const r = await window.__QUILLANE__.invoke('update_exit_refusals', {});
    return { consecutive: r.consecutive, keys: Object.keys(r) };`);
  assert.deepEqual(refusals.ok, { consecutive: n, keys: ['consecutive', 'version', 'cause', 'at', 'alert'] });
  const pid = await shellPid(session);
  await session.executeAsync('window.__QUILLANE__.window.close(); return null;').catch(() => {});
  await waitGone(pid);
  assert.equal(readFileSync(appimage(), 'utf8'), stub('0.1.311'));
  assert.equal(health().exit_refusals.consecutive, n);
  const calls = readFileSync(join(work, 'calls.log'), 'utf8');
  assert.match(calls, /\{"method":"updateMayInstallAtExit","params":\{"currentVersion":"0\.1\.205","version":"0\.1\.311"\}\}/);
  await session.close();
});

test('four launches that never confirm roll back to the fallback release', async () => {
  // Launches killed before the page confirms them (3 s after it loads).
  const record = join(dataDir(), 'update-health.json');
  writeFileSync(record, JSON.stringify({ installed_version: '0.1.205', confirmed_healthy: false, boot_attempts: 0 }));
  for (let attempt = 1; attempt <= 3; attempt += 1) {
    await waitForBusNameGone(ID);
    const p = spawn(programs.appimage, [], { env: { ...process.env, ...desktop.env, ...env() }, stdio: 'ignore' });
    const exited = new Promise((r) => p.once('exit', r));
    try {
      // The record is rewritten in place: a read may catch it empty.
      await until(() => { try { return health().boot_attempts === attempt; } catch { return false; } }, `launch ${attempt}`);
    } finally {
      p.kill('SIGKILL');
      await exited;
    }
  }
  // The fourth: the fallback channel answers 204, once the page listens.
  const listening = gate('listening');
  route('/desktop/previous.json', { status: 204, hold: listening.path });
  let session = await start('appimage');
  listening.open();
  await session.waitFor('return window.__seen.length > 0;', 'rollback failure');
  assert.deepEqual(await session.execute('return window.__seen;'), [
    ['quillane://update-error', 'Aucune version de repli publiée sur le canal de secours (previous.json).'],
  ]);
  assert.equal(health().boot_attempts, 4);
  await session.close();

  // The fifth: the fallback names an older release, which is installed before a restart.
  writeFileSync(record, JSON.stringify({ ...health(), confirmed_healthy: false }));
  publish('0.1.204', '/desktop/previous.json');
  const listeningAgain = gate('listening-again');
  route('/desktop/previous.json', { ...routes['/desktop/previous.json'], hold: listeningAgain.path });
  // The package waits too, until the page has been read: the restart follows its install.
  const read = gate('read');
  route('/p/0.1.204', { ...routes['/p/0.1.204'], hold: read.path });
  writeFileSync(join(work, 'stub-ran'), '');
  session = await start('appimage');
  listeningAgain.open();
  await session.waitFor('return window.__seen.length > 0;', 'rollback start');
  assert.deepEqual((await session.execute('return window.__seen;'))[0], ['quillane://update-rollback-started', '0.1.204']);
  read.open();
  const ran = await until(() => readFileSync(join(work, 'stub-ran'), 'utf8'), 'restart into the fallback');
  assert.match(ran, /^0\.1\.204 /);
  assert.deepEqual(health(), { installed_version: null, confirmed_healthy: false, boot_attempts: 0, exit_refusals: null, rolled_back_from: '0.1.205' });
  assert.match(logText(), /\[coque\] mise à jour : repli vers 0\.1\.204 : téléchargement puis installation/);
  await session.close();
});

test('apt and rpm marks leave updates to the package manager', async () => {
  for (const [kind, manager] of [['deb', 'apt'], ['rpm', 'rpm']]) {
    const before = requests().length;
    const session = await start(kind);
    assert.deepEqual(await session.invoke('update_managed_by', {}), { ok: manager });
    assert.deepEqual(await session.invoke('check_update_now', {}), { ok: { status: 'managed', version: null } });
    const line = `[coque] mise à jour : gérée par ${manager} — l'updater intégré ne cherche, ne télécharge ni n'installe`;
    await until(() => logText().includes(line), 'managed line');
    assert.equal(session.logs.stderr.split(line).length - 1, 1, kind);
    assert.equal(requests().length, before, kind);
    await session.close();
  }
});
