// Forms whose fields are read on submit, in the real quillane-desktop with the fake agent, by
// keyboard only: the user types, something else draws the screen again meanwhile (a message
// arrives, another choice of the section is saved), the user types on and submits, and what
// reaches the agent (or the page's own check) is everything typed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { cabinetScript, callsOf, focusOn, shot, startOnAccount } from './panel-session.mjs';
import { KEY, pressKeys, tabTo } from './keyboard.mjs';

const ORACLE = join(dirname(fileURLToPath(import.meta.url)), '../python/settings_crypto_oracle.py');

describe('typing through a redraw', () => {
  let desktop;
  let session;
  const agent = async (method, params = {}) => (await session.invoke('agent_call', { method, params })).ok;
  const valueIs = (selector, value) => session.waitFor(`return document.querySelector(${JSON.stringify(selector)})?.value === ${JSON.stringify(value)};`, `${selector} reading "${value}"`);

  before(async () => {
    ({ desktop, session } = await startOnAccount(cabinetScript()));
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('a folder name typed while a message arrives is created whole', async () => {
    await tabTo(session, '[data-action="folder.new"]');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.activeElement?.id === "ql-folder-name";', 'the name field focused');
    await pressKeys(session, 'Fact');
    await valueIs('#ql-folder-name', 'Fact');
    await agent('fakeNewMessage', {
      accountId: 'account_cabinet',
      message: { id: 'arrive-1', uid: 900, messageId: '<arrive-1@hopital.invalid>', subject: 'Compte rendu opératoire', from: 'Dr Bernard <bernard@hopital.invalid>', to: ['dr.martin@cabinet.invalid'], date: '2026-12-19T08:00:00Z', seen: false, hasAttachments: false, body: { text: 'Bonjour' } },
    });
    await session.waitFor('return document.querySelector(\'[data-component=message-row][data-message-id="arrive-1"]\') !== null;', 'the new message listed');
    // The list was drawn again around the form: the field kept its text and the focus.
    await valueIs('#ql-folder-name', 'Fact');
    assert.equal(await session.execute('return document.activeElement?.id;'), 'ql-folder-name');
    await pressKeys(session, 'ures');
    await valueIs('#ql-folder-name', 'Factures');
    await shot(session, 'forms-redraw-folder.png');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return [...document.querySelectorAll("[data-component=folder-row] .ql-folder-label")].some((l) => l.textContent === "Factures");', 'the folder in the tree');
    assert.deepEqual((await callsOf(session, 'createFolder')).map((c) => c.name), ['Factures']);
  });

  test('an app lock code typed, then another choice of the section saved, is the code checked and kept', async () => {
    await focusOn(session, 'button[data-action="app.panel"][data-panel="settings"]');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector(\'[data-role="settings-nav-search"]\') !== null;', 'the settings');
    await focusOn(session, '[data-role="settings-nav-search"]');
    await pressKeys(session, 'sécu');
    await valueIs('[data-role="settings-nav-search"]', 'sécu');
    await session.waitFor('return document.querySelector(\'section[data-section="security"] form[data-form="settings.appLock.enable"]\') !== null;', 'the security section');
    await focusOn(session, 'form[data-form="settings.appLock.enable"] [name="code"]');
    await pressKeys(session, 'Garde-');
    await valueIs('form[data-form="settings.appLock.enable"] [name="code"]', 'Garde-');
    // Another choice of the section, saved at once: the section is drawn again with its mark.
    await focusOn(session, 'form[data-form="settings.junk"] [name="adaptive"]');
    await pressKeys(session, ' ');
    await session.waitFor('return document.querySelector(\'[data-saved-section="security"]\')?.textContent === "Modification enregistrée.";', 'the saved mark');
    assert.equal((await agent('fakeState')).settings.junk.adaptive, false);
    await valueIs('form[data-form="settings.appLock.enable"] [name="code"]', 'Garde-');
    await focusOn(session, 'form[data-form="settings.appLock.enable"] [name="code"]');
    await pressKeys(session, KEY.END, '2026');
    await valueIs('form[data-form="settings.appLock.enable"] [name="code"]', 'Garde-2026');
    await tabTo(session, 'form[data-form="settings.appLock.enable"] [name="confirmCode"]');
    await pressKeys(session, 'Garde-2026');
    await valueIs('form[data-form="settings.appLock.enable"] [name="confirmCode"]', 'Garde-2026');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector(\'[data-role="app-lock-enabled"]\') !== null;', 'the lock enabled (the two codes agreed)');
    const { verifier } = (await agent('fakeState')).settings.security.appLock;
    assert.equal(execFileSync('python3', [ORACLE, 'verifier', 'Garde-2026', verifier.salt, String(verifier.iterations)], { encoding: 'utf8' }), verifier.hash);
    assert.ok(!JSON.stringify(await agent('fakeCallLog')).includes('Garde-2026'), 'the code went to the agent');
    await shot(session, 'forms-redraw-lock.png');
  });
});
