// The settings screens in the real quillane-desktop with the fake agent: the navigation search by
// keyboard, a choice saved at once with its mark, and a failed save shown as an alert.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { answerSaveDialog, startDesktop, startWithFakeAgent, typePath } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const OUTPUT = process.env.E2E_OUTPUT ?? join(here, 'output');

async function press(session, ...keys) {
  const down = keys.map((value) => ({ type: 'keyDown', value }));
  const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
  await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions: [...down, ...up] }] });
  await session.command('DELETE', '/actions');
}

async function type(session, text) {
  const actions = [...text].flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
  await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions }] });
  await session.command('DELETE', '/actions');
}

/** Types `text` into the navigation search, replacing what it held, and waits for `section` to show. */
async function search(session, text, section) {
  await session.execute(`const s = document.querySelector('[data-role="settings-nav-search"]'); s.focus(); s.select(); return 1;`);
  await type(session, text);
  // Every letter in before anything moves the focus: a later one would land elsewhere.
  await session.waitFor(`return document.querySelector('[data-role="settings-nav-search"]').value === ${JSON.stringify(text)};`, `"${text}" typed in the search`);
  await session.waitFor(`return document.querySelector('section[data-section="${section}"]') !== null;`, `the ${section} section`);
}

/** Focuses the field `name` of the form `form` and types `text` into it. */
async function fill(session, form, name, text) {
  const field = `document.querySelector('form[data-form="${form}"] [name="${name}"]')`;
  await session.execute(`${field}.focus(); return 1;`);
  await type(session, text);
  await session.waitFor(`return ${field}.value === ${JSON.stringify(text)};`, `"${text}" typed in ${name}`);
}

async function shot(session, name) {
  mkdirSync(OUTPUT, { recursive: true });
  // Two frames and a pause, so the picture shows what the page has just drawn.
  await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); await new Promise((r) => setTimeout(r, 300));');
  const file = join(OUTPUT, name);
  writeFileSync(file, await session.screenshot());
  return file;
}

const ENTER = '\uE007';
const SPACE = '\uE00D';
const CTRL = '\uE009';
const ORACLE = join(here, '../python/settings_crypto_oracle.py');

describe('settings panel', () => {
  let desktop;
  let session;
  const agent = async (method, params = {}) => {
    const r = await session.invoke('agent_call', { method, params });
    assert.ok(!('err' in r), r.err);
    return r.ok;
  };

  before(async () => {
    const script = JSON.parse(readFileSync(join(here, '../fake-agent/seeds/cabinet.json'), 'utf8'));
    desktop = await startDesktop();
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelector("[data-role=message-list]") !== null;', 'the frame on the account');
    await session.execute('document.querySelector(\'[data-action="app.panel"][data-panel="settings"]\').focus(); return 1;');
    await press(session, ENTER);
    await session.waitFor('return document.querySelector("[data-component=settings]") !== null && !document.querySelector(".app-shell-settings").hidden;', 'the settings panel');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('typing "lang" in the search leaves Langue and opens it', async () => {
    await session.execute('document.querySelector(\'[data-role="settings-nav-search"]\').focus(); return 1;');
    await type(session, 'lang');
    await session.waitFor('return document.querySelector(\'section[data-section="language"]\') !== null;', 'the language section');
    const state = await session.execute(`return {
      buttons: [...document.querySelectorAll('[data-action="settings.section"]')].map((b) => [b.textContent, b.getAttribute('aria-current')]),
      vue: document.querySelector('[data-component=settings]').getAttribute('data-settings-vue'),
    };`);
    assert.deepEqual(state, { buttons: [['Langue', 'page']], vue: 'rubrique' });
    await shot(session, 'settings-search.png');
  });

  test('a choice is saved at once and marked; a failed save is an alert and keeps the stored value', async () => {
    await search(session, 'appar', 'appearance');
    await session.execute('document.querySelector(\'input[name="density"][value="compact"]\').focus(); return 1;');
    await press(session, SPACE);
    await session.waitFor('return document.querySelector(\'[data-saved-section="appearance"]\')?.textContent === "Modification enregistrée.";', 'the saved mark');
    assert.equal(await session.execute('return document.documentElement.getAttribute("data-density");'), 'compact');
    assert.equal((await agent('fakeState')).settings.appearance.density, 'compact');

    await agent('fakeSeed', { once: { saveSettings: [{ error: { message: 'disque plein' } }] } });
    await session.execute('document.querySelector(\'input[name="darkMessageBodies"]\').focus(); return 1;');
    await press(session, SPACE);
    await session.waitFor('return document.querySelector(\'[data-save-failed-section="appearance"][role="alert"]\') !== null;', 'the failed mark');
    assert.equal(await session.execute('return document.querySelector("[data-saved-section]");'), null);
    assert.equal(await session.execute('return document.querySelector(\'[data-role="settings-status"]\').textContent;'), "Échec de l'enregistrement : la modification n'a pas été appliquée.");
    assert.notEqual((await agent('fakeState')).settings.appearance.darkMessageBodies, false);
    // The redrawn box shows the stored value again and keeps the keyboard focus.
    assert.deepEqual(await session.execute('const f = document.activeElement; return [f.name, f.checked];'), ['darkMessageBodies', true]);
    await shot(session, 'settings-failed.png');
  });

  test('the Updates section checks through the shell and says how it ended', async () => {
    await search(session, 'mises', 'updates');
    assert.equal(await session.execute('return document.querySelector(\'section[data-section="updates"] p\').textContent;'), 'Version installée : 0.1.205');
    await session.execute('document.querySelector(\'[data-action="settings.updates.check"]\').focus(); return 1;');
    await press(session, ENTER);
    await session.waitFor(`const t = document.querySelector('[data-role="settings-updates-status"]')?.textContent ?? '';
      return t === 'Cette version est à jour.' || t.startsWith("La recherche de mise à jour n'a pas abouti") || t.startsWith('Version ');`, 'the check outcome');
    await shot(session, 'settings-updates.png');
  });

  test('a backup exported through the save dialog opens in Python, without the secrets', async () => {
    await search(session, 'stockage', 'storage');
    await fill(session, 'settings.backup.export', 'passphrase', 'une phrase assez longue');
    await fill(session, 'settings.backup.export', 'confirmPassphrase', 'une phrase assez longue');
    await press(session, ENTER);
    const file = join(desktop.home, 'reglages.quibak');
    await answerSaveDialog(desktop.env, typePath(file));
    await session.waitFor('return document.querySelector(\'[data-role="settings-backup"]\').getAttribute("data-status") === "exported";', 'the backup saved');
    assert.match(await session.execute('return document.querySelector(\'[data-role="settings-backup"]\').textContent;'), /^Sauvegarde enregistrée : quillane-reglages-\d{4}-\d{2}-\d{2}\.quibak\.$/);
    const plain = JSON.parse(execFileSync('python3', [ORACLE, 'decrypt', file, 'une phrase assez longue'], { encoding: 'utf8' }));
    assert.equal(plain.appearance.density, 'compact');
    assert.equal(plain.addons, undefined);
    await shot(session, 'settings-backup.png');
  });

  test('the diagnostics dialog shows the log masked and saves it', async () => {
    await agent('stderr', { text: '[essai] envoi refusé pour dr.durand@hopital.example.fr' });
    await session.execute(`const b = document.createElement('button'); b.id = 'ouvrir-diag'; b.dataset.action = 'app.diagnostics.open'; b.textContent = 'Signaler';
      document.querySelector('.app-shell-settings').append(b); b.focus(); return 1;`);
    await press(session, ENTER);
    await session.waitFor('return document.activeElement?.getAttribute("data-role") === "diagnostics-comment";', 'the dialog with the comment focused');
    await type(session, 'La liste ne bouge plus');
    await session.waitFor('return !["Lecture du journal…", ""].includes(document.querySelector(\'[data-role="diagnostics-preview"]\').textContent);', 'the log');
    const preview = await session.execute('return document.querySelector(\'[data-role="diagnostics-preview"]\').textContent;');
    assert.ok(!preview.includes('hopital.example.fr'), preview.slice(-300));
    await session.execute('document.querySelector(\'[data-role="diagnostics-save"]\').focus(); return 1;');
    await press(session, ENTER);
    const file = join(desktop.home, 'journal.txt');
    await answerSaveDialog(desktop.env, typePath(file));
    await session.waitFor('return document.querySelector(\'[data-role="diagnostics-outcome"]\')?.textContent === "Journal enregistré.";', 'saved');
    const saved = readFileSync(file, 'utf8');
    assert.match(saved, /^QUILLANE 0\.1\.205\nSystème : .+\nLangue : fr\nDate : \d{4}-\d{2}-\d{2}T/);
    assert.ok(!saved.includes('hopital.example.fr'));
    assert.equal(await session.execute('return document.querySelector(\'[data-role="diagnostics-comment"]\').value;'), 'La liste ne bouge plus');
    await shot(session, 'diagnostics.png');
    await session.execute('document.querySelector(\'[data-role="diagnostics-comment"]\').focus(); return 1;');
    await press(session, '\uE00C');
    await session.waitFor('return document.querySelector(\'[data-role="diagnostics-dialog"]\') === null;', 'closed by Escape');
    assert.ok(existsSync(file));
  });

  test('the app lock: enabled by keyboard, its verifier is PBKDF2 of the code, which never reaches the agent', async () => {
    await search(session, 'sécu', 'security');
    await fill(session, 'settings.appLock.enable', 'code', 'Garde-2026');
    await fill(session, 'settings.appLock.enable', 'confirmCode', 'Garde-2026');
    await press(session, ENTER);
    await session.waitFor('return document.querySelector(\'[data-role="app-lock-enabled"]\') !== null;', 'the lock enabled');
    const { verifier, idleMinutes } = (await agent('fakeState')).settings.security.appLock;
    assert.equal(idleMinutes, 5);
    assert.deepEqual([verifier.algorithm, verifier.iterations], ['PBKDF2-SHA-256', 600000]);
    assert.equal(execFileSync('python3', [ORACLE, 'verifier', 'Garde-2026', verifier.salt, '600000'], { encoding: 'utf8' }), verifier.hash);
    assert.ok(!JSON.stringify(await agent('fakeCallLog')).includes('Garde-2026'), 'the code went to the agent');
  });

  test('launch locked with focus in the code field; keys stay in the lock; five wrong codes block across a reload', async () => {
    await session.execute('window.__beforeReload = true; location.reload(); return 1;');
    await session.waitFor('return window.__beforeReload === undefined && document.querySelector(\'[data-role="app-lock-layer"]:not([hidden]) input[name="code"]\') === document.activeElement;', 'locked at launch, focus in the code field');
    assert.deepEqual(await session.execute('const a = document.getElementById("app"); return [a.inert, a.hasAttribute("data-app-locked")];'), [true, true]);
    const sidebar = await session.execute('return document.documentElement.getAttribute("data-ql-sidebar");');
    await press(session, CTRL, 'b');
    for (let i = 1; i <= 5; i += 1) {
      await type(session, `faux-${i}`);
      await session.waitFor(`return document.activeElement?.name === "code" && document.activeElement.value === "faux-${i}";`, `code ${i} typed`);
      // Keys come in order: once the code is in, Ctrl+B has been through the lock.
      if (i === 1) assert.equal(await session.execute('return document.documentElement.getAttribute("data-ql-sidebar");'), sidebar);
      await press(session, ENTER);
      await session.waitFor(`return JSON.parse(localStorage.getItem("quillane.appLock.retries") || "{}").failures === ${i};`, `failure ${i}`);
      if (i < 5) await session.waitFor('return document.activeElement?.name === "code" && document.activeElement.value === "";', 'the field again');
    }
    await session.waitFor('return document.querySelector(\'[data-role="app-lock-error"]\')?.textContent.startsWith("Code incorrect. Trop d’essais : réessayez dans ") === true;', 'the wait');
    await shot(session, 'app-lock-throttled.png');
    await session.execute('window.__beforeReload = true; location.reload(); return 1;');
    await session.waitFor('return window.__beforeReload === undefined && document.querySelector(\'[data-role="app-lock-layer"]:not([hidden]) input[name="code"]\')?.disabled === true;', 'still blocked after the reload');
    // The wait shown is what the record has left of its 30 s when the page drew it, before now.
    const { text, left } = await session.execute('return { text: document.querySelector(\'[data-role="app-lock-error"]\').textContent, left: Math.ceil((JSON.parse(localStorage.getItem("quillane.appLock.retries")).blockedUntil - Date.now()) / 1000) };');
    const shown = /^Trop d’essais : réessayez dans (\d+) s\.$/.exec(text);
    assert.ok(shown, text);
    assert.ok(Number(shown[1]) <= 30 && Number(shown[1]) >= left && left > 0, `${text} with ${left} s left`);
    // Shorten the wait that the record holds, as if 30 s had passed, and reload once more.
    await session.execute('localStorage.setItem("quillane.appLock.retries", JSON.stringify({ failures: 5, blockedUntil: Date.now() + 1500 })); window.__beforeReload = true; location.reload(); return 1;');
    await session.waitFor('const f = document.querySelector(\'[data-role="app-lock-layer"]:not([hidden]) input[name="code"]\'); return window.__beforeReload === undefined && f !== null && !f.disabled && document.activeElement === f;', 'the field open again after the wait');
    await type(session, 'Garde-2026');
    await press(session, ENTER);
    await session.waitFor('return !document.getElementById("app").inert && document.querySelector(\'[data-role="app-lock-layer"]\').hidden;', 'unlocked');
    assert.equal(await session.execute('return localStorage.getItem("quillane.appLock.retries");'), '{"failures":0,"blockedUntil":0}');
    assert.ok(!JSON.stringify(await agent('fakeCallLog')).includes('faux-1'), 'a typed code went to the agent');
  });
});
