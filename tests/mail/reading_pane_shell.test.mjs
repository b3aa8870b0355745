// The reading pane in the real quillane-desktop with the fake agent: the empty pane, a message
// chosen by keyboard that fails to open and opens on "Réessayer", its HTML body in the sandboxed
// frame with its remote image blocked, its header and attachments, then a text message.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startDesktop, startWithFakeAgent } from '../e2e/harness.mjs';
import { tabTo } from '../e2e/keyboard.mjs';

const OUTPUT = process.env.E2E_OUTPUT;
const SEED = JSON.parse(readFileSync(new URL('../fake-agent/seeds/cabinet.json', import.meta.url), 'utf8'));
const ACCOUNT = 'account_cabinet';
const KEY = { ArrowDown: '\uE015', Tab: '\uE004', Enter: '\uE007' };

const NEWSLETTER = {
  id: 'n-1',
  uid: 3,
  folder: 'INBOX',
  messageId: '<lettre-3@infos-sante.invalid>',
  subject: 'Lettre d’information de décembre',
  from: 'Infos Santé <lettre@infos-sante.invalid>',
  to: ['dr.martin@cabinet.invalid'],
  cc: ['secretariat@cabinet.invalid'],
  date: '2026-12-18T09:30:00Z',
  seen: false,
  hasAttachments: true,
  authentication: { server: 'mx.cabinet.invalid', results: { spf: 'pass', dkim: 'pass', dmarc: 'pass' } },
  body: {
    // The image points at a closed loopback port: blocked, it is never asked for.
    html: '<h1 id="titre">Nouveautés du mois</h1><p>Bonjour Docteur, voici les <b>nouveautés</b> de décembre.</p><img src="http://127.0.0.1:9/banniere.png" alt="Bannière"><script>document.body.dataset.ran = "oui"</script>',
    text: 'Bonjour Docteur, voici les nouveautés de décembre.',
    attachments: [{ id: 'a1', filename: 'programme-formation.pdf', mimeType: 'application/pdf', size: 204800 }],
  },
};

async function agentCall(session, method, params) {
  const r = await session.invoke('agent_call', { method, params });
  if ('err' in r) throw new Error(r.err);
  return r.ok;
}

async function press(session, ...names) {
  const actions = names.flatMap((n) => [{ type: 'keyDown', value: KEY[n] }, { type: 'keyUp', value: KEY[n] }]);
  await session.command('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  await session.command('DELETE', '/actions');
}

const PANE = 'document.querySelector("[data-component=reading-pane]")';

describe('the reading pane', () => {
  let desktop;
  let session;
  before(async () => {
    desktop = await startDesktop();
    const script = structuredClone(SEED);
    script.page.messages[ACCOUNT] = [NEWSLETTER, ...script.page.messages[ACCOUNT]];
    // The first opening fails, as when the server is out of reach.
    script.page.once = { getMessage: [{ error: 'serveur injoignable' }] };
    session = await startWithFakeAgent(desktop, script);
    await session.waitFor('return document.querySelectorAll("[data-component=message-row]").length === 3;', 'the three rows', 120_000);
  });
  after(async () => {
    if (desktop) await desktop.cleanup();
  });

  test('with nothing selected the pane says so', async () => {
    assert.equal(await session.execute(`return ${PANE}.textContent;`), 'Sélectionnez un message pour l’afficher.');
  });

  test('a message chosen by keyboard that fails shows the error, and "Réessayer" opens it', async () => {
    await agentCall(session, 'fakeCallLog', { clear: true });
    await session.execute('document.querySelector("[data-role=message-list]").focus();');
    await press(session, 'ArrowDown');
    await session.waitFor(`return ${PANE}.getAttribute("data-state") === "failed";`, 'the failed pane');
    assert.equal(await session.execute(`return ${PANE}.querySelector("[role=alert] p").textContent;`), 'Ce message n’a pas pu s’ouvrir.');
    // Tab from the selected row reaches the retry button (each press handled before the next).
    await tabTo(session, '[data-component=reading-pane] [data-role=reading-open-failed] button[data-action="message.select"]');
    assert.equal(await session.execute('return document.activeElement.textContent;'), 'Réessayer');
    await press(session, 'Enter');
    await session.waitFor(`return ${PANE}.getAttribute("data-state") === "open";`, 'the open message');
    const calls = (await agentCall(session, 'fakeCallLog', {})).filter((c) => c.method === 'getMessage');
    assert.deepEqual(calls.map((c) => c.params), [{ accountId: ACCOUNT, messageId: 'n-1' }, { accountId: ACCOUNT, messageId: 'n-1' }]);
  });

  test('the HTML body shows in the sandboxed frame, remote content blocked, with header and attachments', async () => {
    await session.waitFor(`const f = ${PANE}.querySelector("iframe[data-role=message-html-body]");
      return f?.contentDocument?.readyState === "complete" && f.contentDocument.getElementById("titre") !== null;`, 'the body in its frame');
    const seen = await session.execute(`const pane = ${PANE};
      const frame = pane.querySelector("iframe[data-role=message-html-body]");
      const doc = frame.contentDocument;
      const img = doc.querySelector("img");
      return {
        sandbox: frame.getAttribute("sandbox"),
        title: doc.getElementById("titre").textContent,
        ran: doc.body.dataset.ran ?? null,
        image: img ? { src: img.getAttribute("src"), blocked: img.getAttribute("data-quillane-blocked-src") } : null,
        alt: doc.querySelector("[data-quillane-blocked-alt]")?.textContent ?? null,
        subject: pane.querySelector("[data-role=message-subject]").textContent,
        from: pane.querySelector("[data-role=message-from] dd summary")?.textContent ?? pane.querySelector("[data-role=message-from] dd").textContent,
        cc: pane.querySelector("[data-role=message-cc] dd summary")?.textContent ?? pane.querySelector("[data-role=message-cc] dd").textContent,
        date: pane.querySelector("[data-role=message-date] dd").textContent,
        attachments: [...pane.querySelectorAll("[data-role=message-attachment] .ql-reading-attachment-name")].map((a) => a.textContent),
        showImages: pane.querySelector("[data-action='message.showRemoteContent']")?.textContent ?? null,
        paneWidth: Math.round(pane.getBoundingClientRect().width),
        frameHeight: Math.round(frame.getBoundingClientRect().height),
      };`);
    assert.equal(seen.sandbox, 'allow-same-origin');
    assert.equal(seen.title, 'Nouveautés du mois');
    assert.equal(seen.ran, null, 'no script ran in the body');
    assert.equal(seen.image?.src ?? null, null);
    assert.equal(seen.alt, 'Bannière');
    assert.equal(seen.subject, 'Lettre d’information de décembre');
    assert.equal(seen.from, 'Infos Santé <lettre@infos-sante.invalid>');
    assert.equal(seen.cc, 'secretariat@cabinet.invalid');
    assert.match(seen.date, /vendredi 18 décembre 2026/);
    assert.deepEqual(seen.attachments, ['programme-formation.pdf']);
    assert.ok(seen.showImages, 'the protection panel offers the images');
    assert.ok(seen.paneWidth > 300, `pane width ${seen.paneWidth}`);
    assert.ok(seen.frameHeight > 150, `frame height ${seen.frameHeight}`);
    if (OUTPUT) {
      mkdirSync(OUTPUT, { recursive: true });
      writeFileSync(join(OUTPUT, 'reading-pane-newsletter.png'), await session.screenshot());
    }
  });

  test('the next message by keyboard replaces it with its escaped text body', async () => {
    await session.execute('document.querySelector("[data-component=message-row][aria-selected=true]").focus();');
    await press(session, 'ArrowDown');
    await session.waitFor(`return ${PANE}.getAttribute("data-message-id") === "m-1" && ${PANE}.getAttribute("data-state") === "open";`, 'the second message');
    const text = await session.execute(`return { body: ${PANE}.querySelector("[data-role=message-text-body]")?.textContent ?? null, frames: ${PANE}.querySelectorAll("iframe").length };`);
    assert.match(text.body, /bilan sanguin de Mme Durand/);
    assert.equal(text.frames, 0);
  });
});
