// Message security in the real quillane-desktop with the fake agent, by keyboard: the local
// phishing banner of a scam with its reasons, a suspicious message of an authenticated sender said
// legitimate (feedback to the service, the sender kept, the next message of that sender without
// banner), and the security service's note checked again from the reading toolbar.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from '../e2e/harness.mjs';
import { KEY, pressKeys, tabTo } from '../e2e/keyboard.mjs';

const OUTPUT = process.env.E2E_OUTPUT;
const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const ACCOUNT = 'account_cabinet';
const PASS = { server: 'mx.cabinet.invalid', results: { spf: 'pass', dkim: 'pass', dmarc: 'pass' } };

const message = (id, subject, from, date, body, extra = {}) => ({
  id, folder: 'INBOX', messageId: `<${id}@fake.invalid>`, subject, from, to: ['dr.martin@cabinet.invalid'], date, seen: true, body, ...extra,
});
const SCAM = message('arnaque', 'Action requise : votre remboursement', '"Service Ameli" <ameli.remboursement@gmail.com>', '2026-12-18T11:00:00Z', {
  html: '<p>Confirmez votre identifiant pour recevoir votre remboursement : <a href="https://collecte.invalid/ameli">https://www.ameli.fr/assure</a></p>',
});
const BANK = message('banque-1', 'Votre espace client', 'Banque du Centre <conseiller@banque-centre.invalid>', '2026-12-18T10:00:00Z', { text: 'Bonjour, pensez à mettre à jour votre identifiant dans votre espace client.' }, { authentication: PASS });
const BANK_AGAIN = message('banque-2', 'Nouvelle offre', 'Banque du Centre <conseiller@banque-centre.invalid>', '2026-12-18T09:00:00Z', { text: 'Votre identifiant reste le même.' }, { authentication: PASS });
const note = (niveau, niveauText, indice, signaux = []) => ({ note: { niveau, analyseLe: '2026-12-18T10:05:00Z', moteur: 'essai' }, niveau: niveauText, indice, signaux });

async function agentCall(session, method, params) {
  const r = await session.invoke('agent_call', { method, params });
  if ('err' in r) throw new Error(r.err);
  return r.ok;
}
const callsOf = async (session, method) => (await agentCall(session, 'fakeCallLog', {})).filter((c) => c.method === method);
const PANE = '[data-component=reading-pane][data-state=open]';
const textOf = (selector) => `(document.querySelector(${JSON.stringify(selector)})?.textContent.replace(/\\s+/g, " ").trim() ?? null)`;
const text = (selector) => `return ${textOf(selector)};`;
// The agent calls of a method once one of them matches (polled, failing after 60 s).
async function callsOnce(session, method, matches = () => true) {
  for (let i = 0; i < 600; i++) {
    const calls = await callsOf(session, method);
    if (calls.some(matches)) return calls;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`no ${method} call`);
}

describe('message security in the reading pane', () => {
  let desktop;
  let session;
  const activate = async (selector, backwards = false) => {
    await tabTo(session, selector, backwards);
    await pressKeys(session, KEY.ENTER);
  };
  const shot = async (name) => {
    if (!OUTPUT) return;
    mkdirSync(OUTPUT, { recursive: true });
    await session.executeAsync('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
    writeFileSync(join(OUTPUT, name), await session.screenshot());
  };
  // Opens a row by keyboard: the list focused, Home, then Down until that row is focused and open.
  const open = async (id) => {
    await session.execute('document.querySelector("[data-role=message-list]").focus();');
    await pressKeys(session, KEY.HOME);
    for (let i = 0; i < 5; i++) {
      const at = await session.waitFor('return document.activeElement?.matches("[data-component=message-row]") === true;', 'a row focused').then(() => session.execute('return document.activeElement.getAttribute("data-message-id");'));
      if (at === id) break;
      await pressKeys(session, KEY.DOWN);
      await session.waitFor(`return document.activeElement?.getAttribute("data-message-id") !== ${JSON.stringify(at)};`, 'the next row');
    }
    await session.waitFor(`return document.querySelector("${PANE}")?.getAttribute("data-message-id") === ${JSON.stringify(id)};`, `${id} open`);
  };

  before(async () => {
    desktop = await startDesktop();
    const script = structuredClone(SEED);
    script.page.messages[ACCOUNT] = [SCAM, BANK, BANK_AGAIN];
    script.page.weskaran = {
      note: note('aucun_signal', 'Aucun signal', 'rien à signaler'),
      notes: { 'banque-1': note('suspect', 'Suspect', 'demande d’identifiants', [{ code: 'demande-identifiants', label: 'Demande d’identifiants', detail: 'espace client' }]) },
      check: note('aucun_signal', 'Aucun signal', 'expéditeur connu de la banque'),
    };
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelectorAll("[data-component=message-row]").length === 3;', 'the three rows', 120_000);
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('a scam shows the alert with its reasons above the body', async () => {
    await open('arnaque');
    const banner = '[data-role=phishing-verdict]';
    await session.waitFor(`return document.querySelector("${PANE} ${banner}")?.getAttribute("data-phishing-verdict") === "dangerous";`, 'the alert');
    assert.equal(await session.execute(text(`${banner} p`)), 'Ce message ressemble fortement à une tentative d’arnaque — soyez prudent avant de cliquer ou de répondre.');
    assert.deepEqual(await session.execute(`return [...document.querySelectorAll("${banner} li")].map((li) => li.textContent);`), [
      'Ton d’urgence employé pour vous pousser à agir vite.',
      'Demande d’identifiants ou de données bancaires.',
      'Urgence combinée à une demande de données sensibles — schéma classique d’hameçonnage.',
      'Lien trompeur : affiche www.ameli.fr mais pointe vers collecte.invalid.',
      'Nom de marque « Service Ameli » utilisé depuis une adresse grand public (gmail.com).',
    ]);
    // Above the body, and offered "C’est légitime" once the service answered for the message.
    assert.equal(await session.execute(`return document.querySelector("${banner}").compareDocumentPosition(document.querySelector("${PANE} [data-role=message-body]")) & Node.DOCUMENT_POSITION_FOLLOWING;`), 4);
    await session.waitFor(`return document.querySelector('${banner} [data-action="message.markLegitimate"][data-source=local]')?.textContent === "C’est légitime";`, 'the legitimate button');
    await shot('message-security-scam.png');
  });

  test('a suspicious message of an authenticated sender said legitimate hides the alert and keeps the sender', async () => {
    await open('banque-1');
    await session.waitFor(`return document.querySelector("${PANE} [data-role=phishing-verdict]")?.getAttribute("data-phishing-verdict") === "suspicious";`, 'the suspicion');
    assert.equal(await session.execute(text('[data-role=phishing-verdict] p')), 'Ce message présente des signes d’hameçonnage possibles.');
    await session.waitFor(`return document.querySelector("${PANE} [data-role=weskaran-note]") !== null;`, 'the service’s note');
    assert.equal(await session.execute(text('[data-role=weskaran-note] p')), 'Weskaran : Suspect — demande d’identifiants');
    assert.equal(await session.execute(text('[data-role=weskaran-note] li')), 'Demande d’identifiants — espace client');
    assert.match(await session.execute(text('[data-role=weskaran-checked-at]')), /^Analysé sur ce poste le 18 déc\. 2026, \d\d:05 — le message n’est pas sorti\.$/);
    await shot('message-security-suspicious.png');
    await agentCall(session, 'fakeCallLog', { clear: true });
    await activate('[data-role=phishing-verdict] [data-action="message.markLegitimate"]');
    await session.waitFor(`return document.querySelector("${PANE} [data-role=phishing-verdict]") === null && document.querySelector("[data-role=phishing-legitimate-done]") !== null;`, 'the alert hidden');
    assert.equal(await session.execute(text('[data-role=phishing-legitimate-done]')), 'Vous avez indiqué ce message comme légitime : l’alerte est masquée.');
    // The note keeps only what it analysed.
    assert.equal(await session.execute(`return document.querySelectorAll("[data-role=weskaran-note] button").length;`), 0);
    const [feedback] = await callsOnce(session, 'weskaranLegitimate');
    assert.deepEqual(feedback.params, { domain: 'banque-centre.invalid', signals: ['credentialRequest'], engine: 'quillane-local' });
    const saves = await callsOnce(session, 'saveSettings', (c) => c.params.settings.security?.legitimateSenders !== undefined);
    assert.deepEqual(saves.find((c) => c.params.settings.security?.legitimateSenders).params.settings.security.legitimateSenders, ['conseiller@banque-centre.invalid']);
    // The same sender's next message raises no suspicion.
    await open('banque-2');
    await session.waitFor(`return document.querySelector("${PANE} [data-role=weskaran-note]") !== null;`, 'the next message’s note');
    assert.equal(await session.execute(`return document.querySelector("${PANE} [data-role=phishing-verdict]");`), null);
  });

  test('the reading toolbar’s check asks the service again and shows its new note', async () => {
    await open('banque-2');
    await agentCall(session, 'fakeSeed', { once: { weskaranCheck: [{ error: { message: 'service injoignable' } }] } });
    await activate('[data-component=reading-pane-toolbar] [data-action="message.weskaranCheck"]', true);
    await session.waitFor('return document.querySelector("[data-role=weskaran-failed]")?.textContent === "Le contrôle Weskaran n’a pas pu se faire. Réessayez.";', 'the failure');
    assert.equal(await session.execute(text('[data-role=weskaran-note] p')), 'Weskaran : Aucun signal — rien à signaler');
    await activate('[data-role=weskaran-note] [data-action="message.weskaranCheck"]');
    await session.waitFor(`return document.querySelector("[data-role=weskaran-failed]") === null &&  ${textOf('[data-role=weskaran-note] p')} === "Weskaran : Aucun signal — expéditeur connu de la banque";`, 'the new note');
    const checks = await callsOf(session, 'weskaranCheck');
    assert.deepEqual(checks.map((c) => [c.params.accountId, c.params.messageId, c.params.messageIdHeader, c.params.locale]), [[ACCOUNT, 'banque-2', '<banque-2@fake.invalid>', 'fr'], [ACCOUNT, 'banque-2', '<banque-2@fake.invalid>', 'fr']]);
    await shot('message-security-checked.png');
  });
});
