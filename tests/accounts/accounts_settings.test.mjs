// The settings' accounts section in the real quillane-desktop with the fake agent, by keyboard
// only and in French: the list reordered by dragging and by the move buttons, the vacation
// responder read, refused and saved, the add-account dialog opened from the section and left with
// Escape, a profile written by Thunderbird taken over, and an account removed with its secret.
import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startDesktop, startWithFakeAgent } from '../e2e/harness.mjs';
import { KEY, pressKeys } from '../e2e/keyboard.mjs';
import { callsOf, focusOn, shot } from '../e2e/panel-session.mjs';

const account = (id, name, order) => ({
  account: {
    id,
    type: 'imap',
    displayName: name,
    email: `${id}@cabinet.invalid`,
    endpoints: { imapHost: 'imap.cabinet.invalid', imapPort: 993, smtpHost: 'smtp.cabinet.invalid', smtpPort: 465 },
    tls: { mode: 'implicit-tls', minVersion: 'TLS1.2', rejectUnauthorized: true },
    auth: { kind: 'password', passwordSecretRef: `ref-${id}` },
  },
  identity: { color: '#3b6fd6' },
  includeInUnifiedInbox: true,
  specialFolderOverrides: {},
  order,
});
const SEED = {
  page: {
    accounts: [account('accueil', 'Accueil', 0), account('docteur', 'Docteur', 1), account('compta', 'Comptabilité', 2)],
    secrets: { 'ref-accueil': 'a', 'ref-docteur': 'b', 'ref-compta': 'c' },
    vacation: { accueil: { enabled: false, subject: '', message: '', days: 7 } },
  },
};
const MESSAGE = 'Le cabinet est fermé jusqu’au 24 août.';
// Written by Thunderbird itself (see thunderbird/make-fixtures.sh).
const PROFILE = join(dirname(fileURLToPath(import.meta.url)), 'thunderbird', 'prefs.js');

describe('accounts section', () => {
  let desktop;
  let session;
  const agent = async (method, params = {}) => {
    const r = await session.invoke('agent_call', { method, params });
    assert.ok(!('err' in r), r.err);
    return r.ok;
  };
  const shown = (css) => `const el = document.querySelector(${JSON.stringify(css)}); return el !== null && el.getClientRects().length > 0;`;
  const focused = (css) => `return document.activeElement?.matches(${JSON.stringify(css)}) === true;`;
  const text = (css) => session.execute('return document.querySelector(arguments[0])?.textContent ?? null;', css);
  /** Focuses a control as Tab would reach it and presses a key on it. */
  const activate = async (css, key = KEY.ENTER) => {
    await focusOn(session, css);
    await pressKeys(session, [key]);
  };
  const order = async () => (await agent('listAccountRecords')).map((r) => r.account.id);
  const rows = () => session.execute('return [...document.querySelectorAll("[data-role=account-row]")].map((r) => r.getAttribute("data-account-id"));');
  const rowsAre = (ids) => `return [...document.querySelectorAll("[data-role=account-row]")].map((r) => r.getAttribute("data-account-id")).join() === ${JSON.stringify(ids.join())};`;
  const openDetail = async (id) => {
    await activate(`[data-action="settings.account.open"][data-account-id="${id}"]`);
    await session.waitFor(`return document.querySelector("[data-role=account-detail]")?.getAttribute("data-account-id") === ${JSON.stringify(id)};`, `the ${id} detail`);
  };
  /** Replaces what a field holds by typing, and waits for the field to show it. */
  const retype = async (css, value) => {
    await focusOn(session, css);
    await pressKeys(session, [KEY.CTRL, 'a'], value);
    await session.waitFor(`return document.querySelector(${JSON.stringify(css)})?.value === ${JSON.stringify(value)};`, `${css} typed`);
  };

  before(async () => {
    desktop = await startDesktop();
    session = await startWithFakeAgent(desktop, SEED, { size: [1400, 950] });
    await session.waitFor(shown('[data-role="message-list"], [data-role="message-list-empty"]'), 'the mail view');
    await activate('[data-action="app.panel"][data-panel="settings"]');
    await session.waitFor(shown('[data-action="settings.section"][data-section="accounts"]'), 'the settings navigation');
    await activate('[data-action="settings.section"][data-section="accounts"]');
    await session.waitFor(shown('[data-component="account-settings"] [data-role="account-detail"]'), 'the accounts section');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('dragging the third account onto the first makes it first; onto itself saves nothing; Descendre moves it back', async () => {
    assert.deepEqual(await rows(), ['accueil', 'docteur', 'compta']);
    const drag = (from, to) => session.execute(`
      const row = (id) => document.querySelector('[data-role="account-row"][data-account-id="' + id + '"]');
      const data = new DataTransfer();
      const fire = (el, type) => el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: data }));
      fire(row(arguments[0]), 'dragstart');
      fire(row(arguments[1]), 'dragover');
      const marked = row(arguments[1]).hasAttribute('data-drop-target');
      fire(row(arguments[1]), 'drop');
      fire(row(arguments[0]), 'dragend');
      return marked;`, from, to);
    assert.equal(await drag('compta', 'accueil'), true, 'the row under the pointer is marked');
    await session.waitFor(rowsAre(['compta', 'accueil', 'docteur']), 'the new order');
    assert.deepEqual(await order(), ['compta', 'accueil', 'docteur']);
    const saves = async () => (await callsOf(session, 'saveAccountRecord')).length;
    const before = await saves();
    await drag('docteur', 'docteur');
    assert.equal(await saves(), before);
    assert.equal(await session.execute('return document.querySelectorAll("[data-drop-target]").length;'), 0);
    // Without a pointer: the detail's move button, pressed from the keyboard.
    await openDetail('compta');
    assert.equal(await session.execute('return document.querySelector("[data-action=\'settings.account.moveUp\']").disabled;'), true, 'Monter is disabled at the top');
    await activate('[data-action="settings.account.moveDown"]');
    await session.waitFor(rowsAre(['accueil', 'compta', 'docteur']), 'moved down by one');
    assert.deepEqual(await order(), ['accueil', 'compta', 'docteur']);
  });

  test('the vacation responder is read, refused with the interval text, then saved', async () => {
    await openDetail('accueil');
    // The section is a details element: Enter on its summary opens it.
    await activate('[data-role="account-vacation"] > summary');
    await session.waitFor(shown('[data-action="settings.account.vacation.load"]'), 'the load button');
    await activate('[data-action="settings.account.vacation.load"]');
    await session.waitFor(shown('form[data-form="settings.account.vacation"]'), 'the vacation form');
    const form = 'form[data-form="settings.account.vacation"]';
    await focusOn(session, `${form} input[name="enabled"]`);
    await pressKeys(session, ' ');
    await session.waitFor(`return document.querySelector(${JSON.stringify(`${form} input[name="enabled"]`)}).checked === true;`, 'the responder switched on');
    await retype(`${form} textarea[name="message"]`, MESSAGE);
    await retype(`${form} input[name="days"]`, '31');
    await activate(`${form} button[type="submit"]`);
    await session.waitFor('return document.querySelector("[data-role=vacation-status]")?.textContent === "Délai invalide : de 1 à 30 jours.";', 'the interval text');
    assert.deepEqual(await callsOf(session, 'setVacationResponder'), [], 'nothing sent to the server');
    assert.equal(await session.execute(`return document.querySelector(${JSON.stringify(`${form} textarea[name="message"]`)}).value;`), MESSAGE, 'the typed message is kept');
    await retype(`${form} input[name="days"]`, '5');
    await activate(`${form} button[type="submit"]`);
    await session.waitFor('return document.querySelector("[data-role=vacation-status]")?.getAttribute("data-status") === "saved";', 'the saved status');
    assert.equal(await text('[data-role="vacation-status"]'), 'Répondeur enregistré sur le serveur.');
    const stored = await agent('getVacationResponder', { accountId: 'accueil' });
    assert.deepEqual([stored.responder.enabled, stored.responder.message, stored.responder.days], [true, MESSAGE, 5]);
    await shot(session, 'accounts-settings-vacation.png');
  });

  test('the section opens the add-account dialog with the French entries; Escape closes it', async () => {
    const opener = '[data-component="account-settings"] [data-action="settings.account.setup.open"]';
    await activate(opener);
    await session.waitFor(shown('[data-role="mail-account-chooser"][data-variant="settings"]'), 'the dialog');
    await session.waitFor(focused('#acc-address-email'), 'the focus on the address');
    await activate('[data-role="account-type-chooser"] > summary');
    await session.waitFor('return document.querySelector("[data-role=account-type-chooser]")?.open === true;', 'the list opened');
    const entries = await session.execute('return [...document.querySelectorAll("[data-role=account-type-chooser] > .acc-entries .acc-entry-name")].map((e) => e.textContent);');
    assert.ok(entries.includes('Ajouter un compte MSSanté'), entries.join(' | '));
    assert.ok(entries.includes('Free') && entries.includes('Orange'), 'the French providers are listed');
    assert.ok(!entries.includes('KIM (Kommunikation im Medizinwesen)'));
    await shot(session, 'accounts-dialog.png');
    await pressKeys(session, [KEY.ESCAPE]);
    await session.waitFor('return document.querySelector("[data-role=mail-account-chooser]") === null;', 'the dialog closed');
    await session.waitFor(focused(opener), 'the focus back on the button that opened it');
  });

  test('a Thunderbird profile chosen from the dialog lists its accounts; Reprendre opens the wizard filled, Escape leaves it', async () => {
    const opener = '[data-component="account-settings"] [data-action="settings.account.setup.open"]';
    await activate(opener);
    await session.waitFor(shown('[data-role="mail-account-chooser"][data-variant="settings"]'), 'the dialog');
    // Under automation the engine answers a file chooser itself: the page's picker input is held
    // open once pressed and receives the profile from disk through WebDriver, as the dialog would.
    await session.execute(`const click = HTMLInputElement.prototype.click;
      HTMLInputElement.prototype.click = function () {
        if (this.type !== 'file') return click.call(this);
        HTMLInputElement.prototype.click = click;
      };`);
    await activate('[data-action="settings.account.add-thunderbird"]');
    await session.waitFor('return document.querySelector("body > input[type=file]") !== null;', 'the file chooser');
    const input = await session.command('POST', '/element', { using: 'css selector', value: 'body > input[type=file]' });
    await session.command('POST', `/element/${Object.values(input)[0]}/value`, { text: PROFILE });
    await session.waitFor('return document.querySelectorAll("[data-role=thunderbird-accounts] > li").length === 6;', 'the profile’s accounts');
    const row = (key) => `[data-role="thunderbird-accounts"] > li[data-thunderbird-key="${key}"]`;
    await session.waitFor(focused(`${row('account1')} [data-action="settings.account.thunderbird.use"]`), 'the focus on the first account to take over');
    assert.equal(await text(`${row('account1')} [data-role="thunderbird-upgraded"]`), 'Connexion non chiffrée dans Thunderbird : QUILLANE passe en TLS (993/465). Vérifiez que votre fournisseur l’accepte.');
    assert.equal(await session.execute(`return document.querySelector(${JSON.stringify(`${row('account5')} [data-action]`)});`), null, 'a news account cannot be taken over');
    assert.equal(await text('[data-role="thunderbird-local"]'), 'Dossiers locaux non repris : Mail/Local Folders.');
    await shot(session, 'accounts-thunderbird.png');
    await activate(`${row('account3')} [data-action="settings.account.thunderbird.use"]`);
    await session.waitFor(shown('[data-role="account-wizard"][data-wizard-kind="imap"]'), 'the IMAP wizard');
    const value = (css) => session.execute('return document.querySelector(arguments[0])?.value ?? null;', css);
    assert.deepEqual([await value('#acc-field-imapHost'), await value('#acc-field-imapPort'), await value('#acc-field-smtpPort')], ['pop.fournisseur-local.fr', '110', '587']);
    assert.equal(await session.execute('return document.querySelector("[data-action=\'settings.account.protocol\'][data-protocol=\'pop3\']")?.getAttribute("aria-pressed");'), 'true', 'POP3 chosen');
    await pressKeys(session, [KEY.ESCAPE]);
    await session.waitFor('return document.querySelector("[data-role=account-wizard]") === null;', 'the wizard left');
    await session.waitFor(focused(opener), 'the focus back on the button that opened the dialog');
    assert.deepEqual(await callsOf(session, 'setSecret'), [], 'no password taken from the profile');
  });

  test('removing an account deletes its record and its secret', async () => {
    await openDetail('docteur');
    await activate('[data-action="settings.account.remove"]');
    await session.waitFor('return !document.querySelector("[data-role=account-row][data-account-id=docteur]");', 'the row gone');
    // The secret goes after the record: wait for the agent to have seen both.
    let state;
    for (let k = 0; k < 300; k++) {
      state = await agent('fakeState');
      if (state.secrets.length === 2) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.deepEqual(state.accounts.map((r) => r.account.id).sort(), ['accueil', 'compta']);
    assert.deepEqual(state.secrets.sort(), ['ref-accueil', 'ref-compta']);
    await session.waitFor('return document.querySelector("[data-role=account-detail]") !== null;', 'the section settled on another account');
  });
});
