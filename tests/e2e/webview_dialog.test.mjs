// Native parts driven with xdotool: the save dialog (chosen path or nothing) and the menu.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, test } from 'node:test';
import { runProgram, startDesktop, waitForWindow, waitForWindowGone } from './harness.mjs';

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
    const id = await waitForWindow(desktop.env, 'Enregistrer sous');
    for (const keys of c.keys(id, file)) await xdotool(...keys);
    await session.waitFor('return window.essai.saved !== undefined;', 'answer of the dialog');
    assert.deepEqual(await session.execute('return window.essai.saved;'), { v: c.chosen ? file : null });
    await waitForWindowGone(desktop.env, 'Enregistrer sous');
  }
});

test('the application menu reports the activated item, clicked or by its accelerator', async () => {
  await session.execute(`window.essai.menu = [];
    window.__QUILLANE__.listen('essai://menu', (e) => window.essai.menu.push(e.payload));`);
  const sections = [{ label: 'Fichier', items: [
    { kind: 'command', id: 'nouveau', label: 'Nouveau', accelerator: 'CmdOrCtrl+Shift+N' },
    { kind: 'separator' },
    { kind: 'command', id: 'ouvrir', label: 'Ouvrir' },
  ] }];
  assert.deepEqual(await session.invoke('set_menu', { sections }), { ok: null });
  // The menu bar sits at the window's top left; open "Fichier" and take its second item. A
  // loaded machine may not have drawn the bar or the menu yet: try again after a pause.
  for (let attempt = 0; attempt < 10; attempt++) {
    await xdotool('mousemove', '20', '10', 'click', '1');
    await sleep(300 * (attempt + 1));
    await xdotool('key', 'Down', 'Down', 'Return');
    for (let i = 0; i < 1200 && (await session.execute('return window.essai.menu.length;')) === 0; i++) await sleep(50);
    if ((await session.execute('return window.essai.menu.length;')) > 0) break;
    await xdotool('key', 'Escape');
  }
  assert.deepEqual(await session.execute('return window.essai.menu;'), ['ouvrir']);
  // The accelerator works while the page has the focus.
  await xdotool('mousemove', '600', '500', 'click', '1');
  for (let attempt = 0; attempt < 10 && (await session.execute('return window.essai.menu.length;')) < 2; attempt++) {
    await xdotool('key', 'ctrl+shift+n');
    for (let i = 0; i < 1200 && (await session.execute('return window.essai.menu.length;')) < 2; i++) await sleep(50);
  }
  assert.deepEqual(await session.execute('return window.essai.menu;'), ['ouvrir', 'nouveau']);
});

test('the menu as the toolkit shows it: limits, clipped labels, accelerators, a failure keeps the menu', async () => {
  const long = 'é'.repeat(230);
  const items = [];
  for (let i = 0; i < 70; i++) {
    if (i === 2 || i === 30) items.push({ kind: 'predefined', item: 'imprimer', label: 'x' });
    else if (i === 5) items.push({ kind: 'separator' });
    else if (i === 6) items.push({ kind: 'predefined', item: 'copy', label: 'Copier', accelerator: 'Ctrl+C' });
    else if (i === 7) items.push({ kind: 'predefined', item: 'services', label: 'Services' });
    else items.push({ kind: 'command', id: `c${i}`, label: i === 0 ? long : `Commande_${i}`, accelerator: i === 1 ? 'Alt+F4' : i === 3 ? 'Ctrl+Pomme' : null });
  }
  const sections = [{ label: 'Édition', role: null, items }];
  for (let i = 1; i < 14; i++) sections.push({ label: i === 1 ? '' : `S${i}`, items: [] });
  assert.deepEqual(await session.invoke('set_menu', { sections }), { ok: null });
  const bar = (await session.invoke('menu_bar', {})).ok;
  assert.equal(bar.length, 12);
  assert.deepEqual(bar.map((s) => s.label).slice(0, 3), ['Édition', '', 'S2']);
  const shown = bar[0].items;
  // 64 entries considered: 2 unknown names skipped, "services" means nothing here, one separator.
  assert.equal(shown.filter((e) => !e.separator).length, 60);
  assert.equal(shown.filter((e) => e.separator).length, 1);
  assert.deepEqual(shown[0], { label: 'é'.repeat(200) });
  assert.deepEqual(shown[1], { label: 'Commande_1', accelerator: '<Alt>F4' });
  assert.deepEqual(shown[2], { label: 'Commande_3' });
  assert.deepEqual(shown[5], { label: 'Copier' });
  assert.equal(shown.at(-1).label, 'Commande_63');

  const accels = [
    ['CmdOrCtrl+Shift+N', '<Primary><Shift>n'], ['cmdorctrl+n', '<Primary>n'], ['Alt+Enter', '<Alt>Return'],
    ['Ctrl++', '<Primary>plus'], ['Super+Space', '<Super>space'], ['F12', 'F12'], ['Shift+PageDown', '<Shift>Page_Down'],
    ['Ctrl+', null], ['Ctrl+Shift', null], ['Ctrl+A+B', null], ['Hyper+A', null], ['', null], ['F25', null],
  ];
  for (const [text, want] of accels) {
    assert.deepEqual(await session.invoke('accelerator', { text }), { ok: want }, text);
  }

  // An unreadable description changes nothing.
  const bad = await session.invoke('set_menu', { sections: [{ label: 'A', items: [{ kind: 'checkbox' }] }] });
  assert.match(bad.err, /unknown variant `checkbox`/);
  assert.equal((await session.invoke('menu_bar', {})).ok.length, 12);
  assert.deepEqual(await session.invoke('set_menu', { sections: [] }), { ok: null });
  assert.deepEqual(await session.invoke('menu_bar', {}), { ok: [] });
});
