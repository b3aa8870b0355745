// Where the keyboard is in the real quillane-desktop while the account setup works, by keyboard
// only: a button pressed keeps the focus while its work runs (the fake agent holds the answer) and
// after its result is drawn; once "Ajouter la boîte" has added the account, the focus is on the new
// mailbox's inbox in the folder list, from the first-account prompt and from the settings alike.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from '../e2e/harness.mjs';
import { KEY, pressKeys, tabTo } from '../e2e/keyboard.mjs';
import { focusOn, shot } from '../e2e/panel-session.mjs';

const CABINET = { source: 'domain-autoconfig', endpoints: { imapHost: 'imap.cabinet-durand.fr', imapPort: 993, smtpHost: 'smtp.cabinet-durand.fr', smtpPort: 465 }, tlsMode: 'implicit-tls' };
const SEED = {
  page: {
    credentials: { 'jean@cabinet-durand.fr': 'mot-de-passe-jean', 'marie@cabinet-durand.fr': 'mot-de-passe-marie' },
    discovery: { 'cabinet-durand.fr': CABINET },
    // The first test is held until the test releases it: the focus is looked at while it runs.
    once: { testConnection: [{ hold: true }] },
  },
};

describe('focus in the account setup', () => {
  let desktop;
  let session;
  const agent = async (method, params = {}) => {
    const r = await session.invoke('agent_call', { method, params });
    assert.ok(!('err' in r), r.err);
    return r.ok;
  };
  const focused = (css) => `return document.activeElement?.matches(${JSON.stringify(css)}) === true;`;
  const where = () => session.execute('const a = document.activeElement; return a ? `${a.tagName.toLowerCase()}${a.id ? "#" + a.id : ""} ${a.getAttribute("data-action") ?? a.getAttribute("name") ?? ""} ${(a.textContent ?? "").trim().slice(0, 30)}` : "none";');
  /** The focus is on `css` now and still after the page has drawn twice more. */
  const stays = async (css, what) => {
    await session.waitFor(focused(css), what);
    await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
    assert.ok(await session.execute(focused(css)), `${what}: the focus went to ${await where()}`);
  };
  const TEST = '[data-action="test-connection"]';
  const SUBMIT = 'form[data-form="add-imap-account"] button[type="submit"]';
  const NEW_INBOX = 'main.app-shell-mail [data-action="folder.select"][aria-current="true"]';

  /** From the wizard's name field: the name, the password, a test that passes, and the account added. */
  async function fillTestAndAdd(name, password) {
    await session.waitFor(focused('#acc-field-displayName'), 'the name field focused');
    await pressKeys(session, name);
    await session.waitFor(`return document.getElementById("acc-field-displayName").value === ${JSON.stringify(name)};`, 'the name typed');
    await tabTo(session, '#acc-field-password');
    await pressKeys(session, password);
    await session.waitFor(`return document.getElementById("acc-field-password").value.length === ${password.length};`, 'the password typed');
    await tabTo(session, TEST);
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=connection-test-result]")?.getAttribute("data-ok") === "true";', 'the passed test');
    await stays(TEST, 'after the passed test');
    await tabTo(session, SUBMIT);
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=account-wizard]") === null;', 'the wizard closed');
    await stays(NEW_INBOX, 'on the new mailbox');
    assert.equal(await session.execute('return document.activeElement.textContent;'), 'Boîte de réception');
  }

  before(async () => {
    desktop = await startDesktop();
    session = await startWithFakeAgent(desktop, SEED, { size: [1400, 950] });
    await session.waitFor(focused('#acc-address-email'), 'the first-account prompt');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the first account: the test button keeps the focus while testing and after; the new inbox takes it after adding', async () => {
    await pressKeys(session, 'jean@cabinet-durand.fr');
    await session.waitFor('return document.getElementById("acc-address-email")?.value === "jean@cabinet-durand.fr";', 'the address typed');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=mail-discovery] [data-status]")?.getAttribute("data-status") === "domain-autoconfig";', 'the servers found');
    await session.waitFor(focused('#acc-field-displayName'), 'the name field focused');
    await tabTo(session, '#acc-field-password');
    await pressKeys(session, 'pas-le-bon');
    await tabTo(session, TEST);
    await pressKeys(session, KEY.ENTER);
    await session.waitFor(`return document.querySelector(${JSON.stringify(TEST)})?.getAttribute("aria-busy") === "true";`, 'the test running');
    await stays(TEST, 'while the test runs');
    await shot(session, 'accounts-focus-testing.png');
    await agent('release');
    await session.waitFor('return document.querySelector("[data-role=connection-test-result]")?.getAttribute("data-ok") === "false";', 'the failed test');
    await stays(TEST, 'after the failed test');
    // Enter again on the focused button tests again.
    await focusOn(session, '#acc-field-displayName');
    await fillTestAndAdd('Cabinet Jean', 'mot-de-passe-jean');
    await shot(session, 'accounts-focus-added.png');
  });

  test('from the settings: the search button keeps the focus while searching; the new inbox takes it after adding', async () => {
    await focusOn(session, 'button[data-action="app.panel"][data-panel="settings"]');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-action=\'settings.section\'][data-section=accounts]")?.getClientRects().length > 0;', 'the settings');
    await focusOn(session, '[data-action="settings.section"][data-section="accounts"]');
    await pressKeys(session, KEY.ENTER);
    const opener = '[data-component="account-settings"] [data-action="settings.account.setup.open"]';
    await session.waitFor(`return document.querySelector(${JSON.stringify(opener)})?.getClientRects().length > 0;`, 'the accounts section');
    await focusOn(session, opener);
    await pressKeys(session, KEY.ENTER);
    await session.waitFor(focused('#acc-address-email'), 'the address field of the dialog');
    await pressKeys(session, 'marie@cabinet-durand.fr');
    await session.waitFor('return document.getElementById("acc-address-email")?.value === "marie@cabinet-durand.fr";', 'the address typed');
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=mail-discovery] [data-status]")?.getAttribute("data-status") === "domain-autoconfig";', 'the servers found');
    // A search asked again is held: the focus stays on its button while it runs and after.
    await agent('fakeSeed', { once: { discoverMailSettings: [{ hold: true }] } });
    const SEARCH = '[data-action="settings.account.discover"]';
    await tabTo(session, SEARCH);
    await pressKeys(session, KEY.ENTER);
    await session.waitFor('return document.querySelector("[data-role=mail-discovery] [data-status]")?.getAttribute("data-status") === "pending";', 'the search running');
    await stays(SEARCH, 'while the search runs');
    await agent('release');
    await session.waitFor('return document.querySelector("[data-role=mail-discovery] [data-status]")?.getAttribute("data-status") === "not-found";', 'the search ended');
    await stays(SEARCH, 'after the search');
    await focusOn(session, '#acc-field-displayName');
    await fillTestAndAdd('Cabinet Marie', 'mot-de-passe-marie');
    assert.equal(await session.execute('return document.querySelector("main.app-shell-mail .app-mailbox-title span")?.textContent;'), 'Cabinet Marie');
  });
});
