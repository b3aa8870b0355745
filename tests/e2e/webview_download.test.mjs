// The page's own downloads (a link to an object URL with a download name): saved through the
// native dialog driven with xdotool, nothing on cancel, a shown failure when writing fails, and
// foreign addresses refused.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, test } from 'node:test';
import { answerSaveDialog, runProgram, startDesktop, typePath } from './harness.mjs';

const APP = process.env.WEBVIEW_TEST_APP;

let desktop;
let session;

before(async () => {
  desktop = await startDesktop();
  session = await desktop.session(APP);
  await session.waitFor('return !!window.essai;', 'test page');
});

after(async () => {
  if (desktop) await desktop.cleanup();
});


// Clicks a hidden link to an object URL of `text` named `name`, as the page's save fallback does.
const download = (name, text) =>
  session.execute(`const url = URL.createObjectURL(new Blob([arguments[1]], { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url; a.download = arguments[0]; a.hidden = true;
    document.body.append(a); a.click(); a.remove();`, name, text);

const chooseIn = (file) => answerSaveDialog(desktop.env, typePath(file));

const waitForFile = async (file, text) => {
  for (let i = 0; i < 1200 && !(existsSync(file) && readFileSync(file, 'utf8') === text); i++) await sleep(50);
  assert.equal(readFileSync(file, 'utf8'), text);
};

test('an own download goes where the user chooses', async () => {
  // xdotool types ASCII reliably; the page's name and content need not be.
  const file = join(desktop.home, 'pieces jointes.zip');
  await download('pièces jointes.zip', 'contenu é');
  await chooseIn(file);
  await waitForFile(file, 'contenu é');
});

test('a cancelled dialog saves nothing', async () => {
  await download('annule.txt', 'rien');
  await answerSaveDialog(desktop.env, [['key', 'Escape']]);
  await sleep(500);
  assert.equal(existsSync(join(desktop.home, 'annule.txt')), false);
  assert.doesNotMatch(session.logs.stderr, /téléchargement impossible/);
});

test('a failed write is shown to the user', async () => {
  // Not even root may create a file there.
  await download('refus.txt', 'x');
  await chooseIn('/proc/refus.txt');
  await answerSaveDialog(desktop.env, [['key', 'Return']], 'Enregistrement impossible');
  assert.match(session.logs.stderr, /\[coque\] téléchargement impossible : /);
  assert.equal(existsSync('/proc/refus.txt'), false);
});

test('a download of a foreign address is refused before any dialog', async () => {
  await session.execute(`const a = document.createElement('a');
    a.href = 'data:application/octet-stream,abc'; a.download = 'x.bin';
    document.body.append(a); a.click(); a.remove();`);
  for (let i = 0; i < 1200 && !/refusée? : data:application\/octet-stream,abc/.test(session.logs.stderr); i++) await sleep(50);
  assert.match(session.logs.stderr, /refusée? : data:application\/octet-stream,abc/);
  assert.equal((await runProgram('xdotool', ['search', '--name', 'Enregistrer sous'], desktop.env)).stdout.trim(), '');
});
