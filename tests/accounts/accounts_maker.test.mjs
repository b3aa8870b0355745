// The account flows of a device signed in to the maker account, in the real quillane-desktop with
// the fake agent, by keyboard only and in French: a mailbox received from another device opened
// by its password from the mail view, the device-linking pop-up answered, Exchange calendar
// replies refused for another Microsoft account, and a mailbox migration followed to its end.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from '../e2e/harness.mjs';
import { KEY, pressKeys } from '../e2e/keyboard.mjs';
import { callsOf, focusOn, shot } from '../e2e/panel-session.mjs';

const WRONG = 'pas-le-bon-5120';
const RIGHT = 'le-bon-accueil-3387';
const AWAITING = 'quillane:awaiting-credentials';

const record = (id, name, order, extra = {}) => ({
  account: {
    id,
    type: 'imap',
    displayName: name,
    email: `${id}@cabinet-durand.fr`,
    endpoints: { imapHost: 'imap.cabinet-durand.fr', imapPort: 993, smtpHost: 'smtp.cabinet-durand.fr', smtpPort: 465 },
    tls: { mode: 'implicit-tls', minVersion: 'TLS1.2', rejectUnauthorized: true },
    auth: { kind: 'password', username: `${id}@cabinet-durand.fr`, passwordSecretRef: `ref-${id}` },
    ...extra,
  },
  identity: {},
  includeInUnifiedInbox: false,
  specialFolderOverrides: {},
  order,
});
const GRAPH = record('direction', 'Direction', 1, {
  email: 'direction@cabinet-durand.fr',
  provider: 'outlook',
  protocol: 'exchange',
  endpoints: { imapHost: 'outlook.office365.com', imapPort: 993, smtpHost: 'smtp-mail.outlook.com', smtpPort: 587 },
  tls: { mode: 'starttls', minVersion: 'TLS1.2', rejectUnauthorized: true },
  auth: { kind: 'oauth2', username: 'direction@cabinet-durand.fr', tokenSecretRef: 'jeton-direction' },
});
// The last account is the one the mail view opens first: the one received from another device.
const ACCUEIL = record('accueil', 'Accueil', 2, { auth: { kind: 'password', username: 'accueil@cabinet-durand.fr', passwordSecretRef: AWAITING } });
const SEED = {
  page: {
    accounts: [record('ancien', 'Ancien cabinet', 0), GRAPH, ACCUEIL],
    secrets: { 'ref-ancien': 'a', 'jeton-direction': 't' },
    credentials: { 'accueil@cabinet-durand.fr': RIGHT },
    issuer: { emetteur: 'https://connexion.cabinet-durand.fr' },
    session: {
      identity: { subject: 'dr-durand', email: 'dr.durand@cabinet-durand.fr', displayName: 'Dr Durand' },
      accessTokenRef: 'ref-acces', idTokenRef: 'ref-id', expiresAt: Date.UTC(2099, 0, 1),
    },
    oauthProviders: ['microsoft'],
    // The Microsoft sign-in comes back with another account than the mailbox's.
    oauth: { microsoft: 'secretariat@autre-cabinet.fr' },
    tolvaren: { passReads: 2 },
  },
};

describe('maker account', () => {
  let desktop;
  let session;
  const agent = async (method, params = {}) => {
    const r = await session.invoke('agent_call', { method, params });
    assert.ok(!('err' in r), r.err);
    return r.ok;
  };
  const shown = (css) => `const el = document.querySelector(${JSON.stringify(css)}); return el !== null && el.getClientRects().length > 0;`;
  const gone = (css) => `return document.querySelector(${JSON.stringify(css)}) === null;`;
  const text = (css) => session.execute('return document.querySelector(arguments[0])?.textContent ?? null;', css);
  /** Focuses a control as Tab would reach it and presses a key on it. */
  const activate = async (css, key = KEY.ENTER) => {
    await focusOn(session, css);
    await pressKeys(session, [key]);
  };
  /** Types into a field reached by focus, then presses Enter in it. */
  const typeIn = async (css, value) => {
    await focusOn(session, css);
    await pressKeys(session, value);
    await session.waitFor(`return document.querySelector(${JSON.stringify(css)})?.value === ${JSON.stringify(value)};`, `${css} typed`);
  };
  const openSection = async (id) => {
    await activate(`[data-action="settings.section"][data-section="${id}"]`);
    await session.waitFor(shown(`section.settings-section[data-section="${id}"]`), `the ${id} section`);
  };

  before(async () => {
    desktop = await startDesktop();
    session = await startWithFakeAgent(desktop, SEED, { size: [1400, 950] });
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('a mailbox from another device waits for its password, is opened by it and connected once', async () => {
    await session.waitFor(shown('[data-role="account-awaiting-credentials"]'), 'the awaiting block');
    assert.equal(await text('[data-role="account-awaiting-credentials"] button'), 'Saisir le mot de passe');
    assert.equal((await callsOf(session, 'addAccount')).some((p) => p.accountId === 'accueil'), false, 'not connected without its password');
    await shot(session, 'accounts-maker-awaiting.png');
    await activate('[data-role="account-awaiting-credentials"] button');
    await session.waitFor(shown('[data-role="inventory-awaiting"] form[data-account-id="accueil"]'), 'the password form');
    await typeIn('#acc-unlock-accueil', WRONG);
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor('return document.querySelector("[data-role=inventory-awaiting] [role=alert]")?.textContent === "Identifiant ou mot de passe refusé par le serveur.";', 'the refused password');
    // The refused password's secret is gone; the mailbox still waits.
    let state = await agent('fakeState');
    assert.deepEqual(state.secrets.sort(), ['jeton-direction', 'ref-ancien']);
    assert.equal(state.accounts.find((r) => r.account.id === 'accueil').account.auth.passwordSecretRef, AWAITING);
    await shot(session, 'accounts-maker-unlock-refused.png');
    await typeIn('#acc-unlock-accueil', RIGHT);
    await pressKeys(session, [KEY.ENTER]);
    await session.waitFor(shown('section.settings-section[data-section="accounts"]'), 'back to the accounts section');
    state = await agent('fakeState');
    const ref = state.accounts.find((r) => r.account.id === 'accueil').account.auth.passwordSecretRef;
    assert.notEqual(ref, AWAITING);
    assert.deepEqual(state.secrets.sort(), ['jeton-direction', 'ref-ancien', ref].sort(), 'only the accepted password stays');
    // The mail view now opens the mailbox, connected once.
    await activate('[data-action="app.panel"][data-panel="mail"]');
    await session.waitFor(shown('[data-role="message-list"], [data-role="message-list-empty"]'), 'the opened mailbox');
    const connections = (await callsOf(session, 'addAccount')).filter((p) => p.accountId === 'accueil');
    assert.deepEqual(connections.map((p) => p.passwordSecretRef), [ref]);
    const calls = JSON.stringify(await agent('fakeCallLog'));
    assert.ok(!calls.includes(WRONG) && !calls.includes(RIGHT), 'typed passwords go only to setSecret');
    const log = (await session.invoke('read_diagnostic_log', {})).ok ?? '';
    assert.ok(!log.includes(WRONG) && !log.includes(RIGHT), 'typed passwords never reach the diagnostic log');
  });

  test('the device-linking pop-up: put aside by Escape, then claimed, compared and approved', async () => {
    await agent('fakePairingIncoming', { requests: [{ id: 'tablette', label: 'Tablette de l’accueil', createdAt: new Date().toISOString(), claimed: false, code: '' }] });
    await agent('fakeEmit', { event: 'pairing-request', payload: { count: 1 } });
    await session.waitFor(shown('[data-component="device-pairing-popup"]'), 'the pop-up');
    assert.equal(await text('#acc-pairing-title'), 'Un nouvel appareil demande à rejoindre votre compte');
    assert.equal(await text('[data-ql-status-item="device-pairing"]'), "Un nouveau QUILLANE demande l'accès à vos boîtes");
    // The primary answer has the focus.
    await session.waitFor('return document.activeElement?.getAttribute("data-action") === "app.devicePairing.claim";', 'the focus on the primary answer');
    await shot(session, 'accounts-pairing-question.png');
    // Escape puts the request aside: it stays hidden at the next reads.
    await pressKeys(session, [KEY.ESCAPE]);
    await session.waitFor(gone('[data-component="device-pairing-popup"]'), 'the pop-up put aside');
    const reads = (await callsOf(session, 'devicePairingIncoming')).length;
    await agent('fakeEmit', { event: 'pairing-request', payload: { count: 1 } });
    for (let k = 0; k < 300 && (await callsOf(session, 'devicePairingIncoming')).length <= reads; k++) await new Promise((r) => setTimeout(r, 100));
    assert.ok((await callsOf(session, 'devicePairingIncoming')).length > reads, 'read again on the event');
    await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
    assert.equal(await session.execute(gone('[data-component="device-pairing-popup"]')), true, 'still put aside');
    // The status-bar item brings it back; Escape puts it aside again.
    await activate('[data-ql-status-item="device-pairing"]');
    await session.waitFor(shown('[data-component="device-pairing-popup"]'), 'the pop-up from the status bar');
    await session.waitFor('return document.activeElement?.getAttribute("data-action") === "app.devicePairing.claim";', 'the focus on the primary answer again');
    await pressKeys(session, [KEY.ESCAPE]);
    await session.waitFor(gone('[data-component="device-pairing-popup"]'), 'the pop-up put aside again');
    // Claimed from the settings' incoming list: the changed request comes back as the pop-up.
    await activate('[data-action="app.panel"][data-panel="settings"]');
    await session.waitFor(shown('[data-action="settings.section"][data-section="brelloc"]'), 'the settings');
    await agent('devicePairingClaim', { id: 'tablette' });
    await agent('fakeEmit', { event: 'pairing-request', payload: { count: 1 } });
    await session.waitFor(shown('[data-component="device-pairing-popup"]'), 'the pop-up back once claimed');
    await session.waitFor('return document.querySelector("[data-role=pairing-code]")?.textContent === "123 456";', 'the code to compare');
    await session.waitFor('return document.activeElement?.getAttribute("data-action") === "app.devicePairing.approve";', 'the focus on approve');
    // Tab stays inside the dialog.
    await pressKeys(session, [KEY.TAB]);
    await session.waitFor('return document.activeElement?.getAttribute("data-action") === "app.devicePairing.refuse";', 'Tab to refuse');
    await pressKeys(session, [KEY.TAB]);
    await session.waitFor('return document.activeElement?.closest("[data-component=device-pairing-popup]") !== null;', 'Tab kept in the dialog');
    await shot(session, 'accounts-pairing-compare.png');
    await activate('[data-action="app.devicePairing.approve"]');
    await session.waitFor(gone('[data-component="device-pairing-popup"]'), 'the pop-up gone');
    assert.deepEqual(await callsOf(session, 'devicePairingApprove'), [{ id: 'tablette' }]);
    await agent('fakeEmit', { event: 'pairing-request', payload: { count: 0 } });
    await session.waitFor(gone('[data-ql-status-item="device-pairing"]'), 'the status item gone');
  });

  test('Exchange calendar replies signed in with another Microsoft account change nothing', async () => {
    await openSection('accounts');
    await activate('[data-action="settings.account.open"][data-account-id="direction"]');
    await session.waitFor('return document.querySelector("[data-role=account-detail]")?.getAttribute("data-account-id") === "direction";', 'the Direction detail');
    const before = await agent('fakeState');
    await activate('[data-action="settings.account.meetingResponse.request"]');
    await session.waitFor('return document.querySelector("[data-role=account-meeting-response-status]")?.getAttribute("data-status") === "wrongAccount";', 'the refusal');
    assert.equal(await text('[data-role="account-meeting-response-status"]'), 'Connexion avec un autre compte Microsoft que celui de la boîte.');
    assert.equal(await session.execute('return document.querySelector("[data-role=account-meeting-response-status]").getAttribute("role");'), 'alert');
    const [signIn] = await callsOf(session, 'oauthSignIn');
    assert.deepEqual([signIn.provider, signIn.loginHint, signIn.meetingResponse, signIn.keepScopesOf], ['microsoft', 'direction@cabinet-durand.fr', true, 'jeton-direction']);
    const after = await agent('fakeState');
    assert.deepEqual(after.accounts.find((r) => r.account.id === 'direction'), before.accounts.find((r) => r.account.id === 'direction'), 'the mailbox unchanged');
    assert.deepEqual(after.secrets.sort(), before.secrets.sort(), 'the other account’s token released');
    // Still offered: the user may try again with the right account.
    assert.equal(await session.execute(shown('[data-action="settings.account.meetingResponse.request"]')), true);
    await shot(session, 'accounts-meeting-wrong-account.png');
  });

  test('a migration is started, its first pass followed to the end, synchronised again and stopped', async () => {
    await openSection('migration');
    assert.equal(await text('[data-section-body="migration"] p:not(.settings-help)'), 'Aucune campagne de migration.');
    // The selects are moved by the keyboard: the first option is empty, then the accounts in order.
    await focusOn(session, '#tolvaren-source');
    await pressKeys(session, [KEY.DOWN]);
    await session.waitFor('return document.getElementById("tolvaren-source").value === "ancien";', 'the source chosen');
    await focusOn(session, '#tolvaren-target');
    await pressKeys(session, [KEY.DOWN], [KEY.DOWN], [KEY.DOWN]);
    await session.waitFor('return document.getElementById("tolvaren-target").value === "accueil";', 'the target chosen');
    await activate('form[data-form="tolvaren.start"] button[type="submit"]');
    await session.waitFor('return document.querySelector("[data-role=tolvaren-notice]")?.textContent === "Coexistence démarrée : le premier passage est en cours.";', 'the started notice');
    const campaign = '[data-role="tolvaren-campaigns"] > li[data-campaign-id]';
    await session.waitFor(`return document.querySelector(${JSON.stringify(campaign)})?.textContent.includes("Passage en cours…") === true;`, 'the pass in progress');
    assert.match(await text(`${campaign} h3`), /^Ancien cabinet → Accueil$/u);
    await shot(session, 'accounts-migration-progress.png');
    // The page reads the status again on its own while the pass runs.
    await session.waitFor(`return document.querySelector(${JSON.stringify(campaign)})?.getAttribute("data-health") === "ok";`, 'the first pass done');
    const cells = () => session.execute(`return [...document.querySelectorAll(${JSON.stringify(`${campaign} tbody tr`)})].map((r) => [...r.children].map((c) => c.textContent));`);
    assert.deepEqual((await cells())[0], ['Courrier', 'OK', '3', '0', '0', '0', '3']);
    assert.equal(await session.execute(`return document.querySelector(${JSON.stringify(campaign)}).textContent.includes("Passage en cours…");`), false);
    await activate('[data-action="tolvaren.runNow"]');
    await session.waitFor('return document.querySelector("[data-role=tolvaren-notice]")?.textContent === "Passage terminé.";', 'the pass asked for');
    await session.waitFor(`return document.querySelector(${JSON.stringify(`${campaign} tbody tr td:last-child`)})?.textContent === "6";`, 'the total after two passes');
    await shot(session, 'accounts-migration-done.png');
    const [config] = await agent('tolvarenConfigList');
    assert.deepEqual([config.sourceAccountId, config.targetAccountId], ['ancien', 'accueil']);
    await activate('[data-action="tolvaren.stop"]');
    await session.waitFor('return document.querySelector("[data-role=tolvaren-notice]")?.textContent === "Coexistence arrêtée. Rien n’a été supprimé.";', 'the stopped notice');
    assert.deepEqual(await agent('tolvarenConfigList'), []);
  });
});
