// The framework's process side, on its own test program: the window as shown, single instance,
// window state, start-up failures.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, test } from 'node:test';
import { pixel, runProgram, screenshotScreen, startDesktop, waitForBusNameGone } from './harness.mjs';

const APP = process.env.WEBVIEW_TEST_APP;
const OUTPUT = process.env.E2E_OUTPUT ?? process.cwd();
const ID = 'eu.quillane.webview-essai';

let desktop;
let stateFile;

before(async () => {
  desktop = await startDesktop();
  stateFile = join(desktop.env.XDG_DATA_HOME, ID, '.window-state.json');
  mkdirSync(OUTPUT, { recursive: true });
});

after(async () => {
  if (desktop) await desktop.cleanup();
});

async function waitForFile(file) {
  for (let i = 0; i < 600 && !existsSync(file); i++) await sleep(50);
  assert.ok(existsSync(file), `${file} was not written`);
}

test('the window as the desktop shows it', async () => {
  const s = await desktop.session(APP);
  await s.waitFor(`return document.readyState === 'complete';`, 'page load');
  // Let the compositor paint once before the capture.
  await s.executeAsync('await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));');
  const screen = await screenshotScreen(desktop.display, join(OUTPUT, 'webview-window.png'));
  writeFileSync(join(OUTPUT, 'webview-page.png'), await s.screenshot());
  assert.ok(readFileSync(screen).length > 1000);
  // No title bar or frame: the page's background reaches the window's corner, and the window
  // ends at 1200 × 800 (the root window is black).
  assert.equal(await pixel(screen, 2, 2), '#0d1016');
  assert.equal(await pixel(screen, 1190, 790), '#0d1016');
  assert.equal(await pixel(screen, 1210, 400), '#000000');
  assert.equal(await pixel(screen, 600, 810), '#000000');
  const size = await s.executeAsync('return await window.__QUILLANE__.window.innerSize();');
  assert.deepEqual(size, { ok: { width: 1200, height: 800 } });
  await s.quit();
  await waitForBusNameGone(ID);
});

test('a second start hands its arguments to the first and ends', async () => {
  const s = await desktop.session(APP);
  await s.waitFor('return !!window.essai;', 'test page');
  await s.execute(`window.essai.second = [];
    window.__QUILLANE__.listen('essai://second-start', (e) => window.essai.second.push(e.payload));`);
  const second = await runProgram(APP, ['mailto:a@exemple.fr', '--autre', 'é'], desktop.env);
  assert.equal(second.code, 0, second.stderr);
  assert.doesNotMatch(second.stdout, /ready/, 'the second start must not open a window');
  await s.waitFor('return window.essai.second.length === 1;', 'second-start event');
  assert.deepEqual(await s.execute('return window.essai.second[0];'), ['mailto:a@exemple.fr', '--autre', 'é']);
  const starts = await s.invoke('second_starts', {});
  assert.equal(starts.ok.length, 1);
  assert.deepEqual(starts.ok[0].args, ['mailto:a@exemple.fr', '--autre', 'é']);
  assert.equal(typeof starts.ok[0].cwd, 'string');
  await s.quit();
  await waitForBusNameGone(ID);
});

test('the window state is saved at exit and restored at the next start, decorations aside', async () => {
  const s = await desktop.session(APP);
  await s.waitFor('return !!window.essai;', 'test page');
  await s.executeAsync(`await window.__QUILLANE__.window.setSize(1100, 750);
    for (let i = 0; i < 1500 && (await window.__QUILLANE__.window.innerSize()).width !== 1100; i++)
      await new Promise((ok) => setTimeout(ok, 20));`);
  await s.quit();
  await waitForBusNameGone(ID);
  await waitForFile(stateFile);
  const saved = JSON.parse(readFileSync(stateFile, 'utf8')).main;
  assert.equal(saved.width, 1100);
  assert.equal(saved.height, 750);
  assert.equal(saved.maximized, false);
  assert.equal(saved.fullscreen, false);
  assert.equal(saved.visible, true);
  assert.deepEqual(Object.keys(saved).sort(), ['fullscreen', 'height', 'maximized', 'visible', 'width', 'x', 'y']);

  const again = await desktop.session(APP);
  await again.waitFor('return !!window.essai;', 'test page');
  assert.deepEqual(await again.executeAsync('return await window.__QUILLANE__.window.innerSize();'),
    { ok: { width: 1100, height: 750 } });
  await again.quit();
  await waitForBusNameGone(ID);
});

test('single instance is decided first; a failing plug-in stops the start before any window', async () => {
  const s = await desktop.session(APP);
  await s.waitFor('return !!window.essai;', 'test page');
  // With the bus, the failing start is a second start: handed over before its plug-ins run.
  // Without a bus, it runs alone and its failing plug-in stops it.
  const noBus = { DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(desktop.home, 'pas-de-bus')}` };
  const cases = [
    { env: {}, code: 0, failed: false, alone: false },
    { env: noBus, code: 101, failed: true, alone: true },
  ];
  for (const c of cases) {
    const r = await runProgram(APP, ['--fail-plugin'], { ...desktop.env, ...c.env });
    assert.equal(r.code, c.code, r.stderr);
    assert.equal(/greffon en-panne : panne voulue/.test(r.stderr), c.failed, r.stderr);
    assert.equal(/instance seule/.test(r.stderr), c.alone, r.stderr);
    assert.doesNotMatch(r.stdout, /ready/);
  }
  await s.quit();
  await waitForBusNameGone(ID);
});

test('restart runs the exit sequence and starts the program again, bus name included', async () => {
  const r = await runProgram(APP, ['--restarts', '2'], desktop.env);
  assert.equal(r.code, 7, r.stderr);
  const lines = r.stdout.trim().split('\n');
  assert.deepEqual(lines, [
    '[essai] ready',
    '[essai] exit-requested code=0 restarting=1',
    '[essai] exit code=0 restarting=1',
    '[essai] ready',
    '[essai] exit-requested code=0 restarting=1',
    '[essai] exit code=0 restarting=1',
    '[essai] ready',
    '[essai] exit-requested code=7 restarting=0',
    '[essai] exit code=7 restarting=0',
  ]);
});

test('closing the window is an exit request that the handler may keep back', async () => {
  const s = await desktop.session(APP, { args: ['--keep-open'] });
  await s.waitFor('return !!window.essai;', 'test page');
  await s.execute('window.__QUILLANE__.window.close();');
  for (let i = 0; i < 600 && !s.logs.stdout.includes('exit-requested'); i++) await sleep(50);
  assert.equal(await s.url(), 'quillane://app/index.html', 'kept open');
  await s.execute('window.__QUILLANE__.window.close();').catch(() => {});
  for (let i = 0; i < 600 && !s.logs.stdout.includes('[essai] exit '); i++) await sleep(50);
  assert.deepEqual(s.logs.stdout.trim().split('\n'), [
    '[essai] ready',
    '[essai] exit-requested code=0 restarting=0',
    '[essai] exit-requested code=0 restarting=0',
    '[essai] exit code=0 restarting=0',
  ]);
  await s.close();
  await waitForBusNameGone(ID);
});

test('a lost page process loads the page again, but not when the last loss was within a minute', async () => {
  const s = await desktop.session(APP);
  const loads = () => s.logs.stderr.split('[essai] page chargée').length - 1;
  const said = async (text) => {
    for (let i = 0; i < 1200 && !s.logs.stderr.includes(text); i++) await sleep(50);
    assert.ok(s.logs.stderr.includes(text), `never said: ${text}\n${s.logs.stderr}`);
  };
  await said('[essai] page chargée');
  const [first] = s.pageProcesses();
  assert.ok(first, 'a web process');
  process.kill(first, 'SIGKILL');
  await said('[coque] processus de la page perdu (plantage) : page rechargée');
  for (let i = 0; i < 1200 && loads() < 2; i++) await sleep(50);
  assert.equal(loads(), 2, 'loaded again, its bridge working');
  const [second] = s.pageProcesses();
  assert.ok(second && second !== first, 'in a new web process');
  process.kill(second, 'SIGKILL');
  await said("déjà perdu il y a moins d'une minute, la page n'est pas rechargée");
  assert.equal(loads(), 2);
  await s.close();
  await waitForBusNameGone(ID);
});
