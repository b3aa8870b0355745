// Health documents in the real quillane-desktop with the fake agent: the validation panel driven
// from the keyboard, its entry with only the rejection form, and the rejection reaching the queue.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { startDesktop } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const BINARY = process.env.QUILLANE_DESKTOP;
const OUTPUT = process.env.E2E_OUTPUT ?? join(here, 'output');
const ENTER = '\uE007';
const TAB = '\uE004';

async function keys(session, ...values) {
  const actions = values.flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
  await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'clavier', actions }] });
  await session.command('DELETE', '/actions');
}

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
    desktop = await startDesktop();
    session = await desktop.session(BINARY, {
      env: { QUILLANE_AGENT_ENTRY: process.env.QUILLANE_FAKE_AGENT, QUILLANE_NODE_BIN: process.execPath, FAKE_AGENT_SCRIPT_JSON: JSON.stringify(script) },
    });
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
    for (let i = 0; i < 40; i += 1) {
      if (await session.execute('return document.activeElement?.getAttribute("name") === "reason";')) break;
      await keys(session, TAB);
    }
    assert.equal(await session.execute('return document.activeElement?.getAttribute("name");'), 'reason');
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
});
