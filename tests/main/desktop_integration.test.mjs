// The desktop integration in the real program: the theme's colours read by the probe with Debian's
// Python and GTK, the accent read with gsettings from a test schema, and the save dialog.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { answerSaveDialog, runProgram, startDesktop, tempDir, typePath, waitForWindowGone } from '../e2e/harness.mjs';

const BINARY = process.env.QUILLANE_DESKTOP;

let desktop;
let session;
let dir;
let env;

const script = (path, text) => {
  writeFileSync(path, `#!/bin/sh\n${text}\n`);
  chmodSync(path, 0o755);
};

// The GTK settings that the probe reads: a theme name and the dark preference.
const useTheme = (name, dark = false) => {
  mkdirSync(join(desktop.env.XDG_CONFIG_HOME, 'gtk-3.0'), { recursive: true });
  writeFileSync(join(desktop.env.XDG_CONFIG_HOME, 'gtk-3.0', 'settings.ini'),
    `[Settings]\ngtk-theme-name=${name}\ngtk-application-prefer-dark-theme=${dark}\n`);
};

// A theme of our own with a given window background.
const ownTheme = (name, bg, { border = true } = {}) => {
  const d = join(desktop.env.XDG_DATA_HOME, 'themes', name, 'gtk-3.0');
  mkdirSync(d, { recursive: true });
  const colours = { theme_bg_color: bg, theme_base_color: '#ffffff', theme_fg_color: '#111111',
    theme_selected_bg_color: '#3584e4', theme_selected_fg_color: '#ffffff', warning_color: '#f57900' };
  if (border) colours.borders = '#abcdef';
  writeFileSync(join(d, 'gtk.css'), Object.entries(colours).map(([k, v]) => `@define-color ${k} ${v};`).join('\n'));
};

before(async () => {
  desktop = await startDesktop();
  dir = tempDir('quillane-bureau-');
  mkdirSync(join(dir, 'bin'));
  // Debian's Python first on the shell's PATH, unless the test makes it absent; the theme comes
  // from the settings file alone.
  script(join(dir, 'bin', 'python3'), `[ -e '${dir}/sans-python' ] && exit 127\nunset GTK_THEME\n` +
    `[ -s '${dir}/autre-python' ] && exec "$(cat '${dir}/autre-python')" "$@"\nexec /usr/bin/python3 "$@"`);
  // gsettings with the test schema, or with Debian's own, which has no accent-color.
  script(join(dir, 'bin', 'gsettings'), `[ -e '${dir}/schema-debian' ] && unset GSETTINGS_SCHEMA_DIR\nexec /usr/bin/gsettings "$@"`);
  mkdirSync(join(dir, 'schemas'));
  writeFileSync(join(dir, 'schemas', 'org.gnome.desktop.interface.gschema.xml'), `<?xml version="1.0"?>
<schemalist>
  <schema id="org.gnome.desktop.interface" path="/org/gnome/desktop/interface/">
    <key name="accent-color" type="s"><default>'blue'</default></key>
  </schema>
</schemalist>`);
  const compiled = await runProgram('glib-compile-schemas', [join(dir, 'schemas')]);
  assert.equal(compiled.code, 0, compiled.stderr);
  env = {
    PATH: `${join(dir, 'bin')}:/usr/bin:${process.env.PATH}`,
    GSETTINGS_SCHEMA_DIR: join(dir, 'schemas'),
    GSETTINGS_BACKEND: 'keyfile',
    QUILLANE_AGENT_ENTRY: process.env.QUILLANE_FAKE_AGENT,
    QUILLANE_NODE_BIN: process.execPath,
  };
  useTheme('Adwaita');
  session = await desktop.session(BINARY, { env });
  await session.waitFor('return document.readyState === "complete";', 'entry page');
});

after(async () => {
  if (desktop) await desktop.cleanup();
});

// The first python3 on this process's PATH that is not Debian's and has no GTK bindings.
async function otherPython() {
  for (const d of (process.env.PATH ?? '').split(':')) {
    const p = join(d, 'python3');
    if (!d || d === '/usr/bin' || d === '/bin' || !existsSync(p)) continue;
    const r = await runProgram(p, ['-c', 'import gi']);
    return r.code === 0 ? null : p;
  }
  return null;
}

const colours = () => session.executeAsync("return await window.__QUILLANE__.invoke('fonds_couleurs');");
const accent = () => session.executeAsync("return await window.__QUILLANE__.invoke('accent_couleur');");

test('the theme colours come from GTK itself, light or dark by the background, null when they cannot', async () => {
  useTheme('Adwaita');
  assert.deepEqual(await colours(), { ok: {
    bg: '#f6f5f4', surface: '#ffffff', text: '#2e3436', selection: '#3584e4', selection_contrast: '#ffffff',
    border: '#cdc7c2', scheme: 'light', danger: '#cc0000', warning: '#f57900', success: '#33d17a',
  } });
  useTheme('Adwaita', true);
  const dark = (await colours()).ok;
  assert.equal(dark.scheme, 'dark');
  assert.equal(dark.bg, '#353535');
  // Around the threshold of luminance 0.5; a theme without success or danger colours omits them.
  ownTheme('EssaiBB', '#bbbbbb');
  ownTheme('EssaiBC', '#BCBCBC');
  useTheme('EssaiBB');
  assert.deepEqual(await colours(), { ok: {
    bg: '#bbbbbb', surface: '#ffffff', text: '#111111', selection: '#3584e4', selection_contrast: '#ffffff',
    border: '#abcdef', scheme: 'dark', warning: '#f57900',
  } });
  useTheme('EssaiBC');
  assert.equal((await colours()).ok.scheme, 'light');
  // Another interpreter first on PATH, without the GTK bindings (as on some machines).
  const other = await otherPython();
  if (other) {
    writeFileSync(join(dir, 'autre-python'), other);
    assert.deepEqual(await colours(), { ok: null });
    writeFileSync(join(dir, 'autre-python'), '');
  }
  // A theme without one of the six required colours, and no Python at all.
  ownTheme('EssaiSansBord', '#ffffff', { border: false });
  useTheme('EssaiSansBord');
  assert.deepEqual(await colours(), { ok: null });
  useTheme('Adwaita');
  writeFileSync(join(dir, 'sans-python'), '');
  assert.deepEqual(await colours(), { ok: null });
});

test('the accent colour follows gsettings, with white or black text; null without the key', async () => {
  assert.deepEqual(await accent(), { ok: { action: '#3584e4', contrast: '#ffffff' } });
  const set = (v) => runProgram('/usr/bin/gsettings', ['set', 'org.gnome.desktop.interface', 'accent-color', v], { ...desktop.env, ...env });
  for (const [name, action] of [['purple', '#9141ac'], ['yellow', '#c88800'], ['slate', '#6f8396']]) {
    assert.equal((await set(name)).code, 0);
    assert.deepEqual(await accent(), { ok: { action, contrast: '#ffffff' } }, name);
  }
  for (const name of ['default', '', 'Blue']) {
    await set(name);
    assert.deepEqual(await accent(), { ok: null }, name);
  }
  writeFileSync(join(dir, 'schema-debian'), '');
  assert.deepEqual(await accent(), { ok: null });
});

// Starts save_file_as from the page, answers the dialog with `steps`, and gives the page's answer.
async function save(bytes, headers, steps) {
  await session.execute(`window.enregistre = undefined;
    window.__QUILLANE__.invoke('save_file_as', new Uint8Array(arguments[0]), { headers: arguments[1] })
      .then((v) => { window.enregistre = { ok: v }; }, (e) => { window.enregistre = { err: String(e) }; });`, bytes, headers);
  await answerSaveDialog(desktop.env, steps);
  await session.waitFor('return window.enregistre !== undefined;', 'answer of save_file_as');
  await waitForWindowGone(desktop.env, 'Enregistrer sous');
  return session.execute('return window.enregistre;');
}

test('save_file_as writes the bytes where the user chose, or nothing when cancelled', async () => {
  const bytes = [0, 1, 2, 200, 255, 10, 37];
  const file = join(desktop.home, 'compte rendu.bin');
  assert.deepEqual(await save(bytes, { 'x-filename': 'dossier%2Fcompte%20rendu.bin' }, typePath(file)), { ok: true });
  assert.deepEqual([...readFileSync(file)], bytes);

  const empty = join(desktop.home, 'vide.txt');
  assert.deepEqual(await save([], {}, typePath(empty)), { ok: true });
  assert.equal(readFileSync(empty).length, 0);

  const cancelled = join(desktop.home, 'annule.txt');
  assert.deepEqual(await save([1], { 'x-filename': 'annule.txt' }, [['key', 'Escape']]),
    { ok: false });
  assert.equal(existsSync(cancelled), false);

  // A directory where nobody may create a file, root included.
  assert.deepEqual(await save([1], {}, typePath('/sys/quillane-essai.txt')),
    { err: 'écriture impossible : Permission denied' });
  // Named arguments are not raw bytes: no dialog.
  assert.deepEqual(await session.invoke('save_file_as', { name: 'a.txt' }), { err: 'contenu attendu en octets bruts' });
});
