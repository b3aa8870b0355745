// The settings screens in the real quillane-desktop with the fake agent: the navigation search by
// keyboard, a choice saved at once with its mark, and a failed save shown as an alert.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startDesktop } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const BINARY = process.env.QUILLANE_DESKTOP;
const OUTPUT = process.env.E2E_OUTPUT ?? join(here, 'output');

export async function press(session, ...keys) {
  const down = keys.map((value) => ({ type: 'keyDown', value }));
  const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
  await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions: [...down, ...up] }] });
  await session.command('DELETE', '/actions');
}

export async function type(session, text) {
  const actions = [...text].flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
  await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions }] });
  await session.command('DELETE', '/actions');
}

export async function shot(session, name) {
  mkdirSync(OUTPUT, { recursive: true });
  // Two frames and a pause, so the picture shows what the page has just drawn.
  await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); await new Promise((r) => setTimeout(r, 300));');
  const file = join(OUTPUT, name);
  writeFileSync(file, await session.screenshot());
  return file;
}

const TAB = '\uE004';
const ENTER = '\uE007';
const SPACE = '\uE00D';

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
    session = await desktop.session(BINARY, {
      env: { QUILLANE_AGENT_ENTRY: process.env.QUILLANE_FAKE_AGENT, QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT_JSON: JSON.stringify(script) },
    });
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
    await session.execute(`const s = document.querySelector('[data-role="settings-nav-search"]'); s.focus(); s.select(); return 1;`);
    await type(session, 'appar');
    await session.waitFor('return document.querySelector(\'section[data-section="appearance"]\') !== null;', 'the appearance section');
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
});
