// The account setup in the real quillane-desktop with the fake agent, as a new user meets it: the
// first-account prompt, an address typed, a wrong then a right password tested, cancel, and the
// account saved and shown. After each flow every secret the agent holds belongs to a stored
// account, and typed passwords never reach the shell's diagnostic log.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from '../e2e/harness.mjs';

const WRONG = 'pas-le-bon-9431';
const RIGHT = 'le-bon-mot-7782';
const SEED = {
  page: {
    credentials: { 'jean@cabinet-durand.fr': RIGHT },
    discovery: {
      'cabinet-durand.fr': {
        source: 'domain-autoconfig',
        endpoints: { imapHost: 'imap.cabinet-durand.fr', imapPort: 993, smtpHost: 'smtp.cabinet-durand.fr', smtpPort: 465 },
        tlsMode: 'implicit-tls',
      },
    },
  },
};
const OUTPUT = process.env.E2E_OUTPUT ?? join(process.cwd(), 'output');

describe('account setup', () => {
  let desktop;
  let session;

  const agent = async (method, params = {}) => {
    const r = await session.invoke('agent_call', { method, params });
    assert.ok(!('err' in r), r.err);
    return r.ok;
  };
  const find = async (css) => Object.values(await session.command('POST', '/element', { using: 'css selector', value: css }))[0];
  const type = async (css, text) => session.command('POST', `/element/${await find(css)}/value`, { text });
  // Real key presses, as the user's keyboard makes them.
  const press = async (...keys) => {
    await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions: [...keys.flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }])] }] });
    await session.command('DELETE', '/actions');
  };
  const ENTER = '\uE007';
  const ESCAPE = '\uE00C';
  const focusAndPress = async (css, key = ENTER) => {
    await session.execute('document.querySelector(arguments[0]).focus(); return 1;', css);
    await press(key);
  };
  const shown = (css) => `const el = document.querySelector(${JSON.stringify(css)}); return el !== null && el.getClientRects().length > 0;`;
  const text = (css) => session.execute('return document.querySelector(arguments[0])?.textContent ?? null;', css);

  async function expectHygiene() {
    const state = await agent('fakeState');
    const held = new Set(state.accounts.flatMap((r) => [r.account.auth?.passwordSecretRef, r.account.auth?.tokenSecretRef]));
    assert.deepEqual(state.secrets.filter((ref) => !held.has(ref)), [], 'every secret is held by a stored account');
    const calls = JSON.stringify(await agent('fakeCallLog'));
    assert.ok(!calls.includes(WRONG) && !calls.includes(RIGHT), 'typed passwords go only to setSecret');
    const log = (await session.invoke('read_diagnostic_log', {})).ok ?? '';
    assert.ok(!log.includes(WRONG) && !log.includes(RIGHT), 'typed passwords never reach the diagnostic log');
  }

  before(async () => {
    mkdirSync(OUTPUT, { recursive: true });
    desktop = await startDesktop();
    session = await startWithFakeAgent(desktop, SEED);
    await session.waitFor(shown('[data-role="mail-account-chooser"]'), 'the first-account prompt');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the prompt takes the address from the keyboard and the search fills the servers', async () => {
    assert.equal(await text('#acc-prompt-title'), 'Ajouter une boîte mail');
    // The address field has the focus: typing goes there, Enter continues.
    assert.equal(await session.execute('return document.activeElement?.id;'), 'acc-address-email');
    await type('#acc-address-email', 'jean@cabinet-durand.fr');
    await press(ENTER);
    await session.waitFor(shown('[data-role="account-wizard"][data-wizard-kind="imap"]'), 'the IMAP wizard');
    await session.waitFor('return document.querySelector("[data-role=mail-discovery] [data-status]")?.getAttribute("data-status") === "domain-autoconfig";', 'the search result');
    assert.equal(await session.execute('return document.getElementById("acc-field-imapHost").value;'), 'imap.cabinet-durand.fr');
    assert.equal(await text('[data-role="mail-discovery"] p'), 'Réglages publiés par votre domaine : serveurs remplis.');
  });

  test('a wrong password is refused, Escape cancels and deletes its secret', async () => {
    await type('#acc-field-displayName', 'Cabinet Durand');
    await type('#acc-field-password', WRONG);
    await focusAndPress('[data-action="test-connection"]');
    await session.waitFor(shown('[data-role="connection-test-result"][data-ok="false"]'), 'the refused test');
    assert.equal(await text('[data-role="connection-test-result"]'), 'Identifiant ou mot de passe refusé par le serveur.');
    // The field was emptied: the secret is in the agent, its reference in the wizard.
    assert.equal(await session.execute('return document.getElementById("acc-field-password").value;'), '');
    assert.match(await session.execute('return document.getElementById("acc-field-password").placeholder;'), /Mot de passe du dernier test conservé/);
    assert.equal((await agent('fakeState')).secrets.length, 1);
    writeFileSync(join(OUTPUT, 'accounts-wizard-refused.png'), await session.screenshot());
    await press(ESCAPE);
    await session.waitFor(shown('[data-role="mail-account-chooser"]'), 'the prompt again');
    assert.deepEqual((await agent('fakeState')).secrets, []);
    await expectHygiene();
  });

  test('the right password passes, the account is saved, connected and shown', async () => {
    await type('#acc-address-email', 'jean@cabinet-durand.fr');
    await press(ENTER);
    await session.waitFor(shown('[data-role="account-wizard"]'), 'the wizard');
    await session.waitFor('return document.querySelector("[data-role=mail-discovery] [data-status]")?.getAttribute("data-status") === "domain-autoconfig";', 'the search result');
    await type('#acc-field-displayName', 'Cabinet Durand');
    await type('#acc-field-password', WRONG);
    await focusAndPress('[data-action="test-connection"]');
    await session.waitFor(shown('[data-role="connection-test-result"][data-ok="false"]'), 'the refused test');
    await type('#acc-field-password', RIGHT);
    await focusAndPress('[data-action="test-connection"]');
    await session.waitFor(shown('[data-role="connection-test-result"][data-ok="true"]'), 'the passed test');
    assert.equal((await agent('fakeState')).secrets.length, 1, 'the refused secret was replaced');
    writeFileSync(join(OUTPUT, 'accounts-wizard-passed.png'), await session.screenshot());
    // The password field is left empty: the tested secret is used.
    await focusAndPress('#acc-field-displayName');
    await session.waitFor('return document.querySelector("[data-role=account-wizard]") === null;', 'the wizard closed');
    const state = await agent('fakeState');
    assert.equal(state.accounts.length, 1);
    assert.deepEqual(state.accounts[0].account.email, 'jean@cabinet-durand.fr');
    assert.deepEqual(state.connected, [state.accounts[0].account.id]);
    await session.waitFor(shown('[data-role="message-list-empty"], [data-role="message-list"]'), 'the new mailbox');
    // Saved before connected, and connected once: the mail view showing it takes that connection.
    const methods = (await agent('fakeCallLog')).map((c) => c.method).filter((m) => m === 'saveAccountRecord' || m === 'addAccount');
    assert.deepEqual(methods, ['saveAccountRecord', 'addAccount'], 'saved before connected, connected once');
    assert.equal(await session.execute('return document.querySelector("[data-role=mail-account-chooser]");'), null);
    await expectHygiene();
  });
});
