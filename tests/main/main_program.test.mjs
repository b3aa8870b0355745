// The real program: the entry page and its start script, the dispatcher's texts through the page
// bridge, the agent bridge with the fake agent, and a second start handing over a mailto: link.
import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { runProgram, screenshotScreen, startDesktop } from '../e2e/harness.mjs';

const BINARY = process.env.QUILLANE_DESKTOP;
const OUTPUT = process.env.E2E_OUTPUT;

let desktop;
let session;
let agentEnv;

before(async () => {
  desktop = await startDesktop();
  // A desktop whose colours cannot be read: neither the theme probe nor gsettings answers.
  const failing = join(desktop.home, 'sans-couleurs');
  mkdirSync(failing);
  for (const program of ['python3', 'gsettings']) {
    writeFileSync(join(failing, program), '#!/bin/sh\nexit 1\n');
    chmodSync(join(failing, program), 0o755);
  }
  agentEnv = {
    PATH: `${failing}:${process.env.PATH}`,
    QUILLANE_AGENT_ENTRY: process.env.QUILLANE_FAKE_AGENT,
    QUILLANE_NODE_BIN: process.execPath,
    // An agent that outlives the end of its input: only the shell's stop at exit ends it.
    // "attendre" is answered only once "release" is called.
    FAKE_AGENT_SCRIPT_JSON: JSON.stringify({ onEof: 'ignore', methods: { attendre: { hold: true } } }),
  };
  session = await desktop.session(BINARY, { env: agentEnv });
  await session.waitFor('return document.readyState === "complete";', 'entry page');
});

after(async () => {
  if (desktop) await desktop.cleanup();
});

test('the entry page loads under the policy with the banner hidden', async () => {
  assert.equal(await session.url(), 'quillane://app/index.html');
  const page = await session.execute(`
    const banner = document.getElementById('update-banner');
    return {
      title: document.title,
      lang: document.documentElement.lang,
      inlineScripts: document.querySelectorAll('script:not([src])').length,
      appControls: document.getElementById('app').getAttribute('data-ql-controls'),
      bannerHidden: banner.hidden,
      bannerRole: banner.getAttribute('role'),
      bannerContent: banner.innerHTML,
      bannerDisplay: getComputedStyle(banner).display,
      bridge: typeof window.__QUILLANE__,
    };`);
  assert.deepEqual(page, {
    title: 'QUILLANE',
    lang: 'fr',
    inlineScripts: 0,
    appControls: '',
    bannerHidden: true,
    bannerRole: 'status',
    bannerContent: '',
    bannerDisplay: 'none',
    bridge: 'object',
  });
});

test('an inline script without a hash is blocked by the policy', async () => {
  const r = await session.executeAsync(`
    const seen = new Promise((resolve) => document.addEventListener('securitypolicyviolation', (e) => resolve(e.violatedDirective), { once: true }));
    const s = document.createElement('script');
    s.textContent = 'window.inlineRan = true;';
    document.head.appendChild(s);
    return { ran: window.inlineRan === true, directive: await seen };`);
  assert.equal(r.ok?.ran, false);
  assert.match(r.ok?.directive ?? '', /^script-src/);
});

test('the start script applies the null colours of this desktop as two empty sheets', async () => {
  // Called as the start script calls them, without an argument object.
  for (const cmd of ['accent_couleur', 'fonds_couleurs']) {
    assert.deepEqual(await session.executeAsync('return await window.__QUILLANE__.invoke(arguments[0]);', cmd), { ok: null });
  }
  // A focus event makes the start script ask again; the sheets stay empty.
  await session.execute('window.dispatchEvent(new Event("focus"));');
  await session.waitFor(
    'return document.adoptedStyleSheets.length === 2 && document.adoptedStyleSheets.every((s) => s.cssRules.length === 0);',
    'two empty constructed sheets',
  );
});

test('the application bundle has loaded and mounted its root', async () => {
  await session.waitFor('return window.__quillaneBundleLoaded === true;', 'bundle loaded');
  // The frame replaced the loading text.
  assert.equal(await session.execute('return document.getElementById("app").getAttribute("data-layout");'), 'rail');
});

test('invoke gives the dispatcher texts for unknown names and bad arguments', async () => {
  const cases = [
    ['Agent_call', { method: 'echo', params: null }, 'Command Agent_call not found'],
    ['', {}, 'Command  not found'],
    ['device_open', {}, 'command device_open missing required key sealedB64'],
    ['agent_call', { method: 'echo' }, 'command agent_call missing required key params'],
    [
      'set_composing',
      { composing: 'true' },
      'invalid args `composing` for command `set_composing`: type must be boolean, but is string',
    ],
    ['save_file_as', { name: 'a.txt' }, 'contenu attendu en octets bruts'],
  ];
  for (const [cmd, args, text] of cases) {
    assert.deepEqual(await session.invoke(cmd, args), { err: text }, cmd);
  }
  const bytes = await session.executeAsync(
    "return await window.__QUILLANE__.invoke('set_composing', new Uint8Array([1, 2]), { headers: {} });",
  );
  assert.deepEqual(bytes, {
    err: 'command set_composing expected a value for key composing but the IPC call used a bytes payload',
  });
  assert.deepEqual(await session.invoke('set_composing', { composing: true }), { ok: null });
});

test('agent_call reaches the agent and its events reach the page whole', async () => {
  const echo = await session.invoke('agent_call', { method: 'echo', params: { dossier: 'Boîte de réception' } });
  assert.equal(echo.ok?.method, 'echo');
  assert.deepEqual(echo.ok?.params, { dossier: 'Boîte de réception' });
  const event = await session.executeAsync(`
    const got = new Promise((resolve) => {
      window.__QUILLANE__.listen('quillane-agent://event', (e) => resolve(e.payload));
    });
    await window.__QUILLANE__.invoke('agent_call', {
      method: 'emit', params: { lines: [{ event: 'mail-change', payload: { compte: 'a', texte: '"); alert(1); ("' } }] },
    });
    return await got;`);
  assert.deepEqual(event, { ok: { event: 'mail-change', payload: { compte: 'a', texte: '"); alert(1); ("' } } });
});

test('a call that waits for the agent does not hold up the next one', async () => {
  const r = await session.executeAsync(`
    const q = window.__QUILLANE__;
    let firstDone = false;
    const first = q.invoke('agent_call', { method: 'attendre', params: { n: 1 } }).then((v) => { firstDone = true; return v; });
    const second = await q.invoke('agent_call', { method: 'echo', params: 2 });
    const before = firstDone;
    await q.invoke('agent_call', { method: 'release', params: null });
    return { before, second: second.params, first: (await first).params };`);
  assert.deepEqual(r, { ok: { before: false, second: 2, first: { n: 1 } } });
});

test('a screenshot of the window', async () => {
  mkdirSync(OUTPUT, { recursive: true });
  // Two animation frames: the page has been painted into the window.
  await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
  const file = await screenshotScreen(desktop.display, join(OUTPUT, 'main-window.png'));
  assert.ok(readFileSync(file).length > 1000);
});

test('read_diagnostic_log returns the redacted log of this run', async () => {
  const log = await session.invoke('read_diagnostic_log', {});
  assert.equal(typeof log.ok, 'string', JSON.stringify(log));
  assert.match(log.ok, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \[coque\] démarrage : construction à /m);
  assert.match(log.ok, /\[coque\] page en arrière-plan : politique WebKit non réglable ici/);
});

test('the first launch claims the mailto: links once, marker first, and says so', async () => {
  const data = desktop.env.XDG_DATA_HOME;
  assert.equal(readFileSync(join(data, 'eu.quillane.desktop', 'messagerie-par-defaut-proposee'), 'utf8'), '1');
  const entry = readFileSync(join(data, 'applications', 'eu.quillane.desktop.mailto.desktop'), 'utf8');
  assert.match(entry, /^\[Desktop Entry\]\nType=Application\nName=QUILLANE\nExec=\S+quillane-desktop %u\nMimeType=x-scheme-handler\/mailto;\nNoDisplay=true\nTerminal=false\n$/);
  // The desktop's own xdg-mime recorded the choice in this user's configuration.
  const chosen = readFileSync(join(desktop.env.XDG_CONFIG_HOME, 'mimeapps.list'), 'utf8');
  assert.match(chosen, /^x-scheme-handler\/mailto=eu\.quillane\.desktop\.mailto\.desktop$/m);
  assert.match(session.logs.stderr, /\[coque\] messagerie par défaut du système au premier lancement : QUILLANE\n/);
  assert.deepEqual(await session.invoke('is_default_mail_app', {}), { ok: true });
});

test('a second start hands its mailto: links to the first, in order, as data, and ends', async () => {
  await session.execute(`
    window.recus = [];
    window.__QUILLANE__.listen('quillane-mailto://open', (e) => window.recus.push(e.payload));`);
  const hostile = 'mailto:a@x.fr?subject=");window.pris=1;("&body=$(touch pris)';
  const second = await runProgram(BINARY, ['MAILTO:secretariat@exemple.fr?subject=Compte rendu', '/tmp/f.pdf', hostile], {
    ...desktop.env,
    ...agentEnv,
  });
  assert.equal(second.code, 0, second.stderr);
  const urls = [
    'mailto:secretariat@exemple.fr?subject=Compte%20rendu',
    'mailto:a@x.fr?subject=%22);window.pris=1;(%22&body=$(touch%20pris)',
  ];
  await session.waitFor(`return window.recus.length === 2;`, 'mailto events');
  assert.deepEqual(await session.execute('return [window.recus, window.pris];'), [urls, null]);
  assert.deepEqual(await session.invoke('take_pending_mailto', {}), { ok: urls });
  assert.deepEqual(await session.invoke('take_pending_mailto', {}), { ok: [] });
  // A start without a link only brings the window forward.
  assert.equal((await runProgram(BINARY, [], { ...desktop.env, ...agentEnv })).code, 0);
  assert.deepEqual(await session.invoke('take_pending_mailto', {}), { ok: [] });
  assert.equal(await session.execute('return window.recus.length;'), 2);
  // Only the first process started an agent, and the second made no claim.
  const log = readFileSync(join(desktop.env.XDG_DATA_HOME, 'eu.quillane.desktop', 'logs', 'agent.log'), 'utf8');
  const starts = log.split('\n').filter((l) => l.includes('[coque] démarrage : '));
  assert.equal(starts.length, 1, log);
  assert.match(starts[0], /démarrage : construction à \d+ ms, greffons à \d+ ms, /);
  assert.doesNotMatch(second.stderr, /messagerie par défaut/);
});

test('a menu item clicked comes back to the page as quillane-menu://command with its id', async () => {
  await session.execute(`window.menu = [];
    window.__QUILLANE__.listen('quillane-menu://command', (e) => window.menu.push(e.payload));`);
  const id = 'nouveau-message'.padEnd(230, '-');
  const sections = [{ label: 'Fichier', items: [
    { kind: 'command', id, label: 'Nouveau message', accelerator: 'CmdOrCtrl+Shift+M' },
    { kind: 'predefined', item: 'hide', label: 'Masquer' },
    { kind: 'command', id: 'fermer', label: 'Fermer' },
  ] }];
  assert.deepEqual(await session.invoke('set_app_menu', { sections }), { ok: null });
  const xdotool = (...args) => runProgram('xdotool', args, desktop.env);
  for (let attempt = 0; attempt < 10; attempt++) {
    await xdotool('mousemove', '20', '10', 'click', '1');
    await new Promise((r) => setTimeout(r, 300 * (attempt + 1)));
    await xdotool('key', 'Down', 'Return');
    for (let i = 0; i < 40 && (await session.execute('return window.menu.length;')) === 0; i++) await new Promise((r) => setTimeout(r, 50));
    if ((await session.execute('return window.menu.length;')) > 0) break;
    await xdotool('key', 'Escape');
  }
  // The id comes back cut to 200 characters.
  assert.deepEqual(await session.execute('return window.menu;'), [id.slice(0, 200)]);
  mkdirSync(OUTPUT, { recursive: true });
  await screenshotScreen(desktop.display, join(OUTPUT, 'main-window-menu.png'));
  assert.deepEqual(await session.invoke('set_app_menu', { sections: [] }), { ok: null });
});

test('closing the window ends the program and stops the agent', async () => {
  const env = await session.invoke('agent_call', { method: 'env', params: null });
  const pid = env.ok?.pid;
  assert.ok(Number.isInteger(pid), JSON.stringify(env));
  // Closed just after the script has answered: the session then loses its window.
  await session.execute('setTimeout(() => window.__QUILLANE__.window.close(), 50); return true;');
  const alive = () => {
    try {
      process.kill(pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  const end = Date.now() + 20000;
  while (alive() && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
  assert.equal(alive(), false, 'the agent still runs after the shell closed');
});
