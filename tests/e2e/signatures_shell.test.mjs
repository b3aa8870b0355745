// Signatures and local drafts in the real quillane-desktop with the fake agent, by keyboard and in
// French: the signatures screen writing only the accounts it changes, the signature a new message
// starts with and the switch of the signature select, and drafts resumed and deleted from the list.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from './harness.mjs';
import { KEY, pressKeys, tabTo as tabToKey } from './keyboard.mjs';

const OUTPUT = process.env.E2E_OUTPUT;
const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const { ENTER, SHIFT, TAB } = KEY;
const SPACE = '\uE00D';
const maison = { id: 'shared-2', name: 'Maison de santé', text: 'MSP des Tilleuls\n01 23 45 67 89' };

describe('signatures and drafts', () => {
  let desktop;
  let session;
  let log;

  const calls = (method) =>
    readFileSync(log, 'utf8').trim().split('\n').map((l) => JSON.parse(l)).filter((c) => c.method === method);
  const keys = (...sequence) => pressKeys(session, ...sequence);
  const tabTo = (selector, backwards = false) => tabToKey(session, selector, backwards);
  async function agentCall(method, params) {
    const r = await session.invoke('agent_call', { method, params });
    if ('err' in r) throw new Error(r.err);
    return r.ok;
  }
  const shot = async (name) => {
    if (!OUTPUT) return;
    mkdirSync(OUTPUT, { recursive: true });
    await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
    writeFileSync(join(OUTPUT, name), await session.screenshot());
  };

  before(async () => {
    desktop = await startDesktop();
    log = join(desktop.home, 'calls.jsonl');
    const script = structuredClone(SEED);
    script.page.callLog = log;
    script.page.settings = { security: { undoSendSeconds: 0 } };
    const cabinet = script.page.accounts[0];
    cabinet.identity = { ...cabinet.identity, signature: 'Dr Martin\nMédecin généraliste', signatures: [maison, { id: 'signature-1', name: 'Courte', text: 'Dr M.' }] };
    const other = (id, name, identity, order) => ({
      ...structuredClone(cabinet),
      account: { ...structuredClone(cabinet.account), id, displayName: name, email: `${id}@msp.invalid` },
      identity,
      order,
    });
    // The mail view opens on the last account of the list: the cabinet.
    script.page.accounts.unshift(other('garde', 'Garde de nuit', { signatures: [maison] }, 0), other('perso', 'Personnel', { signature: 'Paul' }, 1));
    cabinet.order = 2;
    const fields = { accountId: 'account_cabinet', mode: 'new', to: ['jeanne.dupuis@hopital.invalid'], cc: [], bcc: [], subject: 'Compte rendu à finir', bodyHtml: '<p>Premier jet</p>', bodyText: 'Premier jet', isHtml: true, attachments: [], references: [] };
    script.page.drafts = [
      { id: 'draft_a', fields, updatedAt: '2026-12-18T10:00:00Z' },
      { id: 'draft_gone', fields: { ...fields, accountId: 'account_removed', subject: 'Compte supprimé' }, updatedAt: '2026-12-18T11:00:00Z' },
    ];
    session = await startWithFakeAgent(desktop, script);
    try {
      await session.waitFor('return document.querySelectorAll("[data-component=message-row]").length === 2;', "the cabinet's inbox");
    } catch (e) {
      console.log('DEBUG', await session.execute('return document.querySelector(".app-shell-mail").outerHTML.slice(0, 3000);'));
      throw e;
    }
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('drafts of existing accounts are listed, resumed and deleted', async () => {
    await session.waitFor('return document.querySelectorAll("[data-role=drafts] [data-component=draft]").length === 1;', 'the drafts list');
    assert.match(await session.execute('return document.querySelector("[data-component=draft]").textContent;'), /^Compte rendu à finirjeanne\.dupuis@hopital\.invalid18 déc\. 2026.*ReprendreSupprimer$/);
    await tabTo('[data-action="draft.resume"]');
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("form[data-form=compose]") !== null;', 'the resumed draft');
    const form = await session.execute('return { subject: document.querySelector("[name=subject]").value, body: document.querySelector("[data-role=body-html]").innerHTML, to: document.querySelector("[name=to]").value, delete: document.querySelector("[data-action=\'draft.delete\']").disabled };');
    assert.deepEqual(form, { subject: 'Compte rendu à finir', body: '<p>Premier jet</p>', to: 'jeanne.dupuis@hopital.invalid', delete: true });
    // Closed unchanged: nothing saved.
    await tabTo('form[data-form=compose] [data-action="compose.close"]');
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("form[data-form=compose]") === null;', 'the form closed');
    assert.equal(calls('draftSave').length, 0);
    await tabTo('[data-action="draft.delete"]');
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("[data-role=drafts]") === null;', 'the list emptied');
    assert.deepEqual(calls('draftRemove').map((c) => c.params), [{ id: 'draft_a' }]);
    // The draft of the removed account stays in the store, hidden.
    assert.deepEqual((await agentCall('draftList', {})).map((d) => d.id), ['draft_gone']);
  });

  test('a new message starts with the main signature and the select switches it', async () => {
    await tabTo('[data-action="compose.new"]');
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("form[data-form=compose]") !== null;', 'the compose form');
    assert.equal(await session.execute('return document.querySelector("[data-role=body-html]").innerHTML;'), '<br><br>--<br>Dr Martin<br>Médecin généraliste');
    const options = await session.execute('return [...document.querySelectorAll("[name=signature] option")].map((o) => [o.value, o.textContent, o.selected]);');
    assert.deepEqual(options, [['main', 'Signature principale', true], ['shared-2', 'Maison de santé', false], ['signature-1', 'Courte', false], ['none', 'Aucune signature', false]]);
    await session.execute('document.querySelector("[data-role=compose-more]").open = true; return 1;');
    await tabTo('form[data-form=compose] [name="signature"]');
    // The first choice below "main": the shared signature.
    await keys(['\uE015']);
    await session.waitFor('return document.querySelector("[data-role=body-html]").innerHTML.includes("MSP des Tilleuls");', 'the switched signature');
    assert.equal(await session.execute('return document.querySelector("[data-role=body-html]").innerHTML;'), '<br><br>--<br>MSP des Tilleuls<br>01 23 45 67 89');
    await tabTo('form[data-form=compose] [data-action="compose.discard"]', true);
    await keys([ENTER]);
    await session.waitFor('return document.querySelector("form[data-form=compose]") === null;', 'the form discarded');
  });

  test('the signatures screen writes only the accounts it changes', async () => {
    await session.execute('document.querySelector(\'[data-action="app.panel"][data-panel="settings"]\').focus(); return 1;');
    await keys([ENTER]);
    await session.execute('document.querySelector(\'[data-role="settings-nav-search"]\').focus(); return 1;');
    await keys('signat');
    await session.waitFor('return document.querySelector(\'section[data-section="signatures"] [data-role=signatures]\') !== null;', 'the signatures section');
    const list = await session.execute(`return [...document.querySelectorAll('[data-role=signatures-list] .ql-signature-group')].map((g) => [g.querySelector('h4').textContent, [...g.querySelectorAll('.ql-signature-item')].map((b) => b.textContent)]);`);
    assert.deepEqual(list, [
      ['Partagées', ['Maison de santéMSP des TilleulsComptes : 2']],
      ['Garde de nuit', []],
      ['Personnel', ['Signature principalePaulNouveauxRéponses']],
      ['Cabinet du Dr Martin', ['Signature principaleDr MartinNouveauxRéponses', 'CourteDr M.']],
    ]);
    // The shared one is shown first; it moves from "Garde de nuit" to "Personnel".
    const boxes = await session.execute(`return [...document.querySelectorAll('form[data-form="settings.signature.save"] input[type=checkbox]')].map((b) => [b.name, b.checked]);`);
    assert.deepEqual(boxes, [['account.garde', true], ['account.perso', false], ['account.account_cabinet', true]]);
    await shot('signatures-screen.png');
    const before = calls('saveAccountRecord').length;
    await tabTo('form[data-form="settings.signature.save"] [name="account.garde"]');
    await keys(SPACE);
    await tabTo('form[data-form="settings.signature.save"] [name="account.perso"]');
    await keys(SPACE, [TAB]);
    await tabTo('form[data-form="settings.signature.save"] button[type=submit]');
    await keys([ENTER]);
    for (let i = 0; i < 600 && calls('saveAccountRecord').length < before + 2; i++) await new Promise((r) => setTimeout(r, 100));
    const written = calls('saveAccountRecord').slice(before).map((c) => [c.params.record.account.id, c.params.record.identity.signatures ?? null]);
    assert.deepEqual(written, [['garde', null], ['perso', [maison]]]);
    // A new shared signature, typed in the editor: one above the highest shared id.
    await tabTo('[data-action="settings.signature.select"][data-signature-id="new"]', true);
    await keys([ENTER]);
    await session.waitFor('return document.querySelector(\'form[data-form="settings.signature.save"][data-signature-id="new"]\') !== null;', 'the new signature form');
    await tabTo('[data-role="signature-editor"]');
    await keys('Équipe de soins', [SHIFT, ENTER], 'Permanence 8 h – 20 h');
    await tabTo('form[data-form="settings.signature.save"] [name="account.account_cabinet"]');
    await keys(SPACE);
    await tabTo('form[data-form="settings.signature.save"] button[type=submit]');
    await keys([ENTER]);
    for (let i = 0; i < 600 && calls('saveAccountRecord').length < before + 4; i++) await new Promise((r) => setTimeout(r, 100));
    const added = calls('saveAccountRecord').slice(before + 2).map((c) => [c.params.record.account.id, c.params.record.identity.signatures]);
    const entry = { id: 'shared-3', name: 'Équipe de soins', text: 'Équipe de soins\nPermanence 8 h – 20 h' };
    assert.deepEqual(added, [['garde', [entry]], ['perso', [maison, entry]]]);
    await session.waitFor('return document.querySelector(\'form[data-form="settings.signature.save"][data-signature-id="shared-3"]\') !== null;', 'the saved signature selected');
    const shared = await session.execute(`return [...document.querySelectorAll('[data-role=signatures-list] .ql-signature-group')][0].textContent;`);
    assert.equal(shared, 'PartagéesMaison de santéMSP des TilleulsComptes : 2Équipe de soinsÉquipe de soinsComptes : 2');
    await shot('signatures-saved.png');
  });
});
