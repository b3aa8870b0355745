// An iCloud mailbox set up in the real quillane-desktop with the fake agent, by keyboard only and
// in French: the address fills Apple's servers without any search, the usual Apple password is
// refused with the app-specific password text, the app-specific one passes, and the offer to
// connect the iCloud contacts, calendars and reminders is taken, each with a reference of its own.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from '../e2e/harness.mjs';
import { KEY, pressKeys } from '../e2e/keyboard.mjs';
import { callsOf, focusOn, shot } from '../e2e/panel-session.mjs';

const ADDRESS = 'jean.martin@icloud.com';
const APPLE_PASSWORD = 'pomme-Verte-2026';
const APP_PASSWORD = 'abcd-efgh-ijkl-mnop';
const SEED = {
  page: {
    credentials: { [ADDRESS]: APP_PASSWORD },
    carddavServers: { 'https://contacts.icloud.com': [{ url: 'https://contacts.icloud.com/1234/carddavhome/card/', displayName: 'Contacts iCloud' }] },
    caldavServers: { 'https://caldav.icloud.com': [{ url: 'https://caldav.icloud.com/1234/calendars/home/', displayName: 'Maison', color: '#34aadc', readOnly: false }] },
    taskServers: { 'https://caldav.icloud.com': [{ url: 'https://caldav.icloud.com/1234/calendars/rappels/', displayName: 'Rappels' }] },
  },
};

describe('iCloud mailbox', () => {
  let desktop;
  let session;
  const agent = async (method, params = {}) => {
    const r = await session.invoke('agent_call', { method, params });
    assert.ok(!('err' in r), r.err);
    return r.ok;
  };
  const shown = (css) => `const el = document.querySelector(${JSON.stringify(css)}); return el !== null && el.getClientRects().length > 0;`;
  const text = (css) => session.execute('return document.querySelector(arguments[0])?.textContent ?? null;', css);
  const value = (css) => session.execute('return document.querySelector(arguments[0])?.value ?? null;', css);
  const typeIn = async (css, typed) => {
    await focusOn(session, css);
    await pressKeys(session, typed);
    await session.waitFor(`return document.querySelector(${JSON.stringify(css)})?.value === ${JSON.stringify(typed)};`, `${css} typed`);
  };

  before(async () => {
    desktop = await startDesktop();
    session = await startWithFakeAgent(desktop, SEED, { size: [1400, 950] });
    await session.waitFor(shown('[data-role="mail-account-chooser"]'), 'the first-account prompt');
    await session.waitFor('return document.activeElement?.id === "acc-address-email";', 'the focus on the address');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the address fills Apple’s servers; the Apple password is refused with the app-specific password text', async () => {
    await pressKeys(session, ADDRESS);
    await session.waitFor(`return document.activeElement?.value === ${JSON.stringify(ADDRESS)};`, 'the address typed');
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor(shown('[data-role="account-wizard"][data-wizard-kind="imap"]'), 'the IMAP wizard');
    await session.waitFor('return document.querySelector("[data-role=mail-discovery] [data-status]")?.getAttribute("data-status") === "provider";', 'the preset');
    assert.equal(await text('[data-role="mail-discovery"] p'), 'Réglages connus de votre fournisseur : serveurs remplis.');
    assert.deepEqual([await value('#acc-field-imapHost'), await value('#acc-field-smtpHost'), await value('#acc-field-email')], ['imap.mail.me.com', 'smtp.mail.me.com', ADDRESS]);
    assert.deepEqual(await callsOf(session, 'discoverMailSettings'), [], 'a preset makes no search');
    // The name field has the focus: the user types on.
    await session.waitFor('return document.activeElement?.id === "acc-field-displayName";', 'the focus on the name');
    await pressKeys(session, 'iCloud de Jean');
    await typeIn('#acc-field-password', APPLE_PASSWORD);
    await focusOn(session, '[data-action="test-connection"]');
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor(shown('[data-role="connection-test-result"][data-ok="false"]'), 'the refused test');
    assert.equal(await text('[data-role="connection-test-result"]'), 'iCloud demande un mot de passe d’application (identifiant Apple › Connexion et sécurité).');
    assert.equal(await value('#acc-field-password'), '', 'the typed password left the field');
    await shot(session, 'accounts-icloud-app-password.png');
  });

  test('the app-specific password creates the account, and the contacts, calendars and reminders follow', async () => {
    await typeIn('#acc-field-password', APP_PASSWORD);
    // Enter in the password field submits the form.
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor('return document.querySelector("[data-role=account-wizard]") === null;', 'the wizard closed');
    const [entry] = (await agent('fakeState')).accounts;
    assert.deepEqual([entry.account.email, entry.account.provider, entry.account.endpoints.imapHost], [ADDRESS, 'icloud', 'imap.mail.me.com']);
    await session.waitFor(shown('[data-role="icloud-dav-notice"][data-status="offered"]'), 'the iCloud offer');
    assert.equal(await text('[data-role="icloud-dav-notice"] p'), 'Synchroniser aussi vos contacts, votre agenda et vos rappels iCloud ?');
    await shot(session, 'accounts-icloud-offer.png');
    // The closed wizard hands the keyboard to the offer's answer.
    await session.waitFor('return document.activeElement?.getAttribute("data-icloud-dav") === "accept";', 'the focus on the offer');
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor('return document.querySelector("[data-role=icloud-dav-notice]")?.getAttribute("data-status") === "done";', 'the iCloud result');
    assert.equal(await text('[data-role="icloud-dav-notice"] p'), 'Contacts : reliés · Agenda : reliés · Rappels : reliés');
    await shot(session, 'accounts-icloud-done.png');
    // One reference per area, each kept by what it connected; the mailbox keeps its password.
    const asked = await callsOf(session, 'icloudDavCredentials');
    assert.deepEqual(asked, [{ accountId: entry.account.id }, { accountId: entry.account.id }, { accountId: entry.account.id }]);
    const state = await agent('fakeState');
    const held = JSON.stringify([state.accounts, state.settings]);
    assert.equal(state.secrets.length, 4);
    assert.deepEqual(state.secrets.filter((ref) => !held.includes(`"${ref}"`)), [], 'every secret is held');
    const calls = JSON.stringify(await agent('fakeCallLog'));
    assert.ok(!calls.includes(APPLE_PASSWORD) && !calls.includes(APP_PASSWORD), 'typed passwords go only to setSecret');
    const log = (await session.invoke('read_diagnostic_log', {})).ok ?? '';
    assert.ok(!log.includes(APPLE_PASSWORD) && !log.includes(APP_PASSWORD), 'typed passwords never reach the diagnostic log');
    await session.waitFor('return document.activeElement?.getAttribute("data-icloud-dav") === "later";', 'the focus on Fermer');
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor('return document.querySelector("[data-role=icloud-dav-notice]") === null;', 'the notice closed');
  });
});
