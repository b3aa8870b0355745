// Native parts driven with xdotool: the save dialog (chosen path or nothing) and the menu.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, test } from 'node:test';
import { runProgram, startDesktop } from './harness.mjs';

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

const xdotool = (...args) => runProgram('xdotool', args, desktop.env);

async function dialogWindow() {
  for (let i = 0; i < 600; i++) {
    const id = (await xdotool('search', '--name', 'Enregistrer sous')).stdout.trim().split('\n')[0];
    if (id) return id;
    await sleep(50);
  }
  throw new Error('no save dialog');
}

test('the save dialog answers the chosen path, or nothing when cancelled', async () => {
  const cases = [
    { keys: (id, file) => [['windowfocus', '--sync', id, 'key', 'ctrl+a', 'type', file], ['key', 'Return']], chosen: true },
    { keys: (id) => [['windowfocus', '--sync', id, 'key', 'Escape']], chosen: false },
  ];
  for (const [k, c] of cases.entries()) {
    const file = join(desktop.home, `sortie-${k}.pdf`);
    await session.execute(`window.essai.saved = undefined;
      window.__QUILLANE__.invoke('save_as', { name: 'compte rendu.pdf' })
        .then((v) => { window.essai.saved = { v }; }, (e) => { window.essai.saved = { e }; });`);
    const id = await dialogWindow();
    for (const keys of c.keys(id, file)) await xdotool(...keys);
    await session.waitFor('return window.essai.saved !== undefined;', 'answer of the dialog');
    assert.deepEqual(await session.execute('return window.essai.saved;'), { v: c.chosen ? file : null });
    for (let i = 0; i < 600 && (await xdotool('search', '--name', 'Enregistrer sous')).stdout.trim(); i++) await sleep(50);
  }
});

test('the application menu reports the activated item; a section without label is refused', async () => {
  await session.execute(`window.essai.menu = [];
    window.__QUILLANE__.listen('essai://menu', (e) => window.essai.menu.push(e.payload));`);
  const sections = [{ label: 'Fichier', items: [
    { kind: 'command', id: 'nouveau', label: 'Nouveau' },
    { kind: 'separator' },
    { kind: 'command', id: 'ouvrir', label: 'Ouvrir' },
  ] }];
  assert.deepEqual(await session.invoke('set_menu', { sections }), { ok: null });
  assert.deepEqual(await session.invoke('set_menu', { sections: [{ label: '', items: [] }] }),
    { err: 'section de menu sans libellé' });
  // The menu bar sits at the window's top left; open "Fichier" and take its second item. A
  // loaded machine may not have drawn the bar or the menu yet: try again after a pause.
  for (let attempt = 0; attempt < 10; attempt++) {
    await xdotool('mousemove', '20', '10', 'click', '1');
    await sleep(300 * (attempt + 1));
    await xdotool('key', 'Down', 'Down', 'Return');
    for (let i = 0; i < 40 && (await session.execute('return window.essai.menu.length;')) === 0; i++) await sleep(50);
    if ((await session.execute('return window.essai.menu.length;')) > 0) break;
    await xdotool('key', 'Escape');
  }
  assert.deepEqual(await session.execute('return window.essai.menu;'), ['ouvrir']);
});
