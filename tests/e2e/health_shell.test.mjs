// Health documents in the real quillane-desktop with the fake agent: the validation panel driven
// from the keyboard, its entry with only the rejection form, and the rejection reaching the queue;
// a message's XDM cards with the INS alert and its HPRIM table; the health report tab queuing the
// report, which the validation panel then lists.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { pressKeys as keys, tabTo } from './keyboard.mjs';
import { startDesktop, startWithFakeAgent } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const OUTPUT = process.env.E2E_OUTPUT ?? join(here, 'output');
const ENTER = '\uE007';

async function shot(session, name) {
  mkdirSync(OUTPUT, { recursive: true });
  await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); await new Promise((r) => setTimeout(r, 300));');
  const file = join(OUTPUT, name);
  writeFileSync(file, await session.screenshot());
  return file;
}

const STUB_REASON = "La recherche d'une INS par les traits via le téléservice INSi n'est pas encore branchée sur cette plateforme — l'interface est prête, il reste à fournir un InsiClient réel (adaptateur réseau + carte CPS/e-CPS côté coque).";
const queuedReport = (title) => ({
  reasons: [`Erreur du téléservice INSi (${STUB_REASON}).`],
  insResult: { status: 'error', reason: STUB_REASON },
  candidates: [],
  document: {
    loincCode: '11502-2',
    loincDisplayName: 'CR d’examens biologiques',
    title,
    creationTime: '2026-12-18T08:12:00.000Z',
    uniqueId: '2.25.329800735698586629295641978511506172918',
    mimeType: 'application/pdf',
    contentBase64: 'JVBERi0xLjQK',
  },
  ruvassoApiAvailable: false,
});

// A message with an XDM package (two CDA documents, the second with a wrong INS key), an HPRIM
// result and the report's PDF; the package is written by Python's zipfile.
const cdaDocument = (title, ins) => `<?xml version="1.0" encoding="UTF-8"?>
<ClinicalDocument xmlns="urn:hl7-org:v3"><code code="11502-2" displayName="CR d’examens biologiques" codeSystem="2.16.840.1.113883.6.1"/><title>${title}</title><effectiveTime value="20261218081200+0100"/>
<recordTarget><patientRole><id root="1.2.250.1.213.1.4.8" extension="${ins}"/><patient><name><given>Claire</given><family>DURAND</family></name><administrativeGenderCode code="F"/><birthTime value="19850512"/></patient></patientRole></recordTarget>
<component><nonXMLBody><text mediaType="application/pdf" representation="B64">JVBERi0xLjQK</text></nonXMLBody></component></ClinicalDocument>`;
function xdmPackage() {
  const files = {
    'IHE_XDM/SUBSET01/METADATA.XML': '<SubmitObjectsRequest/>',
    'IHE_XDM/SUBSET01/DOC0001.XML': cdaDocument('Compte rendu de biologie', '285057800608441'),
    'IHE_XDM/SUBSET01/DOC0002.XML': cdaDocument('Lettre de liaison', '285057800608409'),
  };
  return execFileSync('python3', ['-c', `import sys, json, io, zipfile, base64
files = json.load(sys.stdin)
b = io.BytesIO()
with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:
    for name, text in files.items():
        z.writestr(name, text.encode('utf-8'))
sys.stdout.write(base64.b64encode(b.getvalue()).decode())`], { input: JSON.stringify(files), encoding: 'utf8' });
}
const HPRIM = Buffer.from('H|^~\\&|LABO DU CENTRE|20261218083000\r\nP|1|DURAND^Claire|MARTIN|19850512|F\r\nOBX|1|NM|GLU^Glucose||5.2|mmol/L|3.9-5.8|N\r\nOBX|2|NM|HB^Hémoglobine||10.1|g/dL|12-16|L\r\n', 'latin1');

const HEALTH_MESSAGE = {
  id: 'm-health',
  uid: 9,
  folder: 'INBOX',
  messageId: '<cr-9@labo.invalid>',
  subject: 'Compte rendu et résultats de Mme Durand',
  from: 'Laboratoire du Centre <resultats@labo.invalid>',
  to: ['dr.martin@cabinet.invalid'],
  date: '2026-12-19T08:00:00Z',
  seen: false,
  hasAttachments: true,
  healthDocuments: [{ title: 'Compte rendu de biologie', patient: 'Claire DURAND', createdAt: '2026-12-18T08:12:00+01:00' }],
};

describe('health documents', () => {
  let desktop;
  let session;
  const agent = async (method, params = {}) => {
    const r = await session.invoke('agent_call', { method, params });
    assert.ok(!('err' in r), r.err);
    return r.ok;
  };

  before(async () => {
    const script = JSON.parse(readFileSync(join(here, '../fake-agent/seeds/cabinet.json'), 'utf8'));
    script.page.settings = { health: { crValidation: true } };
    script.page.crValidation = [queuedReport('Bilan sanguin de Mme Durand')];
    const zip = xdmPackage();
    script.page.messages.account_cabinet.push({
      ...HEALTH_MESSAGE,
      body: {
        text: 'Bonjour, veuillez trouver le compte rendu de Mme Durand.',
        attachments: [
          { id: 'pj-xdm', filename: 'paquet.zip', mimeType: 'application/zip', size: Buffer.from(zip, 'base64').length, dataBase64: zip },
          { id: 'pj-hpr', filename: 'resultats.hpr', mimeType: 'application/octet-stream', size: HPRIM.length, dataBase64: HPRIM.toString('base64') },
          { id: 'pj-pdf', filename: 'compte-rendu.pdf', mimeType: 'application/pdf', size: 9, dataBase64: Buffer.from('%PDF-1.4\n').toString('base64') },
        ],
      },
    });
    desktop = await startDesktop();
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelector("[data-role=message-list]") !== null;', 'the frame on the account');
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('the validation panel from the keyboard: the stub INSi entry has only the rejection form, and rejecting empties it', async () => {
    await session.waitFor('return document.querySelector(\'[data-action="app.panel"][data-panel="validation"]\') !== null;', 'the validation panel in the rail');
    await session.execute('document.querySelector(\'[data-action="app.panel"][data-panel="validation"]\').focus(); return 1;');
    await keys(session, ENTER);
    await session.waitFor('return document.querySelector(\'section[data-panel="validation"] li.cr-validation-entry\') !== null;', 'the queued report');
    const shown = await session.execute(`const e = document.querySelector('li.cr-validation-entry');
      return {
        title: document.querySelector('#cr-validation-title').textContent,
        heading: e.querySelector('h2').textContent,
        ins: e.querySelector('[data-role="ins-status"]').textContent.slice(0, 41),
        blocked: e.querySelector('[data-role="resolve-blocked"]') !== null,
        attach: e.querySelectorAll('[data-action="crValidation.resolve"]').length,
        candidates: e.querySelector('.cr-validation-empty')?.textContent,
        badge: document.querySelector('[data-action="app.panel"][data-panel="validation"]').textContent,
      };`);
    assert.deepEqual({ ...shown, badge: /1/.test(shown.badge) }, {
      title: 'File de validation des comptes-rendus',
      heading: 'Bilan sanguin de Mme Durand (CR d’examens biologiques)',
      ins: 'Erreur du téléservice INSi — La recherche',
      blocked: true,
      attach: 0,
      candidates: 'Aucun dossier candidat proposé.',
      badge: true,
    });
    await shot(session, 'health-validation.png');

    // From the rail, Tab walks into the panel until the reason field has the focus.
    await tabTo(session, 'input[name="reason"]');
    // An empty reason is refused by the form itself.
    await keys(session, ENTER);
    assert.equal((await agent('fakeCallLog')).filter((c) => c.method === 'crValidationReject').length, 0);
    await keys(session, ...'Doublon du courrier papier');
    await keys(session, ENTER);
    await session.waitFor('return document.querySelector(\'[data-role="cr-validation-notice"]\')?.textContent === "Compte-rendu rejeté.";', 'the rejected notice');
    await session.waitFor('return document.querySelector(\'[data-role="cr-validation-empty"]\')?.textContent === "Aucun compte-rendu en attente de validation.";', 'the empty queue');
    const rejects = (await agent('fakeCallLog')).filter((c) => c.method === 'crValidationReject');
    assert.equal(rejects.length, 1);
    assert.equal(rejects[0].params.reason, 'Doublon du courrier papier');
    assert.deepEqual(await agent('crValidationList'), []);
    await shot(session, 'health-validation-rejected.png');
  });

  test('the list marks the message; opened, it shows its cards with the INS alert and its laboratory table', async () => {
    await session.execute('document.querySelector(\'[data-action="app.panel"][data-panel="mail"]\').focus(); return 1;');
    await keys(session, ENTER);
    await session.waitFor('return document.querySelector(\'[data-component="message-row"] [data-role="health-mark"]\') !== null;', 'the health mark');
    const mark = await session.execute('const m = document.querySelector(\'[data-role="health-mark"]\'); return [m.textContent, m.getAttribute("aria-label")];');
    assert.deepEqual(mark, ['⚕ Compte rendu de biologie · Claire DURAND · 2026-12-18', 'Document de santé joint : Compte rendu de biologie · Claire DURAND · 2026-12-18']);
    // The newest message, first in the list, chosen with the keyboard.
    await session.execute('document.querySelector("[data-role=message-list]").focus(); return 1;');
    await keys(session, '\uE015');
    await session.waitFor('return document.querySelectorAll(\'[data-component="reading-pane-health"] [data-role="health-card"]\').length === 2;', 'the two cards');
    const cards = await session.execute(`return [...document.querySelectorAll('[data-role="health-card"]')].map((c) => ({
      rows: [...c.querySelectorAll('dt')].map((dt) => dt.textContent + ' : ' + dt.nextElementSibling.textContent),
      alert: c.querySelector('[role="alert"]')?.textContent ?? null,
    }));`);
    assert.deepEqual(cards[0].rows.slice(0, 2), ['Titre : Compte rendu de biologie', 'Type : CR d’examens biologiques (11502-2)']);
    assert.ok(cards[0].rows.includes('INS (NIR) : 285057800608441'), cards[0].rows.join(' | '));
    assert.equal(cards[0].alert, null);
    assert.equal(cards[1].alert, "Clé de contrôle de l'INS invalide : ne rattachez pas ce document au dossier sur cette seule INS.");
    await session.waitFor('return document.querySelector(\'[data-component="reading-pane-lab"] tbody tr\') !== null;', 'the laboratory table');
    const rows = await session.execute(`return [...document.querySelectorAll('[data-component="reading-pane-lab"] tbody tr')].map((tr) => [tr.querySelector('th').textContent, tr.getAttribute('data-abnormal')]);`);
    assert.deepEqual(rows, [['Glucose', null], ['Hémoglobine', 'true']]);
    await shot(session, 'health-mail.png');
  });

  test('the health report tab queues the report, and the validation panel lists it with only the rejection form', async () => {
    // The tab may sit in the dock's overflow menu when the pane is narrow: picked from there.
    await session.execute(`const tab = document.querySelector('[role="tab"][data-dock-tab="health-report"]');
      const pick = document.querySelector('[data-role="dock-overflow"] [data-dock-pick="health-report"]');
      (tab.hidden && pick ? pick : tab).click(); return 1;`);
    await session.waitFor('return document.querySelector(\'form[data-form="message.sendToCrIntake"]\')?.closest(\'[role="tabpanel"]\')?.hidden === false;', 'the health report tab');
    const form = 'form[data-form="message.sendToCrIntake"]';
    // An incomplete form is refused before anything is fetched.
    await session.execute(`document.querySelector('${form} [name="loincCode"]').focus(); return 1;`);
    await keys(session, ...'11502-2', ENTER);
    await session.waitFor('return document.querySelector(\'[data-role="cr-intake-missing"]\') !== null;', 'the missing fields alert');
    await agent('fakeCallLog', { clear: true });
    await session.execute(`document.querySelector('${form} [name="loincDisplayName"]').focus(); return 1;`);
    await keys(session, ...'CR d’examens biologiques');
    await session.execute(`document.querySelector('${form} [name="serviceEventDate"]').value = '2026-12-18'; document.querySelector('${form} [name="title"]').focus(); return 1;`);
    await keys(session, ...'Bilan de Mme Durand', ENTER);
    await session.waitFor('return document.querySelector("[data-cr-intake-outcome]") !== null;', 'the outcome');
    assert.equal(await session.execute('return document.querySelector("[data-cr-intake-outcome]").getAttribute("data-cr-intake-outcome");'), 'queued');
    await shot(session, 'health-report-tab.png');
    const calls = await agent('fakeCallLog');
    const fetched = calls.filter((c) => c.method === 'getAttachment').map((c) => c.params.attachmentId).sort();
    assert.deepEqual(fetched, ['pj-hpr', 'pj-pdf', 'pj-xdm']);
    const enqueue = calls.filter((c) => c.method === 'crValidationEnqueue');
    assert.equal(enqueue.length, 1);
    const input = enqueue[0].params.input;
    assert.deepEqual({ ...input.document, creationTime: typeof input.document.creationTime, uniqueId: /^2\.25\.\d+$/.test(input.document.uniqueId) }, {
      loincCode: '11502-2',
      loincDisplayName: 'CR d’examens biologiques',
      title: 'Bilan de Mme Durand',
      creationTime: 'string',
      uniqueId: true,
      mimeType: 'application/pdf',
      contentBase64: Buffer.from('%PDF-1.4\n').toString('base64'),
    });
    assert.deepEqual(input.insResult, { status: 'error', reason: 'Le message porte des documents de 2 patients différents — à rattacher un par un.' });

    await session.execute('document.querySelector(\'[data-action="app.panel"][data-panel="validation"]\').focus(); return 1;');
    await keys(session, ENTER);
    await session.waitFor('return document.querySelector(\'li.cr-validation-entry h2\')?.textContent === "Bilan de Mme Durand (CR d’examens biologiques)";', 'the queued report in the panel');
    assert.equal(await session.execute('return document.querySelectorAll(\'li.cr-validation-entry [data-action="crValidation.resolve"]\').length;'), 0);
    await session.execute('document.querySelector(\'li.cr-validation-entry [name="reason"]\').focus(); return 1;');
    await keys(session, ...'Patient à identifier', ENTER);
    await session.waitFor('return document.querySelector(\'[data-role="cr-validation-empty"]\') !== null;', 'the empty queue');
    assert.deepEqual(await agent('crValidationList'), []);
  });
});
