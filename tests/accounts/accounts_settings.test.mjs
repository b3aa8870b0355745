// The settings' accounts section in the real quillane-desktop with the fake agent: the list
// reordered by dragging, the vacation responder read, refused and saved, the add-account dialog
// opened from the section, and an account removed with its secret.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from '../e2e/harness.mjs';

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
const OUTPUT = process.env.E2E_OUTPUT ?? join(process.cwd(), 'output');

describe('accounts section', () => {
  let desktop;
  let session;
  const agent = async (method, params = {}) => {
    const r = await session.invoke('agent_call', { method, params });
    assert.ok(!('err' in r), r.err);
    return r.ok;
  };
  const shown = (css) => `const el = document.querySelector(${JSON.stringify(css)}); return el !== null && el.getClientRects().length > 0;`;
  const click = (css) => session.execute('document.querySelector(arguments[0]).click(); return 1;', css);
  const order = async () => (await agent('listAccountRecords')).map((r) => r.account.id);
  const rows = () => session.execute('return [...document.querySelectorAll("[data-role=account-row]")].map((r) => r.getAttribute("data-account-id"));');

  before(async () => {
    mkdirSync(OUTPUT, { recursive: true });
    desktop = await startDesktop();
    session = await startWithFakeAgent(desktop, SEED);
    await session.waitFor(shown('[data-role="message-list"], [data-role="message-list-empty"]'), 'the mail view');
    await click('[data-action="app.panel"][data-panel="settings"]');
    await session.waitFor(shown('[data-action="settings.section"][data-section="accounts"]'), 'the settings navigation');
    await click('[data-action="settings.section"][data-section="accounts"]');
    await session.waitFor(shown('[data-component="account-settings"] [data-role="account-detail"]'), 'the accounts section');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('dragging the third account onto the first makes it first; onto itself saves nothing', async () => {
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
    await session.waitFor('return document.querySelector("[data-role=account-row]")?.getAttribute("data-account-id") === "compta";', 'the new order');
    assert.deepEqual(await order(), ['compta', 'accueil', 'docteur']);
    const saves = async () => (await agent('fakeCallLog')).filter((c) => c.method === 'saveAccountRecord').length;
    const before = await saves();
    await drag('docteur', 'docteur');
    assert.equal(await saves(), before);
    assert.equal(await session.execute('return document.querySelectorAll("[data-drop-target]").length;'), 0);
  });

  test('the vacation responder is read, refused with the interval text, then saved', async () => {
    await click('[data-action="settings.account.open"][data-account-id="accueil"]');
    await session.waitFor('return document.querySelector("[data-role=account-detail]")?.getAttribute("data-account-id") === "accueil";', 'the Accueil detail');
    await click('[data-role="account-vacation"] > summary');
    await click('[data-action="settings.account.vacation.load"]');
    await session.waitFor(shown('form[data-form="settings.account.vacation"]'), 'the vacation form');
    const fill = (days) => session.execute(`
      const f = document.querySelector('form[data-form="settings.account.vacation"]');
      f.elements.enabled.checked = true;
      f.elements.message.value = 'Le cabinet est fermé jusqu’au 24 août.';
      f.elements.days.value = arguments[0];
      f.requestSubmit();
      return 1;`, days);
    await fill('31');
    await session.waitFor('return document.querySelector("[data-role=vacation-status]")?.textContent === "Délai invalide : de 1 à 30 jours.";', 'the interval text');
    assert.equal((await agent('fakeCallLog')).some((c) => c.method === 'setVacationResponder'), false);
    await fill('5');
    await session.waitFor('return document.querySelector("[data-role=vacation-status]")?.getAttribute("data-status") === "saved";', 'the saved status');
    assert.equal(await session.execute('return document.querySelector("[data-role=vacation-status]").textContent;'), 'Répondeur enregistré sur le serveur.');
    const stored = await agent('getVacationResponder', { accountId: 'accueil' });
    assert.deepEqual([stored.responder.enabled, stored.responder.days], [true, 5]);
    writeFileSync(join(OUTPUT, 'accounts-settings-vacation.png'), await session.screenshot());
  });

  test('the section opens the add-account dialog with the French entries', async () => {
    await click('[data-component="account-settings"] [data-action="settings.account.setup.open"]');
    await session.waitFor(shown('[data-role="mail-account-chooser"][data-variant="settings"]'), 'the dialog');
    await click('[data-role="account-type-chooser"] > summary');
    const entries = await session.execute('return [...document.querySelectorAll("[data-role=account-type-chooser] > .acc-entries .acc-entry-name")].map((e) => e.textContent);');
    assert.ok(entries.includes('Ajouter un compte MSSanté'), entries.join(' | '));
    assert.ok(entries.includes('Free') && entries.includes('Orange'), 'the French providers are listed');
    assert.ok(!entries.includes('KIM (Kommunikation im Medizinwesen)'));
    writeFileSync(join(OUTPUT, 'accounts-dialog.png'), await session.screenshot());
    await click('[data-action="settings.account.setup.close"]');
    await session.waitFor('return document.querySelector("[data-role=mail-account-chooser]") === null;', 'the dialog closed');
  });

  test('removing an account deletes its record and its secret', async () => {
    await click('[data-action="settings.account.open"][data-account-id="docteur"]');
    await session.waitFor('return document.querySelector("[data-role=account-detail]")?.getAttribute("data-account-id") === "docteur";', 'the Docteur detail');
    await click('[data-action="settings.account.remove"]');
    await session.waitFor('return !document.querySelector("[data-role=account-row][data-account-id=docteur]");', 'the row gone');
    // The secret goes after the record: wait for the agent to have seen both.
    let state;
    for (let k = 0; k < 100; k++) {
      state = await agent('fakeState');
      if (state.secrets.length === 2) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.deepEqual(state.accounts.map((r) => r.account.id).sort(), ['accueil', 'compta']);
    assert.deepEqual(state.secrets.sort(), ['ref-accueil', 'ref-compta']);
  });
});
